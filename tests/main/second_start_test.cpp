// A second start of the real program while another holds the settings folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "model/folder_lock.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb_display.h"
#include "util/subprocess.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

namespace fs = std::filesystem;

// Started from the desktop icon there is no terminal: with a display the sentence shows in a
// dialog too (a stand-in zenity records what it was asked), without one or without zenity it
// goes to stderr only. Every way, the program ends with 1 and leaves the settings file alone.
TEST(SecondStart, SaysVesperineIsRunningAndLeavesTheFileAlone) {
  TempDir tmp;
  const fs::path dir = tmp / "config" / "Vesperine";
  fs::create_directories(dir);
  // Not even a readable file: a start that went on would move it aside.
  const std::string bytes = "{\"settings\": {\"church_name\": \"St";
  write_file(dir / "vesperine.json", bytes);
  ::chmod((dir / "vesperine.json").c_str(), 0644);
  const SettingsFolderLock running = SettingsFolderLock::take(dir.string());
  ASSERT_EQ(running.state(), SettingsFolderLock::State::Held);

  const fs::path asked = tmp / "zenity asked";
  fs::create_directories(tmp / "bin");
  write_script(tmp / "bin" / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + asked.string() + "'\n");
  fs::create_directories(tmp / "empty");
  const std::string with_zenity = "PATH=" + (tmp / "bin").string() + ":/usr/bin:/bin";
  const std::string without_zenity = "PATH=" + (tmp / "empty").string();

  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool dialog;
  } cases[] = {
      {"no display", {"DISPLAY=", "WAYLAND_DISPLAY=", with_zenity}, false},
      {"X display", {"DISPLAY=:97", "WAYLAND_DISPLAY=", with_zenity}, true},
      {"Wayland display", {"DISPLAY=", "WAYLAND_DISPLAY=wayland-97", with_zenity}, true},
      {"display without zenity", {"DISPLAY=:97", "WAYLAND_DISPLAY=", without_zenity}, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(asked);
    c.env.push_back("XDG_CONFIG_HOME=" + (tmp / "config").string());
    auto proc = Subprocess::spawn(
        {.argv = {VESPERINE_PROGRAM}, .pipe_stderr = true, .stdout_to_null = true, .extra_env = c.env});
    ASSERT_TRUE(proc.ok()) << proc.error();
    const auto status = proc.value()->wait_for(30);
    ASSERT_TRUE(status) << "the second start did not end";
    std::string said;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(proc.value()->stderr_fd(), buffer, sizeof buffer)) > 0) said.append(buffer, n);
    EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
    EXPECT_EQ(said, std::string(kAlreadyRunningMessage) + "\n");
    if (c.dialog) {
      const std::string args = read_file(asked);
      EXPECT_NE(args.find("--error\n"), std::string::npos) << args;
      EXPECT_NE(args.find("--text=" + std::string(kAlreadyRunningMessage) + "\n"), std::string::npos)
          << args;
    } else {
      EXPECT_FALSE(fs::exists(asked));
    }
  }

  EXPECT_EQ(read_file(dir / "vesperine.json"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "vesperine.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"vesperine.json", "vesperine.lock"}));
}

// A shutdown or a Ctrl+C while the refusal dialog waits for a click: the program ends, and its
// dialog (the real zenity on a real display) goes with it, within 2 s.
TEST(SecondStart, AStopSignalEndsItAndItsDialog) {
  XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  TempDir tmp;
  const fs::path dir = tmp / "config" / "Vesperine";
  fs::create_directories(dir);
  const SettingsFolderLock running = SettingsFolderLock::take(dir.string());
  ASSERT_EQ(running.state(), SettingsFolderLock::State::Held);
  const auto dialog_window_shown = [&] {
    auto search = run_and_capture({"env", "DISPLAY=" + display.name(), "xdotool", "search", "--name", "^Vesperine$"}, 10);
    return search && search->status.success() && !search->out.empty();
  };

  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(sig));
    auto proc = Subprocess::spawn({.argv = {VESPERINE_PROGRAM},
                                   .stdout_to_null = true,
                                   .stderr_to_null = true,
                                   .extra_env = {"DISPLAY=" + display.name(), "WAYLAND_DISPLAY=",
                                                 "XDG_CONFIG_HOME=" + (tmp / "config").string()}});
    ASSERT_TRUE(proc.ok()) << proc.error();
    std::vector<int> dialog;
    ASSERT_TRUE(wait_until(
        [&] {
          dialog = children_of(proc.value()->pid(), "zenity");
          return !dialog.empty() && dialog_window_shown();
        },
        60))
        << "the refusal dialog did not show";

    proc.value()->send_signal(sig);
    const double deadline = now_s() + 2;
    const auto status = proc.value()->wait_for(2);
    EXPECT_TRUE(status) << "the program still runs 2 s after the signal";
    if (status) {
      EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
    }
    EXPECT_TRUE(wait_until([&] { return process_ended(dialog.front()); }, std::max(0.0, deadline - now_s())))
        << "the dialog is still open 2 s after the signal";
    // Whatever the outcome, nothing of this start is left for the next case (its child keeper
    // ends the dialog once the program is gone).
    proc.value()->kill_and_wait();
  }
}

}  // namespace
}  // namespace vesperine::test
