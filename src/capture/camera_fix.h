// The USB camera fix on Linux: with administrator rights (pkexec), install a udev rule that
// lets the logged-in user open USB video devices, reload udev, and switch each stalled camera
// off and on again so it comes back with the new rights.
//
// The rule file is written by the root shell itself, straight into the rules folder: no file
// of ours is ever handed to root, so nothing in a shared temporary folder can be swapped in.
// The only outside text that reaches the shell is a USB device name made of digits, dots and
// dashes, and the command's exit status is the rule install's, whatever the cameras do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_device.h"
#include "util/channel.h"
#include "util/result.h"

namespace vesperine {

inline constexpr std::string_view kCameraRuleName = "70-vesperine-cameras.rules";
// One line, 99 bytes with its line feed: access for every USB device with a video interface.
inline constexpr std::string_view kCameraRuleText =
    "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ENV{ID_USB_INTERFACES}==\"*:0e01??:*\", "
    "TAG+=\"uaccess\"\n";

// Failure texts. "cancelled" (the operator closed the password window) is not shown as an error.
inline constexpr std::string_view kCameraFixCancelled = "cancelled";
inline constexpr std::string_view kCameraFixRefused = "the system didn't allow it";
inline constexpr std::string_view kCameraFixNoPassword =
    "the administrator password wasn't accepted, or the password window couldn't open";

// Where the command writes; other folders only in tests.
struct CameraFixPaths {
  std::string rules_dir = "/etc/udev/rules.d";
  std::string usb_devices_dir = "/sys/bus/usb/devices";
  std::string helper = "pkexec";  // runs `sh -c COMMAND` as root
};

// A USB device name the command may use: digits, dots and dashes only, with a dash.
bool usable_usb_device_name(std::string_view name);

// The text for `sh -c`. Fails only for folders that contain a single quote.
Result<std::string> camera_fix_command(const std::vector<StalledCamera>& cameras,
                                       const CameraFixPaths& paths = {});

// Runs the helper with the command and waits (the password window may take a while).
// Success, kCameraFixCancelled, or a failure text.
Status install_camera_udev_rule(const std::vector<StalledCamera>& cameras,
                                const CameraFixPaths& paths = {});

struct CameraFixJob {
  Sender<Status> reply;
  std::vector<StalledCamera> cameras;
  CameraFixPaths paths;
};

// Thread body: one fix, one message; a receiver that is gone is fine.
void run_camera_fix(CameraFixJob job);

}  // namespace vesperine
