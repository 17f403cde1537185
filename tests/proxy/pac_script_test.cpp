/*
 * Runs proxy scripts through run_pac_script and checks the answers, the built-in helper functions,
 * and the handling of scripts that fail or do not end. The helper tests go through evaluate(),
 * which wraps an expression in a complete script and returns its value as text. The last test
 * covers the separate step that turns a script's answer into a proxy list.
 */
#include "proxy/pac_script.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "../support/child_process_run.hpp"

namespace mervane::proxy {
namespace {

using namespace std::chrono_literals;

// Runs `expression` inside FindProxyForURL and answers its value as text.
std::string evaluate(const std::string& expression, const std::string& host = "www.example.com") {
  // String() is needed because an answer that is not a string counts as a failure, and the helpers
  // also return booleans and numbers.
  const std::string script =
      "function FindProxyForURL(url, host) { return String(" + expression + "); }";
  // The marker keeps a failed script apart from one that really returned the text "null" or
  // "false".
  return run_pac_script(script, "http://" + host + "/", host, 2s).value_or("<none>");
}

TEST(PacHelpers, HostNameAndDomainFunctions) {
  const struct {
    std::string expression, value;
  } cases[] = {
      {"isPlainHostName('intranet')", "true"},
      {"isPlainHostName('www.example.com')", "false"},
      {"dnsDomainIs('www.example.com', '.example.com')", "true"},
      {"dnsDomainIs('www.other.com', '.example.com')", "false"},
      {"localHostOrDomainIs('www', 'www.example.com')", "true"},
      {"localHostOrDomainIs('www.example.com', 'www.example.com')", "true"},
      {"localHostOrDomainIs('www.other.com', 'www.example.com')", "false"},
      {"dnsDomainLevels('www.example.com')", "2"},
      {"dnsDomainLevels('www')", "0"},
      {"shExpMatch('http://a.example.com/x', '*.example.com/*')", "true"},
      {"shExpMatch('a.b', 'a?b')", "true"},
      {"shExpMatch('axxb', 'a.b')", "false"},
      {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", "true"},
      {"isInNet('11.1.2.3', '10.0.0.0', '255.0.0.0')", "false"},
      {"isInNet('200.1.2.3', '200.1.0.0', '255.255.0.0')", "true"},
      {"isInNet('localhost', '127.0.0.0', '255.0.0.0')", "true"},
      {"dnsResolve('127.0.0.1')", "127.0.0.1"},
      {"/^\\d+\\.\\d+\\.\\d+\\.\\d+$/.test(myIpAddress())", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;

  // A name that cannot be resolved, looked up in the hosts file alone: no query leaves the machine.
  const auto unresolved = mervane::testing::run_with_hosts_file_only([] {
    // A null from dnsResolve becomes the text "null" through String(), so the two answers join to
    // "null false".
    return evaluate("dnsResolve('no-such-host.invalid')") + " " +
           evaluate("isResolvable('no-such-host.invalid')");
  });
  // The check is skipped when the helper reports that such a run is not available here.
  if (unresolved.report != "unavailable") {
    EXPECT_EQ(unresolved.report, "null false");
  }
}

TEST(PacHelpers, TimeFunctionsAcceptTheirDocumentedForms) {
  // The expected values hold on whatever day the test runs: ranges cover the whole week, day,
  // month or year, or are built from the current UTC time inside the same expression. 'MON' to
  // 'SUN' also covers the wrap at the week's end if Sunday is counted as day 0. dateRange tells
  // days from years by size, so 1 and 31 are days while 2000 is a past year.
  const struct {
    std::string expression, value;
  } cases[] = {
      {"weekdayRange('SUN', 'SAT')", "true"},
      {"weekdayRange('MON', 'SUN', 'GMT')", "true"},
      {"weekdayRange(['SUN','MON','TUE','WED','THU','FRI','SAT'][new Date().getUTCDay()], 'GMT')",
       "true"},
      {"weekdayRange('XYZ')", "false"},
      {"timeRange(0, 23)", "true"},
      {"timeRange(new Date().getUTCHours(), 'GMT')", "true"},
      {"timeRange(0, 0, 0, 23, 59, 59, 'GMT')", "true"},
      {"dateRange('JAN', 'DEC')", "true"},
      {"dateRange(1, 31)", "true"},
      {"dateRange(1990, 2990)", "true"},
      {"dateRange(1, 'JAN', 1990, 31, 'DEC', 2990)", "true"},
      {"dateRange(2000)", "false"},
      {"dateRange(new Date().getUTCDate(), 'GMT')", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
}

TEST(RunPacScript, PassesUrlAndHost) {
  EXPECT_EQ(run_pac_script("function FindProxyForURL(u, h) { return u + '|' + h; }",
                           "https://x.test/a", "x.test", 2s),
            "https://x.test/a|x.test");
}

TEST(RunPacScript, FailingOrMisshapenScriptsGiveNone) {
  // The scripts fail at different points: while parsing, while running, because the name is not a
  // function, and because the answer is a number.
  for (const std::string script : {
           "this is not JavaScript (",
           "function FindProxyForURL(u, h) { throw new Error('no'); }",
           "var FindProxyForURL = 42;",
           "function FindProxyForURL(u, h) { return 7; }",
           "",
       }) {
    EXPECT_EQ(run_pac_script(script, "http://a/", "a", 2s), std::nullopt) << script;
  }
}

TEST(RunPacScript, AScriptThatNeverEndsIsStopped) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      run_pac_script("function FindProxyForURL(u, h) { for (;;) {} }", "http://a/", "a", 200ms),
      std::nullopt);
  // Here the loop runs while the script is being loaded, before the function could be called, so
  // the limit has to cover loading too.
  EXPECT_EQ(run_pac_script("while (true) {} function FindProxyForURL(u, h) { return 'DIRECT'; }",
                           "http://a/", "a", 200ms),
            std::nullopt);
  // Far above the two limits of 200 ms, to tolerate a slow machine while still catching a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(ProxyListFromPacAnswer, KeepsProxiesUpToDirect) {
  // Keywords match in either case, and reading stops at DIRECT: "proxy a:1;DIRECT;PROXY b:2" keeps
  // a:1 and drops b:2. PROXY entries stay without a scheme, while HTTPS and SOCKS entries gain
  // one. An unknown keyword or a PROXY without an address is skipped, and an empty result becomes
  // no list.
  const struct {
    std::string answer;
    std::optional<std::string> list;
  } cases[] = {
      {"DIRECT", std::nullopt},
      {"", std::nullopt},
      {"PROXY a:8080", "a:8080"},
      {"PROXY a:8080; PROXY b:8080", "a:8080;b:8080"},
      {"proxy a:1;DIRECT;PROXY b:2", "a:1"},
      {"DIRECT; PROXY a:1", std::nullopt},
      {"HTTPS s:443; SOCKS5 k:1080; SOCKS4 f:1080",
       "https://s:443;socks5://k:1080;socks4://f:1080"},
      {"BOGUS x:1; PROXY", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(proxy_list_from_pac_answer(c.answer), c.list) << c.answer;
}

}  // namespace
}  // namespace mervane::proxy
