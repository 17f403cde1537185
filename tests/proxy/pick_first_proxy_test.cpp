/*
 * Checks which entry of a semicolon-separated proxy list is chosen, how it is completed with a
 * scheme, and when the choice is logged.
 */
#include "proxy/pick_first_proxy.hpp"

#include <gtest/gtest.h>

#include "log/log_capture.hpp"

namespace mervane::proxy {
namespace {

TEST(PickFirstProxy, ChoosesTheFirstEntryAndAddsASchemeWhenMissing) {
  const struct {
    std::string list, result;
  } cases[] = {
      {"proxy1:8080; proxy2:8080", "http://proxy1:8080"},
      {"https://secure-proxy:443", "https://secure-proxy:443"},
      {"  p:3128  ", "http://p:3128"},
      {"http=a:80;https=b:443", "http://http=a:80"},
      {";", "http://;"},
      {"", "http://"},
      {" ; socks5://s:1080 ;", "socks5://s:1080"},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_first_proxy(c.list), c.result) << c.list;
}

TEST(PickFirstProxy, LogsOnlyWhenTheListHasSeveralEntries) {
  log::Capture capture;
  pick_first_proxy(" a:1; b:2 ");
  pick_first_proxy("c:3;");
  EXPECT_EQ(capture.records(),
            (std::vector<std::string>{
                "[app_lib::proxy::win][INFO] [proxy] 先頭プロキシを選択: http://a:1",
            }));
}

}  // namespace
}  // namespace mervane::proxy
