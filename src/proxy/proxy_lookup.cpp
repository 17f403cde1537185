/*
 * Finds a configuration script, fetches it and runs it for one URL, giving a proxy list or
 * nothing. For auto-detection the candidate addresses are derived from this machine's own name and
 * tried in order; otherwise the given address is used. Both ways go through fetch_script, host_of
 * and run_pac_script, and a failure at any step becomes an empty result without a reason.
 */
#include "proxy/proxy_lookup.hpp"

#include <curl/curl.h>
#include <netdb.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "http/http_client.hpp"
#include "proxy/pac_script.hpp"

namespace mervane::proxy {
namespace {

using namespace std::chrono_literals;

// 1 MiB, applied to scripts from files and from the network alike; a local file is measured after
// it has been read.
constexpr std::size_t kMaxScriptSize = 1 << 20;
constexpr auto kScriptRunLimit = 5s;

std::optional<std::string> fetch_script(const std::string& address,
                                        std::chrono::milliseconds timeout) {
  if (address.starts_with("file://")) {
    std::ifstream in(address.substr(7), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.size() > kMaxScriptSize) return std::nullopt;
    return text;
  }
  auto client = http::Client::build(
      {.timeout = timeout, .user_agent = "Mervane-Updater", .proxy = http::NoProxy{}});
  if (!client) return std::nullopt;
  auto response = client->get(address, kMaxScriptSize);
  if (!response) return std::nullopt;
  return std::move(response->body);
}

std::string host_of(const std::string& url) {
  std::string host;
  CURLU* parsed = curl_url();
  char* part = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
  }
  curl_free(part);
  curl_url_cleanup(parsed);
  return host;
}

}  // namespace

std::optional<std::string> proxy_from_script_at(const std::string& script_url,
                                                const std::string& url) {
  const auto script = fetch_script(script_url, 10s);
  if (!script) return std::nullopt;
  const auto answer = run_pac_script(*script, url, host_of(url), kScriptRunLimit);
  if (!answer) return std::nullopt;
  return proxy_list_from_pac_answer(*answer);
}

std::vector<std::string> wpad_script_urls(const std::string& fqdn) {
  std::vector<std::string> urls;
  std::string name = fqdn;
  while (!name.empty() && name.back() == '.') name.pop_back();
  auto dot = name.find('.');
  if (dot == std::string::npos) return urls;
  std::string domain = name.substr(dot + 1);
  // The dot test keeps out single labels: "pc.local" leaves the domain "local" and yields no
  // address, and "example.com" is the last domain asked before "com" ends the loop.
  while (domain.find('.') != std::string::npos) {
    urls.push_back("http://wpad." + domain + "/wpad.dat");
    domain = domain.substr(domain.find('.') + 1);
  }
  return urls;
}

std::string own_fqdn() {
  char name[256] = {};
  // The last byte of the buffer is held back and stays zero, so the name is terminated even if it
  // was cut short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  std::string host = name;
  if (host.find('.') != std::string::npos) return host;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  // When the resolver fails, the short name is returned, from which wpad_script_urls makes no
  // addresses.
  if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
    if (found->ai_canonname) host = found->ai_canonname;
    freeaddrinfo(found);
  }
  return host;
}

std::optional<std::string> get_proxy_for_url(const std::string& url, bool auto_detect,
                                             const std::optional<std::string>& pac_url) {
  if (auto_detect) {
    for (const auto& script_url : wpad_script_urls(own_fqdn())) {
      const auto script = fetch_script(script_url, 5s);
      // Only a failed fetch moves on to the next address. Each candidate gets its own 5 s timeout,
      // so a name with many labels can take several times that.
      if (!script) continue;
      const auto answer = run_pac_script(*script, url, host_of(url), kScriptRunLimit);
      return answer ? proxy_list_from_pac_answer(*answer) : std::nullopt;
    }
  }
  if (pac_url) return proxy_from_script_at(*pac_url, url);
  return std::nullopt;
}

}  // namespace mervane::proxy
