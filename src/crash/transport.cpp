/*
 * Posts one envelope per call on a fresh libcurl handle, so calls share only the destination and
 * the optional certificate file. The outcome rests first on the transfer itself and then on the
 * status code; either failure comes back as text, and the answer's body is thrown away.
 */
#include "crash/transport.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "crash/release_name.hpp"

namespace mervane::crash {
namespace {

// Claiming the full byte count tells libcurl the chunk was consumed; a smaller number would abort
// the transfer.
size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

}  // namespace

Transport::Transport(Dsn dsn, std::optional<std::filesystem::path> ca_file)
    : dsn_(std::move(dsn)), ca_file_(std::move(ca_file)) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::expected<void, std::string> Transport::send(const std::string& envelope) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("cannot create an HTTP request"));
  const std::string url = dsn_.envelope_url();
  const std::string auth =
      "X-Sentry-Auth: " +
      dsn_.auth_header("mervane-crash/" +
                       init_release_name().substr(init_release_name().find('@') + 1));
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
  headers = curl_slist_append(headers, auth.c_str());
  // The empty value removes the header, so libcurl does not wait for a "100 Continue" before
  // sending a large body.
  headers = curl_slist_append(headers, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          &curl_slist_free_all);
  char error[CURL_ERROR_SIZE] = {};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer, and the explicit size lets the envelope hold NUL bytes.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  if (ca_file_) curl_easy_setopt(h, CURLOPT_CAINFO, ca_file_->c_str());

  if (CURLcode code = curl_easy_perform(h); code != CURLE_OK)
    return std::unexpected(std::string(*error ? error : curl_easy_strerror(code)));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Redirects are not followed, so a 302 ends here as a failure too.
  if (status < 200 || status > 299)
    return std::unexpected("the crash-report service answered " + std::to_string(status));
  return {};
}

}  // namespace mervane::crash
