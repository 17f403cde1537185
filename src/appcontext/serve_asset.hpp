// How a request of the window for a file of the application's origin is answered from the
// embedded table: the path is cleaned, then looked up as itself, with ".html", with "/index.html",
// and finally as "/index.html", so client-side routes and unknown paths still start the page.
#pragma once

#include <string>
#include <string_view>

#include "appcontext/asset_table.hpp"

namespace mervane::appcontext {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string key;  // the table key that answered; empty on failure
};

// `request_path` is the URL's path, possibly with query and fragment ("/index.txt?x=1").
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path);

// The Content-Type for a key, from its extension (and, for unknown ones, from the content).
std::string content_type_for(std::string_view key, std::string_view content);

// Percent-decodes `text`; invalid UTF-8 in the result is replaced by U+FFFD.
std::string percent_decode(std::string_view text);

}  // namespace mervane::appcontext
