#include "capture/screen_access.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

TEST(ScreenAccess, PrivacySettingsAddresses) {
  EXPECT_EQ(privacy_settings_address(true),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
  EXPECT_EQ(privacy_settings_address(false),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
}

TEST(ScreenAccess, PermissionResetReportsStartErrorsAndErrorOutput) {
  EXPECT_TRUE(run_permission_reset({"sh", "-c", "exit 0"}));
  const Status failed = run_permission_reset({"sh", "-c", "printf '  no grant \\n' >&2; exit 1"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no grant");
  const Status silent = run_permission_reset({"sh", "-c", "exit 2"});
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), "");
  const Status missing = run_permission_reset({"/nonexistent/tccutil"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos);
  // X11 keeps no grant: nothing to reset, said in words rather than a silent success.
  EXPECT_FALSE(reset_screen_permission());
}

TEST(ScreenAccess, FindsTheApplicationBundle) {
  EXPECT_EQ(app_bundle_of("/Applications/Vesperine.app/Contents/MacOS/vesperine"),
            "/Applications/Vesperine.app");
  EXPECT_EQ(app_bundle_of("/a/Outer.app/b/Inner.app/vesperine"), "/a/Outer.app/b/Inner.app");
  EXPECT_EQ(app_bundle_of("/Vesperine.app"), "/Vesperine.app");
  EXPECT_EQ(app_bundle_of("/usr/bin/vesperine"), std::nullopt);
  EXPECT_EQ(app_bundle_of("/usr/bin/app"), std::nullopt);
  EXPECT_EQ(app_bundle_of(""), std::nullopt);
}

TEST(ScreenAccess, RelaunchStartsTheExecutableWithoutArguments) {
  EXPECT_EQ(relaunch_argv("/usr/bin/vesperine"), std::vector<std::string>{"/usr/bin/vesperine"});
  // Replaced by an update while running: the new file under the old name.
  EXPECT_EQ(relaunch_argv("/nonexistent/vesperine (deleted)"),
            std::vector<std::string>{"/nonexistent/vesperine"});
  EXPECT_EQ(relaunch_argv(std::nullopt), std::vector<std::string>{"/proc/self/exe"});
  // Not even under Linux's fake ".app" folders is `open` used (Debian's `open` is openvt).
  EXPECT_EQ(relaunch_argv("/opt/Vesperine.app/vesperine"),
            std::vector<std::string>{"/opt/Vesperine.app/vesperine"});
}

}  // namespace
}  // namespace vesperine
