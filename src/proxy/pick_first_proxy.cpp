#include "proxy/pick_first_proxy.hpp"

#include <string_view>
#include <vector>

#include "log/log.hpp"
#include "proxy/proxy_log.hpp"
#include "proxy/proxy_text.hpp"

namespace mervane::proxy {

std::string pick_first_proxy(const std::string& list) {
  std::vector<std::string_view> entries;
  std::string_view rest = list;
  while (true) {
    const auto cut = rest.find(';');
    // Without a further semicolon cut is npos and substr takes all that remains, so the last entry
    // is handled before the loop ends.
    const auto entry = trim_unicode_space(rest.substr(0, cut));
    if (!entry.empty()) entries.push_back(entry);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  const std::string trimmed(trim_unicode_space(list));
  if (entries.size() > 1) {
    log::debug(kLogTarget, "[proxy] WinHTTP が " + std::to_string(entries.size()) +
                               " 個のプロキシを返却: " + trimmed);
  }
  const std::string chosen = entries.empty() ? trimmed : std::string(entries.front());
  std::string result = chosen.find("://") != std::string::npos ? chosen : "http://" + chosen;
  if (entries.size() > 1) log::info(kLogTarget, "[proxy] 先頭プロキシを選択: " + result);
  return result;
}

}  // namespace mervane::proxy
