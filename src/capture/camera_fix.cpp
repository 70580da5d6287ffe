#include "capture/camera_fix.h"

#include <fmt/format.h>

#include "util/subprocess.h"
#include "util/thread_name.h"

namespace vesperine {

namespace {

// Exit statuses of our own command; never 126 or 127, which belong to the helper.
constexpr int kRuleFailed = 3;
constexpr int kCameraRestartFailed = 4;

std::string quoted(std::string_view text) { return fmt::format("'{}'", text); }

}  // namespace

bool usable_usb_device_name(std::string_view name) {
  if (name.empty() || name.find('-') == std::string_view::npos) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  }
  return true;
}

Result<std::string> camera_fix_command(const std::vector<StalledCamera>& cameras,
                                       const CameraFixPaths& paths) {
  for (const std::string* folder : {&paths.rules_dir, &paths.usb_devices_dir}) {
    if (folder->find('\'') != std::string::npos) {
      return Error{fmt::format("The folder {} can't be used for the camera fix.", *folder)};
    }
  }
  const std::string rule = fmt::format("{}/{}", paths.rules_dir, kCameraRuleName);
  const std::string fresh = fmt::format("{}/.{}.new", paths.rules_dir, kCameraRuleName);
  std::string_view rule_line = kCameraRuleText;
  rule_line.remove_suffix(1);  // printf adds the line feed

  // The rule goes in whole (written aside, then renamed) and udev reloads it before any camera
  // is switched off and on again, so the camera comes back with the new rights.
  std::string command = fmt::format(
      "umask 022; r=0; c=0; {{ printf '%s\\n' {} > {} && chmod 644 {} && mv -f {} {} && "
      "udevadm control --reload-rules && udevadm trigger --subsystem-match=usb --action=change; }} "
      "|| r={}",
      quoted(rule_line), quoted(fresh), quoted(fresh), quoted(fresh), quoted(rule), kRuleFailed);
  for (const auto& camera : cameras) {
    if (!usable_usb_device_name(camera.usb_device)) continue;
    const std::string authorized =
        quoted(fmt::format("{}/{}/authorized", paths.usb_devices_dir, camera.usb_device));
    command += fmt::format(" ; {{ echo 0 > {} && sleep 1 && echo 1 > {}; }} || c={}", authorized,
                           authorized, kCameraRestartFailed);
  }
  // A failed rule install must not be hidden by a camera that restarted fine.
  command += " ; [ $r = 0 ] || exit $r; exit $c";
  return command;
}

}  // namespace vesperine

namespace vesperine {

Status install_camera_udev_rule(const std::vector<StalledCamera>& cameras,
                                const CameraFixPaths& paths) {
  auto command = camera_fix_command(cameras, paths);
  if (!command) return Error{command.error()};
  SpawnOptions options;
  options.argv = {paths.helper, "sh", "-c", command.value()};
  options.stdout_to_null = true;
  options.stderr_to_null = true;
  auto helper = Subprocess::spawn(options);
  if (!helper) {
    // Not the operator's choice: the password helper itself could not run. The spawn error
    // reads "Could not start pkexec: {reason}"; the reason is what the operator needs.
    const std::string& error = helper.error();
    const size_t colon = error.rfind(": ");
    const std::string reason = colon == std::string::npos ? error : error.substr(colon + 2);
    return Error{fmt::format("the password helper ({}) couldn't start: {}", paths.helper, reason)};
  }
  const ExitStatus status = helper.value()->wait();
  if (!status.exited) return Error{std::string(kCameraFixRefused)};
  switch (status.code) {
    case 0:
      return {};
    case 126:  // the operator dismissed the password window
      return Error{std::string(kCameraFixCancelled)};
    case 127:  // not authorised, or the helper failed (no password agent, not installed setuid)
      return Error{std::string(kCameraFixNoPassword)};
    default:
      return Error{std::string(kCameraFixRefused)};
  }
}

void run_camera_fix(CameraFixJob job) {
  set_thread_name("camera-fix");
  job.reply.send(install_camera_udev_rule(job.cameras, job.paths));
}

}  // namespace vesperine
