/*
 * Writes GNOME proxy settings through GSettings and checks the configuration read back from them:
 * automatic detection, a script address, or a static list. The fixture selects the in-memory
 * backend and resets the keys before a test, because that backend is shared by the whole process.
 * The case without schemas runs in a child process, since it changes the environment and needs a
 * GLib that has not loaded schemas yet.
 */
#include "proxy/ie_proxy_config.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace mervane::proxy {
namespace {

// The desktop settings live in GLib's in-memory backend for these tests, so nothing of the user's
// own configuration is read or changed.
class DesktopProxySettings : public ::testing::Test {
 protected:
  // GLib chooses its default backend once, so this has to happen before the first GSettings object
  // is created.
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 1); }

  void SetUp() override {
    for (const char* schema : {"org.gnome.system.proxy", "org.gnome.system.proxy.http",
                               "org.gnome.system.proxy.https", "org.gnome.system.proxy.socks"}) {
      GSettings* settings = g_settings_new(schema);
      GSettingsSchema* described = nullptr;
      // Reading the property hands out a reference of its own, which is released below along with
      // the key list.
      g_object_get(settings, "settings-schema", &described, nullptr);
      gchar** keys = g_settings_schema_list_keys(described);
      // The key list ends with a null pointer. Resetting brings back the schema's defaults,
      // whatever an earlier test wrote.
      for (gchar** key = keys; *key; ++key) g_settings_reset(settings, *key);
      g_strfreev(keys);
      g_settings_schema_unref(described);
      g_object_unref(settings);
    }
  }

  void set(const char* schema, const char* key, const char* value) {
    GSettings* settings = g_settings_new(schema);
    g_settings_set_string(settings, key, value);
    g_object_unref(settings);
  }
  void set_port(const char* schema, int port) {
    GSettings* settings = g_settings_new(schema);
    g_settings_set_int(settings, "port", port);
    g_object_unref(settings);
  }
};

TEST_F(DesktopProxySettings, ModesMapToAutoDetectionPacAddressOrStaticList) {
  set("org.gnome.system.proxy", "mode", "none");
  auto config = read_ie_proxy_config();
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->auto_detect);
  EXPECT_FALSE(config->auto_config_url);
  EXPECT_FALSE(config->proxy);

  set("org.gnome.system.proxy", "mode", "auto");
  config = read_ie_proxy_config();
  // Automatic mode without an address means detection; once an address is set, below, it replaces
  // detection.
  EXPECT_TRUE(config->auto_detect);
  EXPECT_FALSE(config->auto_config_url);

  set("org.gnome.system.proxy", "autoconfig-url", "http://pac.test/proxy.pac");
  config = read_ie_proxy_config();
  EXPECT_FALSE(config->auto_detect);
  EXPECT_EQ(config->auto_config_url, "http://pac.test/proxy.pac");

  set("org.gnome.system.proxy", "mode", "manual");
  set("org.gnome.system.proxy.http", "host", "web-proxy");
  set_port("org.gnome.system.proxy.http", 3128);
  set("org.gnome.system.proxy.https", "host", "secure-proxy");
  set_port("org.gnome.system.proxy.https", 8443);
  set("org.gnome.system.proxy.socks", "host", "socks-host");
  set_port("org.gnome.system.proxy.socks", 1080);
  config = read_ie_proxy_config();
  // The script address is still stored from the step before, but manual mode ignores it.
  EXPECT_FALSE(config->auto_config_url);
  // The https host comes first, then http, then socks. The socks entry alone carries a scheme.
  EXPECT_EQ(config->proxy, "secure-proxy:8443;web-proxy:3128;socks5://socks-host:1080");
}

TEST_F(DesktopProxySettings, ManualModeWithoutHostsHasNoStaticList) {
  set("org.gnome.system.proxy", "mode", "manual");
  const auto config = read_ie_proxy_config();
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->proxy);
}

TEST(DesktopProxySettingsMissing, NoSchemaMeansUnreadable) {
  // This style starts the test program anew for the child, so no schemas cached by earlier tests
  // are carried over into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The changes to the environment stay in the child, which exits with 0 when no configuration
  // could be read.
  EXPECT_EXIT(
      {
        const std::string empty = ::testing::TempDir() + "no-schemas";
        setenv("XDG_DATA_DIRS", empty.c_str(), 1);
        setenv("XDG_DATA_HOME", empty.c_str(), 1);
        unsetenv("GSETTINGS_SCHEMA_DIR");
        std::exit(read_ie_proxy_config() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mervane::proxy
