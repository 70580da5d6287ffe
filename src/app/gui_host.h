// The window toolkit host: GLFW windows with OpenGL 3.3 and Dear ImGui, the event loop with
// paced repaints, extra native windows (the output windows) each with its own ImGui context
// and its own routed input, dropped files and screenshots of the main window.
// Threads: everything here runs on the UI thread, except RepaintScheduler::request_now.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/repaint_scheduler.h"
#include "app/window_icon.h"
#include "util/result.h"

struct GLFWwindow;

namespace vesperine {

struct HostOptions {
  std::string title;
  std::string class_name = "vesperine";
  int width = 1600;
  int height = 940;
  int min_width = 1180;
  int min_height = 720;
  bool focused = true;                       // false: the window opens without taking focus
  std::vector<IconImage> icons;              // the same picture at several sizes; empty: no icon
  ImVec4 clear_color{0.0314f, 0.0314f, 0.0314f, 0.706f};
};

struct ExtraWindowSpec {
  std::string title;
  int width = 960;
  int height = 540;
  std::optional<ImVec2> position;   // desktop coordinates of the top-left corner
  bool decorated = true;
  bool resizable = true;
  bool floating = false;            // stays above other windows
  int fullscreen_monitor = -1;      // index among the connected monitors, or -1
  bool vsync = false;
};

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
};

struct MonitorInfo {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
};

class ExtraWindow;
class OffscreenTarget;
class PartialPresent;

class GuiHost {
 public:
  // Starts the window system and the main window's ImGui context; the window itself opens with
  // open_main_window, so the application can be built meanwhile.
  static Result<std::unique_ptr<GuiHost>> create(const HostOptions& options);
  // Opens the main window with its OpenGL context and connects the ImGui context to it.
  Status open_main_window();
  ~GuiHost();
  GuiHost(const GuiHost&) = delete;
  GuiHost& operator=(const GuiHost&) = delete;
  struct Slot;  // the ImGui context that a native window's input goes to

  // Runs the event loop until the main window is closed. `frame` builds one ImGui frame of
  // the main window (and may draw extra windows through draw_window).
  void run(const std::function<void()>& frame);
  // Closes the main window and ends the event loop; the close question is not asked. Every
  // window is hidden at once.
  void request_close();
  // Asked when the operator closes the main window (its close button, Alt+F4): true lets it
  // close; false keeps it open (the application asks the operator, and calls request_close
  // when the answer is to quit). A stop signal closes it without asking.
  void set_close_question(std::function<bool()> may_close) { may_close_ = std::move(may_close); }
  // Called once when a stop signal arrives: the application winds down while the loop goes on
  // drawing, and calls request_close when it is done. Without it the loop ends at once.
  void set_stop_request(std::function<void()> on_stop) { on_stop_ = std::move(on_stop); }

  const std::shared_ptr<RepaintScheduler>& repaint() const { return repaint_; }
  ImGuiContext* main_context() const { return main_context_; }

  // Called with each new ImGui context current (main and extra windows), before its first
  // frame: the place to load fonts and styles.
  void set_context_setup(std::function<void(bool is_main)> setup) { context_setup_ = std::move(setup); }
  void setup_main_context();
  // Called with a context current just before it is destroyed: releases what setup made.
  void set_context_teardown(std::function<void()> teardown) { context_teardown_ = std::move(teardown); }
  // Called with the main context current before each of its frames, told whether the operator
  // has left the mouse and keys alone for a moment; answers true when it put another font atlas
  // in place, whose texture is then made.
  void set_main_fonts_refresh(std::function<bool(bool quiet)> refresh) { fonts_refresh_ = std::move(refresh); }
  // Called once on the UI thread when the main window's first frame is shown, or when the event
  // loop has run a few seconds without showing one (a minimised window): the place to start work
  // that would compete with the first frame.
  void set_first_frame_shown(std::function<void()> shown) { first_frame_shown_callback_ = std::move(shown); }
  // The main frame being built is not drawn (it asked for something not ready yet); the next
  // one follows at once.
  void discard_frame() { discard_frame_ = true; }

  ExtraWindow* open_window(const ExtraWindowSpec& spec);
  void close_window(ExtraWindow* window);
  // One frame of an extra window, drawn in its own ImGui context; then the main one is current again.
  void draw_window(ExtraWindow* window, const std::function<void()>& body);
  // True once when the operator asked to close that window (its close button).
  bool take_close_request(ExtraWindow* window);

  void request_screenshot() { screenshot_wanted_ = true; }
  std::optional<ScreenImage> take_screenshot();
  std::vector<std::string> take_dropped_paths();

  std::vector<MonitorInfo> monitors() const;
  // The main window's rectangle in desktop coordinates.
  MonitorInfo main_window_rect() const;

 private:
  GuiHost() = default;
  void render_current(GLFWwindow* window, bool is_main);
  static void install_callbacks(GLFWwindow* window);
  void set_icon(GLFWwindow* window) const;
  // Some window still has queued keys or characters for the coming frames.
  bool input_waiting() const;
  // The window system's time of a mouse press being reported now.
  double press_time(GLFWwindow* window, int button);
  // Calls the first-frame-shown callback when it is due.
  void tell_first_frame_shown(bool waited_long_enough);
  friend struct HostCallbacks;

  GLFWwindow* main_window_ = nullptr;
  ImGuiContext* main_context_ = nullptr;
  std::unique_ptr<Slot> main_slot_;
  std::unique_ptr<OffscreenTarget> offscreen_;  // the main window's picture between frames
  std::unique_ptr<PartialPresent> partial_present_;  // shows a small change without a swap
  std::vector<std::unique_ptr<ExtraWindow>> windows_;
  std::shared_ptr<RepaintScheduler> repaint_;
  std::function<void(bool)> context_setup_;
  std::function<void()> context_teardown_;
  std::function<bool(bool)> fonts_refresh_;
  std::function<void()> first_frame_shown_callback_;  // emptied once called
  std::function<bool()> may_close_;
  std::function<void()> on_stop_;
  bool stop_told_ = false;  // on_stop_ was called
  bool close_requested_ = false;  // by request_close: the close question is not asked
  bool discard_frame_ = false;
  bool device_objects_made_ = false;  // by ImGui's first NewFrame in the main context
  bool first_main_frame_drawn_ = false;
  bool first_frame_shown_ = false;
  HostOptions options_;  // its icons are every window's
  bool screenshot_wanted_ = false;
  std::optional<ScreenImage> screenshot_;
  std::vector<std::string> dropped_;
  double last_input_ = -1e9;
  double press_clock_offset_ = 0;  // the window system's clock minus ours, at the last stamped press
};

}  // namespace vesperine
