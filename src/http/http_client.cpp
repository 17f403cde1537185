/*
 * Runs GET requests on libcurl, a new easy handle for each, and turns the outcome into a value or
 * an HttpError. Each request method prepares an Exchange and passes it to perform; on_header and
 * on_body fill it during the transfer and may stop the transfer on purpose. perform uses the flags
 * they leave to tell such a stop from a real failure, which transfer_error describes. Whether the
 * status is acceptable is judged after perform, by require_success, or not at all in fetch_head.
 */
#include "http/http_client.hpp"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "fmt/format.h"

namespace mervane::http {
namespace {

constexpr long kMaxRedirects = 5;

// make_proxy and Client::build both pass through here, so the library is set up before a request
// can run; concurrent first callers wait until that is done.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Set once at the start of a test host, before any request runs.
std::string& certificate_authorities() {
  static std::string ca_file;
  return ca_file;
}

// Covers failures before a usable connection exists: name lookup, connecting, TLS and the proxy
// handshake. A time-out is not among them, since transfer_error flags it separately.
bool is_connect_failure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_PROXY:
      return true;
    default:
      return false;
  }
}

HttpError builder_error(std::string cause) {
  return HttpError{
      .kind = ErrorKind::builder, .message = "builder error", .causes = {std::move(cause)}};
}

// One request in progress: what the callbacks saw of the answer.
struct Exchange {
  // head_only stops after the final head, whole_body collects into body up to max_body, and
  // streamed passes the chunks to handlers.
  enum class Mode { head_only, whole_body, streamed };
  Mode mode = Mode::whole_body;
  bool follow_redirects = true;
  // Of the header block being read.
  int status = 0;
  std::string reason{};
  bool has_location = false;
  // Set once the final answer's head is complete.
  bool head_done = false;
  // A callback broke off the transfer, so the error code libcurl returns has to be read together
  // with the status and the mode.
  bool stopped_by_us = false;
  bool body_too_long = false;
  std::size_t max_body = 0;
  std::string body{};
  // Borrowed from the caller of stream, which blocks until the transfer is over.
  const StreamHandlers* handlers = nullptr;
  CURL* easy = nullptr;
};

// Predicts whether libcurl will go on to another answer. A 302 with a Location is only a step on
// the way; a 304, or a 302 without a Location, is the final answer.
bool is_redirect_to_follow(const Exchange& ex) {
  return ex.follow_redirects && ex.has_location &&
         (ex.status == 301 || ex.status == 302 || ex.status == 303 || ex.status == 307 ||
          ex.status == 308);
}

// Called once for each header line of every answer in a redirect chain, so a status line has to
// reset what the previous answer left behind.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    ex.status = 0;
    ex.reason.clear();
    ex.has_location = false;
    const auto space = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the space is at 8, the digits start at 9 and the reason at 13.
    // HTTP/2 answers carry no reason; the std::min keeps substr from throwing when the line ends
    // right after the digits.
    if (space != std::string_view::npos && line.size() >= space + 4) {
      ex.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      auto reason = line.substr(std::min(line.size(), space + 5));
      while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
        reason.remove_suffix(1);
      ex.reason = std::string(reason);
    }
    return line.size();
  }
  // Compared without regard to case because HTTP/2 sends header names in lower case.
  if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) ex.has_location = true;
  // A blank line ends a head. Interim 1xx answers and redirects to be followed are passed over, so
  // head_done belongs to the final answer.
  if (line == "\r\n" || line == "\n") {
    if (ex.status >= 200 && !is_redirect_to_follow(ex)) {
      ex.head_done = true;
      if (ex.mode == Exchange::Mode::head_only) {
        ex.stopped_by_us = true;
        // Any count other than the line's length makes libcurl abort with a write error, which
        // perform turns back into success for this mode.
        return 0;  // the head is all we wanted
      }
      if (ex.mode == Exchange::Mode::streamed && ex.status >= 200 && ex.status <= 299 &&
          ex.handlers->on_head) {
        // A length the server did not announce stays negative and reaches the handler as nullopt.
        curl_off_t length = -1;
        curl_easy_getinfo(ex.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        ex.handlers->on_head(ex.status,
                             length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
      }
    }
  }
  return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (ex.status < 200 || ex.status > 299) {
    ex.stopped_by_us = true;  // an error status: its body is of no interest
    // Ends the transfer with a write error. perform still treats the exchange as complete, so the
    // caller gets the status error and not a body error.
    return CURL_WRITEFUNC_ERROR;
  }
  if (ex.mode == Exchange::Mode::streamed) {
    // on_chunk is called without a check, so unlike on_head it must be set. When it returns false
    // the status is 2xx, and perform therefore reports a body error.
    if (!ex.handlers->on_chunk(std::span<const char>(data, n))) {
      ex.stopped_by_us = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return n;
  }
  // Checked before appending, so body never grows past the limit: with max_body 10 and 8 bytes
  // held, a chunk of 2 is taken and a chunk of 3 is refused. The count is of decompressed bytes.
  if (ex.body.size() + n > ex.max_body) {
    ex.body_too_long = true;
    return CURL_WRITEFUNC_ERROR;
  }
  ex.body.append(data, n);
  return n;
}

// Gives for example "HTTP status client error (404 Not Found) for url (...)", or just "(404)" when
// the answer had no reason.
std::string status_message(const Exchange& ex, const std::string& url) {
  const char* range = ex.status >= 500 ? "server error" : "client error";
  const std::string reason = ex.reason.empty() ? std::string() : " " + ex.reason;
  return fmt::format("HTTP status {} ({}{}) for url ({})", range, ex.status, reason, url);
}

// Reads details from the handle, so it has to run before the handle is cleaned up. timeout and
// connect are set independently of kind.
HttpError transfer_error(CURLcode code, CURL* easy, const char* buffer, const Exchange& ex,
                         const std::string& url, bool through_proxy) {
  HttpError error;
  error.timeout = code == CURLE_OPERATION_TIMEDOUT;
  long connect_code = 0;
  // A proxy answering CONNECT with 407 sets error.connect through this code, although the
  // transfer's own code is not a connect failure.
  if (through_proxy) curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  // A tunnel the proxy turned down ends as a receive error in libcurl, yet no connection came
  // about.
  error.connect = is_connect_failure(code) || connect_code >= 300;
  // Too many redirects leave the last 3xx status in ex and count as a redirect error. A first URL
  // with a forbidden scheme never gets an answer, so status is 0 and the kind is request.
  if (code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL) {
    error.kind = ex.status >= 300 && ex.status <= 399 ? ErrorKind::redirect : ErrorKind::request;
  } else if (ex.head_done && !error.timeout) {
    // The final head had arrived, so the body broke off. A time-out at this point keeps kind
    // request and is recognised by its flag.
    error.kind = ErrorKind::body;
  } else if (code == CURLE_BAD_CONTENT_ENCODING) {
    error.kind = ErrorKind::decode;
  }
  switch (error.kind) {
    case ErrorKind::redirect:
      error.message = "error following redirect";
      break;
    case ErrorKind::body:
      error.message = "request or response body error";
      break;
    case ErrorKind::decode:
      error.message = "error decoding response body";
      break;
    default:
      error.message = "error sending request";
      break;
  }
  error.message += " for url (" + url + ")";
  // The added cause contains the word "proxy", which classify_connection_error looks for: together
  // with "refused" it gives ProxyConnectionRefused instead of ConnectionRefused.
  if (error.connect && through_proxy && code != CURLE_COULDNT_RESOLVE_HOST &&
      code != CURLE_PEER_FAILED_VERIFICATION) {
    // libcurl's own text does not say whether the proxy or the server failed.
    error.causes.push_back(connect_code >= 300
                               ? fmt::format("proxy tunnel refused with status {}", connect_code)
                               : "error connecting to the proxy");
  }
  // Causes run from the outermost inwards: the proxy note, libcurl's detailed text, its general
  // text for the code, then the system's error. The general text is left out when it equals the
  // cause before it.
  if (buffer[0] != '\0') error.causes.emplace_back(buffer);
  const std::string summary = curl_easy_strerror(code);
  if (error.causes.empty() || error.causes.back() != summary) error.causes.push_back(summary);
  long os_errno = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
  // Zero means no system error was recorded. On Linux a refused connection adds "Connection
  // refused (os error 111)".
  if (os_errno != 0) {
    error.causes.push_back(
        fmt::format("{} (os error {})", std::strerror(static_cast<int>(os_errno)), os_errno));
  }
  return error;
}

}  // namespace

// The parsed form serves only for checking; the Proxy keeps the text as it was given.
std::expected<Proxy, HttpError> make_proxy(const std::string& url) {
  init_curl_once();
  CURLU* parsed = curl_url();
  // With no flags libcurl does not guess a scheme, so "proxy.example:8080" is rejected.
  const CURLUcode set = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  std::string scheme;
  bool has_host = false;
  if (set == CURLUE_OK) {
    // curl_url_get hands out a copy that must go back through curl_free, which accepts null after
    // a failed lookup.
    char* part = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) scheme = part;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) has_host = part[0] != '\0';
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  if (set != CURLUE_OK) return std::unexpected(builder_error(curl_url_strerror(set)));
  static constexpr std::string_view kSchemes[] = {"http",    "https",  "socks4",
                                                  "socks4a", "socks5", "socks5h"};
  if (std::find(std::begin(kSchemes), std::end(kSchemes), scheme) == std::end(kSchemes)) {
    return std::unexpected(builder_error("unsupported proxy scheme \"" + scheme + "\""));
  }
  if (!has_host) return std::unexpected(builder_error("proxy URL has no host"));
  return Proxy(url);
}

void trust_only_certificate_authorities(std::string ca_file) {
  certificate_authorities() = std::move(ca_file);
}

// The constructor is private, so settings reach a Client only after these checks. Nothing is sent
// yet.
std::expected<Client, HttpError> Client::build(ClientSettings settings) {
  init_curl_once();
  // libcurl reads a time-out of 0 as no limit at all, so zero must not get through.
  if (settings.timeout.count() <= 0)
    return std::unexpected(builder_error("time-out must be positive"));
  for (const auto& [name, value] : settings.headers) {
    // A line break in a name or value would start another header line, and a colon in a name would
    // move the point where the value begins.
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      return std::unexpected(builder_error("invalid header \"" + name + "\""));
    }
  }
  if (settings.user_agent.find_first_of("\r\n") != std::string::npos) {
    return std::unexpected(builder_error("invalid User-Agent"));
  }
  return Client(std::move(settings));
}

namespace {

// Success means that a final answer arrived, whatever its status. The callbacks hold the address
// of ex, so it must stay in place until the transfer ends.
std::expected<void, HttpError> perform(const ClientSettings& settings, const std::string& url,
                                       Exchange& ex) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(builder_error("could not create a transfer handle"));
  CURL* h = easy.get();
  ex.easy = h;
  char buffer[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : settings.headers) {
    const std::string line = name + ": " + value;
    // curl_slist_append returns the head of the list, so ownership is released before the call and
    // taken back after it. The text is copied, so line may go out of scope.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, buffer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, ex.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, settings.allowed_schemes.c_str());
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, settings.allowed_schemes.c_str());
  // Keeps the proxy's answer to CONNECT away from on_header, which would otherwise take its 200
  // for the final answer and stop too early.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // An empty string offers every compression libcurl was built with and has it decompress, so
  // on_body sees decoded bytes.
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (const auto& ca_file = certificate_authorities(); !ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    // Clears the default certificate directory, which would otherwise be consulted besides the
    // file.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  if (!settings.user_agent.empty())
    curl_easy_setopt(h, CURLOPT_USERAGENT, settings.user_agent.c_str());
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  bool through_proxy = false;
  if (std::holds_alternative<NoProxy>(settings.proxy)) {
    // An empty proxy string also overrides the environment variables. For AutomaticProxy the
    // option stays unset, and libcurl reads them.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
  } else if (const auto* proxy = std::get_if<Proxy>(&settings.proxy)) {
    curl_easy_setopt(h, CURLOPT_PROXY, proxy->url().c_str());
    // Overrides no_proxy from the environment, so the chosen proxy serves every host.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    through_proxy = true;
  }
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);

  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_OK ||
      (ex.stopped_by_us && ex.head_done && ex.mode == Exchange::Mode::head_only)) {
    return {};
  }
  // on_body broke off at the body of an error status such as 404. The answer itself is complete,
  // and require_success reports it.
  if (ex.stopped_by_us && ex.head_done && (ex.status < 200 || ex.status > 299)) return {};
  HttpError error = transfer_error(code, h, buffer, ex, url, through_proxy);
  // Goes in front because libcurl's own text speaks only of a failed write.
  if (ex.body_too_long) error.causes.insert(error.causes.begin(), "response body too long");
  return std::unexpected(std::move(error));
}

std::expected<void, HttpError> require_success(const Exchange& ex, const std::string& url) {
  if (ex.status >= 200 && ex.status <= 299) return {};
  return std::unexpected(HttpError{.kind = ErrorKind::status, .message = status_message(ex, url)});
}

}  // namespace

std::expected<int, HttpError> Client::fetch_head(const std::string& url) const {
  Exchange ex{.mode = Exchange::Mode::head_only};
  if (auto done = perform(settings_, url, ex); !done) return std::unexpected(done.error());
  return ex.status;
}

std::expected<Response, HttpError> Client::get(const std::string& url, std::size_t max_body) const {
  Exchange ex{.mode = Exchange::Mode::whole_body, .max_body = max_body};
  if (auto done = perform(settings_, url, ex); !done) return std::unexpected(done.error());
  if (auto ok = require_success(ex, url); !ok) return std::unexpected(ok.error());
  return Response{.status = ex.status, .body = std::move(ex.body)};
}

std::expected<void, HttpError> Client::stream(const std::string& url,
                                              const StreamHandlers& handlers) const {
  Exchange ex{.mode = Exchange::Mode::streamed, .handlers = &handlers};
  if (auto done = perform(settings_, url, ex); !done) return std::unexpected(done.error());
  return require_success(ex, url);
}

}  // namespace mervane::http
