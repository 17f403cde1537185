/*
 * Checks how the per-user folders are derived from environment variables, and that the private
 * temporary folder is closed to other users. The variables are overridden through scoped objects,
 * so the nested block in the first test ends one pair of settings before the next begins.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "../support/scoped_env.hpp"

namespace mervane::platform {
namespace {

namespace fs = std::filesystem;

using EnvVar = mervane::testing::ScopedEnv;

TEST(Folders, XdgVariablesWinOverHome) {
  EnvVar home("HOME", "/home/someone");
  {
    EnvVar config("XDG_CONFIG_HOME", "/elsewhere/config");
    EnvVar data("XDG_DATA_HOME", "/elsewhere/data");
    EXPECT_EQ(roaming_data_dir(), fs::path("/elsewhere/config"));
    EXPECT_EQ(local_data_dir(), fs::path("/elsewhere/data"));
  }
  // A relative path is passed over just like an unset variable, so both results fall back to
  // folders below HOME.
  EnvVar config("XDG_CONFIG_HOME", "relative/is/ignored");
  EnvVar data("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(roaming_data_dir(), fs::path("/home/someone/.config"));
  EXPECT_EQ(local_data_dir(), fs::path("/home/someone/.local/share"));
}

TEST(Folders, NoHomeMeansNoRoamingFolder) {
  EnvVar home("HOME", nullptr);
  EnvVar config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(roaming_data_dir(), std::nullopt);
}

TEST(PrivateTemp, CreatesAPrivateFolderAndRefusesAnOpenOne) {
  fs::path base = fs::temp_directory_path() / ("mervane-folders-test-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  EnvVar runtime("XDG_RUNTIME_DIR", nullptr);
  EnvVar tmpdir("TMPDIR", base.c_str());

  auto dir = private_temp_dir();
  ASSERT_TRUE(dir.has_value()) << dir.error();
  struct stat info {};
  ASSERT_EQ(stat(dir->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The second call meets the folder that the first one made, now open to everyone, and must
  // refuse it rather than reuse it.
  chmod(dir->c_str(), 0777);
  EXPECT_FALSE(private_temp_dir().has_value());
  fs::remove_all(base);
}

TEST(PrivateTemp, RuntimeDirIsUsedWhenSet) {
  EnvVar runtime("XDG_RUNTIME_DIR", "/run/user/4242");
  // The path is compared as text; the test does not create this folder.
  EXPECT_EQ(private_temp_dir(), fs::path("/run/user/4242"));
}

}  // namespace
}  // namespace mervane::platform
