#include "crash/dsn.hpp"

#include <gtest/gtest.h>

namespace mervane::crash {
namespace {

TEST(Dsn, ValidAddressesGiveEnvelopeUrlAndKey) {
  struct Case {
    const char* text;
    const char* url;
    const char* key;
  };
  const Case cases[] = {
      {"https://0123456789abcdef0123456789abcdef@o12345.ingest.example.io/4507654321",
       "https://o12345.ingest.example.io/api/4507654321/envelope/",
       "0123456789abcdef0123456789abcdef"},
      {"http://key@127.0.0.1:9000/42", "http://127.0.0.1:9000/api/42/envelope/", "key"},
      {"http://key@[::1]:65535/42", "http://[::1]:65535/api/42/envelope/", "key"},
      {"https://key:secret@example.com/prefix/7/", "https://example.com/prefix/api/7/envelope/",
       "key"},
  };
  for (const auto& c : cases) {
    auto dsn = parse_dsn(c.text);
    ASSERT_TRUE(dsn) << c.text;
    EXPECT_EQ(dsn->envelope_url(), c.url);
    EXPECT_EQ(dsn->public_key, c.key);
    EXPECT_EQ(dsn->text, c.text);
  }
}

TEST(Dsn, AuthHeaderNamesVersionKeyAndClient) {
  auto dsn = parse_dsn("https://abc@example.com/1");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->auth_header("mervane-crash/0.4.0"),
            "Sentry sentry_version=7, sentry_key=abc, sentry_client=mervane-crash/0.4.0");
}

TEST(Dsn, AnythingElseIsInvalid) {
  for (const char* text :
       {"not a dsn", "ftp://k@host/1", "https://host/1", "https://@host/1", "https://k@/1",
        "https://k@host", "https://k@host/", "https://k@host/abc", "https://k@host:x/1",
        "https://k@ho st/1", "https://k@host/1?x=1", "https://k\"@host/1", "https://k@host:65536/1",
        "https://k@host:123456/1", "https://k@[::1/1", "https://k@[::1]x/1", "https://k@a:b:1/1"}) {
    auto dsn = parse_dsn(text);
    ASSERT_FALSE(dsn) << text;
    EXPECT_EQ(dsn.error(), "invalid value for DSN");
  }
}

}  // namespace
}  // namespace mervane::crash
