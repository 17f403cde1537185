/*
 * Calls the two crash commands with JSON arguments, as the page would send them, and compares the
 * answer or the error text literally. It then checks the script built for the page, which has to
 * name the same commands.
 */
#include "crash/bridge.hpp"

#include <gtest/gtest.h>

namespace mervane::crash {
namespace {

TEST(Bridge, CommandsAnswerNullForGoodArguments) {
  auto client = Client::create(Settings{"", "mervane@0.4.0", {}});
  // Creation can fail, and client->get() below needs a client.
  ASSERT_TRUE(client);
  EXPECT_EQ(breadcrumb_command(client->get(), {{"breadcrumb", {{"message", "m"}}}}), "null");
  // The envelope is one string of lines: its header, an item header and the item's payload.
  EXPECT_EQ(envelope_command(client->get(), {{"envelope", "{}\n{\"type\":\"event\"}\n{}\n"}}),
            "null");
}

TEST(Bridge, BadArgumentsGetTheShellsErrorTexts) {
  struct Case {
    // Chooses the command: true for breadcrumb_command, false for envelope_command.
    bool breadcrumb;
    nlohmann::json args;
    const char* error;
  };
  const Case cases[] = {
      {true, nlohmann::json::object(),
       "invalid args `breadcrumb` for command `breadcrumb`: command breadcrumb missing required "
       "key breadcrumb"},
      {true,
       {{"breadcrumb", "text"}},
       "invalid args `breadcrumb` for command `breadcrumb`: invalid type: expected a breadcrumb "
       "object"},
      {false, nlohmann::json::object(),
       "invalid args `envelope` for command `envelope`: command envelope missing required key "
       "envelope"},
      {false,
       {{"envelope", 5}},
       "invalid args `envelope` for command `envelope`: invalid type: expected a string"},
      {false,
       {{"envelope", "not json\n{}"}},
       "invalid args `envelope` for command `envelope`: the envelope has no header"},
  };
  for (const auto& c : cases) {
    // The client is null here, so each of these arguments must be refused before a client is
    // needed.
    auto result =
        c.breadcrumb ? breadcrumb_command(nullptr, c.args) : envelope_command(nullptr, c.args);
    ASSERT_FALSE(result) << c.args;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(Bridge, PageScriptCarriesTheReleaseAsAJsonString) {
  // The release holds a double quote, which must come out as \" or it would end the script's
  // string early.
  const auto script = page_error_script("mervane@0.4.0\"</script>");
  EXPECT_NE(script.find(R"(var release = "mervane@0.4.0\"</script>";)"), std::string::npos);
  EXPECT_NE(script.find("plugin:sentry|envelope"), std::string::npos);
  EXPECT_NE(script.find("plugin:sentry|breadcrumb"), std::string::npos);
}

}  // namespace
}  // namespace mervane::crash
