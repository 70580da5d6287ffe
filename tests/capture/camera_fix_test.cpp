#include "capture/camera_fix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace vesperine {
namespace {

constexpr std::string_view kInstallOnly =
    "umask 022; r=0; c=0; { printf '%s\\n' 'SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", "
    "ENV{ID_USB_INTERFACES}==\"*:0e01??:*\", TAG+=\"uaccess\"' > "
    "'/etc/udev/rules.d/.70-vesperine-cameras.rules.new' && chmod 644 "
    "'/etc/udev/rules.d/.70-vesperine-cameras.rules.new' && mv -f "
    "'/etc/udev/rules.d/.70-vesperine-cameras.rules.new' "
    "'/etc/udev/rules.d/70-vesperine-cameras.rules' && udevadm control --reload-rules && "
    "udevadm trigger --subsystem-match=usb --action=change; } || r=3 ; [ $r = 0 ] || exit $r; "
    "exit $c";

std::string restart(const std::string& name) {
  const std::string file = "'/sys/bus/usb/devices/" + name + "/authorized'";
  return " ; { echo 0 > " + file + " && sleep 1 && echo 1 > " + file + "; } || c=4";
}

std::string with_restarts(const std::vector<std::string>& names) {
  std::string command(kInstallOnly);
  const size_t tail = command.find(" ; [ $r = 0 ]");
  std::string restarts;
  for (const auto& name : names) restarts += restart(name);
  command.insert(tail, restarts);
  return command;
}

StalledCamera camera(std::string usb_device) { return {"Cam", std::move(usb_device), 0x46d, 0x82d}; }

TEST(CameraFixCommand, AdmitsOnlyUsbDeviceNames) {
  EXPECT_EQ(kCameraRuleText.size(), 99u);
  struct Case {
    std::string name;
    bool used;
  };
  const Case cases[] = {
      {"1-1.4", true},
      {"2-3", true},
      {"1-2.3.1", true},
      {"usb1", false},  // a root hub: no dash
      {"1.4", false},
      {"", false},
      {"1-1;reboot", false},
      {"1-1 && reboot", false},
      {"1-1$(reboot)", false},
      {"1-1`reboot`", false},
      {"1-1'; reboot; '", false},
      {"1-1\nreboot", false},
      {"1-1|reboot", false},
      {"1-1>/etc/passwd", false},
      {"../../1-1", false},
      {"1-1/../../..", false},
      {"1-1*", false},
      {"1-\xd9\xa1", false},  // a non-ASCII digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usable_usb_device_name(c.name), c.used) << c.name;
    const auto command = camera_fix_command({camera(c.name)});
    ASSERT_TRUE(command);
    EXPECT_EQ(command.value(), c.used ? with_restarts({c.name}) : std::string(kInstallOnly))
        << c.name;
  }
  // No cameras: the install and the two udev commands only; several: in order.
  EXPECT_EQ(camera_fix_command({}).value(), kInstallOnly);
  EXPECT_EQ(camera_fix_command({camera("1-1.4"), camera("x;y"), camera("3-2")}).value(),
            with_restarts({"1-1.4", "3-2"}));
  // Our own folders are quoted; one with a quote is refused rather than half-quoted.
  EXPECT_FALSE(camera_fix_command({}, {.rules_dir = "/tmp/it's"}));
}

// Puts a fake `pkexec` and a fake `udevadm` first on PATH. The fake pkexec writes its arguments
// (one per line) to a log and exits with FAKE_PKEXEC_EXIT, or runs them when that is unset,
// as root would; the fake udevadm logs its arguments and exits with FAKE_UDEVADM_EXIT.
class FakeHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = dir.path() / "bin";
    fs::create_directories(bin);
    test::write_script(bin / "pkexec",
           "#!/bin/sh\n"
           "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\" >> \"$FAKE_LOG_DIR/pkexec\"; done\n"
           "case \"$FAKE_PKEXEC_EXIT\" in\n"
           "  kill) kill -9 $$ ;;\n"
           "  '') exec \"$@\" ;;\n"
           "  *) exit \"$FAKE_PKEXEC_EXIT\" ;;\n"
           "esac\n");
    test::write_script(bin / "udevadm",
           "#!/bin/sh\n"
           "echo \"$*\" >> \"$FAKE_LOG_DIR/udevadm\"\n"
           "exit \"${FAKE_UDEVADM_EXIT:-0}\"\n");
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    setenv("FAKE_LOG_DIR", dir.path().c_str(), 1);
    unsetenv("FAKE_PKEXEC_EXIT");
    unsetenv("FAKE_UDEVADM_EXIT");

    paths.rules_dir = (dir.path() / "rules.d").string();
    paths.usb_devices_dir = (dir.path() / "usb").string();
    fs::create_directories(paths.rules_dir);
    fs::create_directories(dir.path() / "usb" / "1-1.4");
    test::write_file(dir.path() / "usb" / "1-1.4" / "authorized", "1\n");
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("FAKE_LOG_DIR");
    unsetenv("FAKE_PKEXEC_EXIT");
    unsetenv("FAKE_UDEVADM_EXIT");
  }
  std::string log(const std::string& name) const { return test::read_file(dir.path() / name); }
  fs::path rule_file() const { return fs::path(paths.rules_dir) / kCameraRuleName; }

  test::TempDir dir;
  fs::path bin;
  std::string old_path;
  CameraFixPaths paths;
};

TEST_F(FakeHelpers, InstallsTheRuleThenRestartsTheCamera) {
  const auto command = camera_fix_command({camera("1-1.4")}, paths);
  ASSERT_TRUE(command);
  const Status result = install_camera_udev_rule({camera("1-1.4")}, paths);
  ASSERT_TRUE(result) << result.error();

  // The helper got `sh -c` and the command as one argument.
  EXPECT_EQ(log("pkexec"), "sh\n--\n-c\n--\n" + command.value() + "\n--\n");
  EXPECT_EQ(test::read_file(rule_file()), kCameraRuleText);
  struct stat st {};
  ASSERT_EQ(::stat(rule_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(fs::exists(fs::path(paths.rules_dir) / ".70-vesperine-cameras.rules.new"));
  EXPECT_EQ(log("udevadm"), "control --reload-rules\ntrigger --subsystem-match=usb --action=change\n");
  EXPECT_EQ(test::read_file(dir.path() / "usb" / "1-1.4" / "authorized"), "1\n");
}

TEST_F(FakeHelpers, AFailedInstallIsNeverSuccessEvenWhenTheCameraRestarts) {
  setenv("FAKE_UDEVADM_EXIT", "1", 1);
  const Status reload_failed = install_camera_udev_rule({camera("1-1.4")}, paths);
  ASSERT_FALSE(reload_failed);
  EXPECT_EQ(reload_failed.error(), kCameraFixRefused);
  // The camera was still switched off and on again.
  EXPECT_EQ(test::read_file(dir.path() / "usb" / "1-1.4" / "authorized"), "1\n");

  unsetenv("FAKE_UDEVADM_EXIT");
  fs::remove_all(paths.rules_dir);  // the rule cannot be written
  const Status write_failed = install_camera_udev_rule({}, paths);
  ASSERT_FALSE(write_failed);
  EXPECT_EQ(write_failed.error(), kCameraFixRefused);
  EXPECT_EQ(log("udevadm"), "control --reload-rules\n");  // only from the first run
}

TEST_F(FakeHelpers, ACameraThatCannotBeRestartedIsAFailure) {
  const Status result = install_camera_udev_rule({camera("9-9")}, paths);  // not plugged in
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kCameraFixRefused);
  EXPECT_EQ(test::read_file(rule_file()), kCameraRuleText);  // the rule itself went in
}

TEST_F(FakeHelpers, TellsCancelledFromRefusedFromHelperMissing) {
  struct Case {
    const char* exit;
    std::string_view error;
  };
  const Case cases[] = {
      {"126", kCameraFixCancelled},  // the operator closed the password window
      {"127", kCameraFixNoPassword},
      {"1", kCameraFixRefused},
      {"kill", kCameraFixRefused},
  };
  for (const auto& c : cases) {
    setenv("FAKE_PKEXEC_EXIT", c.exit, 1);
    const Status result = install_camera_udev_rule({}, paths);
    ASSERT_FALSE(result) << c.exit;
    EXPECT_EQ(result.error(), c.error) << c.exit;
  }
  EXPECT_FALSE(fs::exists(rule_file()));

  // No helper on this computer at all: a failure the operator sees, never "cancelled".
  setenv("PATH", (dir.path() / "empty").c_str(), 1);
  const Status missing = install_camera_udev_rule({}, paths);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the password helper (pkexec) couldn't start: No such file or directory");
}

TEST_F(FakeHelpers, TheJobSendsItsResultOnce) {
  setenv("FAKE_PKEXEC_EXIT", "126", 1);
  auto [tx, rx] = bounded_channel<Status>(1);
  run_camera_fix({std::move(tx), {}, paths});
  auto result = rx.recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error(), kCameraFixCancelled);

  auto [gone_tx, gone_rx] = bounded_channel<Status>(1);
  gone_rx.close();
  run_camera_fix({std::move(gone_tx), {}, paths});  // returns although nobody listens
}

}  // namespace
}  // namespace vesperine
