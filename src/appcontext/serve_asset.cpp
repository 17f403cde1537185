/*
 * Turns a request path into the bytes of an embedded asset plus a content type. serve_asset trims
 * the path, has percent_decode turn it into valid UTF-8, then asks the table for up to four keys
 * and returns at the first hit. content_type_for judges by the key that hit, not by the path
 * requested, so a client-side route answered by the start page is served as HTML.
 */
#include "appcontext/serve_asset.hpp"

#include <array>

#include "common/utf8.hpp"
#include "log/log.hpp"

namespace mervane::appcontext {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Extension {
  std::string_view suffix;
  std::string_view type;
};

// The first matching suffix wins and the comparison is exact, so "/A.PNG" matches no entry and
// falls through to the sniffing.
constexpr std::array kTypes{
    Extension{".html", "text/html"},
    Extension{".htm", "text/html"},
    Extension{".js", "text/javascript"},
    Extension{".mjs", "text/javascript"},
    Extension{".css", "text/css"},
    Extension{".json", "application/json"},
    Extension{".map", "application/json"},
    Extension{".txt", "text/plain"},
    Extension{".svg", "image/svg+xml"},
    Extension{".png", "image/png"},
    Extension{".jpg", "image/jpeg"},
    Extension{".jpeg", "image/jpeg"},
    Extension{".gif", "image/gif"},
    Extension{".webp", "image/webp"},
    Extension{".ico", "image/vnd.microsoft.icon"},
    Extension{".woff2", "font/woff2"},
    Extension{".woff", "font/woff"},
    Extension{".ttf", "font/ttf"},
    Extension{".otf", "font/otf"},
    Extension{".wasm", "application/wasm"},
    Extension{".pdf", "application/pdf"},
    Extension{".xml", "application/xml"},
    Extension{".webmanifest", "application/manifest+json"},
};

std::string with_slashes(std::string_view path) {
  return "/" + std::string(path);
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape counts only when two hex digits follow: "%41" becomes "A", while "100%" and "%zz"
    // stay as written.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      raw += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      raw += text[i];
    }
  }
  // Mended only once all bytes are joined, since a character may be spread over several escapes:
  // "%C3%A9" gives two bytes that form one character.
  return common::to_valid_utf8(raw);
}

std::string content_type_for(std::string_view key, std::string_view content) {
  for (const auto& entry : kTypes) {
    if (key.size() >= entry.suffix.size() &&
        key.substr(key.size() - entry.suffix.size()) == entry.suffix) {
      return std::string(entry.type);
    }
  }
  // The extension says nothing: sniff the few kinds a page build produces.
  const std::string_view head = content.substr(0, 512);
  if (head.find("<html") != std::string_view::npos || head.find("<!DOCTYPE") == 0 ||
      head.find("<!doctype") == 0) {
    return "text/html";
  }
  if (common::is_valid_utf8(head)) return "text/plain";
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path) {
  // Cut before decoding, so an escaped "%3F" stays part of the name instead of starting a query.
  // Without either mark, npos keeps the whole path.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.front() == '/') {
    decoded.erase(0, 1);
  }

  // A request for "/docs/" has become "docs" here, so the keys tried are "/docs", "/docs.html",
  // "/docs/index.html" and "/index.html".
  const std::array candidates{decoded, decoded + ".html", decoded + "/index.html",
                              std::string("index.html")};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string key = with_slashes(candidates[i]);
    if (auto bytes = table.get(key)) {
      AssetResponse response;
      // Must come before the move below, as it reads the same bytes.
      response.content_type = content_type_for(key, *bytes);
      response.body = std::move(*bytes);
      response.key = key;
      return response;
    }
    if (i + 1 < candidates.size()) {
      log::debug("app_lib", "asset " + key + " not found; trying the next fallback");
    }
  }
  const std::string message = "failed to find asset for path " + std::string(request_path);
  log::error("app_lib", message);
  return AssetResponse{500, "text/plain", message, {}};
}

}  // namespace mervane::appcontext
