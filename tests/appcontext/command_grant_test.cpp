/*
 * Checks the command grants compiled into the application, the glob matcher and the generated
 * application context against fixed expected values.
 */
#include <gtest/gtest.h>

#include "appcontext/application_context.hpp"

namespace {

using namespace mervane::appcontext;

TEST(CommandGrant, TheApplicationsTable) {
  const CommandGrant grants = application_command_grant();
  // The exact count makes an added or dropped grant show up here even if it is in neither list
  // below.
  EXPECT_EQ(grants.size(), 110u);
  const Caller page{true, "main", "main"};
  for (const char* allowed : {"plugin:app|version", "plugin:process|restart", "plugin:shell|open",
                              "plugin:window|start_dragging", "plugin:window|destroy",
                              "plugin:updater|download_and_install", "plugin:sentry|envelope"}) {
    EXPECT_TRUE(grants.allows(allowed, page)) << allowed;
  }
  // Several of these share a plugin with an allowed command, as `exit` does with `restart`, which
  // shows that a grant covers a command and not its whole plugin.
  for (const char* refused :
       {"plugin:process|exit", "plugin:window|hide", "plugin:window|show", "plugin:window|set_size",
        "plugin:log|log", "plugin:shell|execute", "load_pdf"}) {
    EXPECT_FALSE(grants.allows(refused, page)) << refused;
  }
  // Grants hold only for the own origin and the window "main".
  EXPECT_FALSE(grants.allows("plugin:app|version", Caller{false, "main", "main"}));
  EXPECT_FALSE(grants.allows("plugin:app|version", Caller{true, "other", "other"}));
}

// A pattern has to cover the whole text, `*` may stand for nothing, and `?` takes the place of one
// character.
TEST(CommandGrant, GlobPatterns) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("ma*n", "maiiin"));
  EXPECT_TRUE(glob_match("m?in", "main"));
}

TEST(ApplicationContext, CompiledConfiguration) {
  const auto context = generate_app_context(AssetTable::embedded());
  EXPECT_EQ(context.package_info.version.text(), "0.4.0");
  EXPECT_EQ(context.config.identifier, "com.mervane.desktop");
  ASSERT_EQ(context.config.windows.size(), 1u);
  const auto& window = context.config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Mervane");
  EXPECT_EQ(window.width, 1200);
  EXPECT_EQ(window.min_height, 600);
  EXPECT_FALSE(window.visible);
  EXPECT_FALSE(window.decorations);
  // The window icon is a PNG.
  ASSERT_GT(context.default_window_icon_png.size(), 8u);
  // A PNG begins with a non-text byte followed by the letters PNG, so 'P' is at index 1. The size
  // assertion above keeps this access in range.
  EXPECT_EQ(context.default_window_icon_png[1], 'P');
  // Semantic versions forbid leading zeros and need three numbers.
  EXPECT_FALSE(parse_semantic_version("01.2.3").has_value());
  EXPECT_FALSE(parse_semantic_version("1.2").has_value());
}

}  // namespace
