/*
 * Exercises parsing and ordering of versions, mostly through tables of literals, with failures
 * naming the offending text.
 */
#include "updater/semantic_version.hpp"

#include <gtest/gtest.h>

namespace mervane::updater {
namespace {

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ascending[] = {"0.3.9",        "0.4.0-alpha",   "0.4.0-alpha.1", "0.4.0-alpha.beta",
                             "0.4.0-beta.2", "0.4.0-beta.11", "0.4.0-rc.1",    "0.4.0",
                             "0.4.1",        "0.9.9",         "0.10.0",        "1.0.0"};
  // Only neighbours are compared, so the array must stay sorted. Plain text comparison would fail
  // here: it puts 0.4.0-beta.11 before 0.4.0-beta.2 and 0.10.0 before 0.9.9.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto lower = parse_semantic_version(ascending[i]);
    const auto higher = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
  }
  // A leading lowercase v is accepted, and build metadata has no effect on equality.
  EXPECT_EQ(*parse_semantic_version("v1.2.0+build.7"), *parse_semantic_version("1.2.0"));
}

TEST(SemanticVersion, RejectsWhatIsNoVersion) {
  for (const char* text : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+",
                           "-1.2.3", "V1.2.3"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
}

}  // namespace
}  // namespace mervane::updater
