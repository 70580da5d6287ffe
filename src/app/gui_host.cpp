#include "app/gui_host.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/draw_record.h"
#include "app/gl_texture.h"
#include "app/input_queue.h"
#include "app/offscreen_target.h"
#include "app/partial_present.h"
#include "app/start_times.h"
#include "app/stop_signal.h"
#include "app/toolkit_display.h"
#include "platform/button_press_times.h"
#include "platform/display_loss.h"
#include "platform/key_press_times.h"
#include "util/text.h"
#include "util/time.h"

namespace vesperine {

// Which ImGui context a GLFW window's input belongs to.
struct GuiHost::Slot {
  GuiHost* host = nullptr;
  ImGuiContext* context = nullptr;
  bool close_requested = false;
  InputQueue input;  // keys, characters, focus and the mouse, handed to the context frame by frame
  DrawRecord drawn;  // the window's last drawn frame: an identical frame is not drawn again
  // Whole frames swapped in a row at the window's present size. The OpenGL driver learns a new
  // window size only when a frame is swapped: the first whole frame after a change can still be
  // drawn at the old size, and a frame that keeps what is shown (unchanged, or only a part
  // drawn) would keep that. Only after two whole ones is what is shown known to fit.
  int whole_swaps_at_size = 0;
  int swapped_width = 0, swapped_height = 0;
};

class ExtraWindow {
 public:
  GLFWwindow* window = nullptr;
  GuiHost::Slot* slot() { return &slot_; }
  GuiHost::Slot slot_;
};

namespace {

std::string& last_glfw_error() {
  static std::string text;
  return text;
}

void on_glfw_error(int code, const char* description) {
  last_glfw_error() = std::string(description ? description : "") + " (" + std::to_string(code) + ")";
}

// Keeps drawing for a moment after input: ImGui acts on a click a frame or two after it.
constexpr double kFramesAfterInputS = 0.12;
constexpr double kInputFrameIntervalS = 0.016;
constexpr double kStopCheckS = 0.5;
// Making a new font texture holds the window for a moment: not while the operator is clicking.
constexpr double kQuietForFontsS = 0.5;
// Work held back for the first frame starts at the latest this long after the event loop began.
constexpr double kLongestFirstFrameWaitS = 3.0;

// A rectangle of the framebuffer, GL rows running bottom to top.
struct FramebufferPart {
  int x = 0, y = 0, width = 0, height = 0;
};

// The framebuffer pixels that a rectangle of ImGui's display coordinates covers.
FramebufferPart framebuffer_part(const ImDrawData& data, const ImVec4& rect, int fb_w, int fb_h) {
  const ImVec2 pos = data.DisplayPos, scale = data.FramebufferScale;
  const int x0 = std::max(0, static_cast<int>((rect.x - pos.x) * scale.x));
  const int y0 = std::max(0, static_cast<int>((rect.y - pos.y) * scale.y));
  const int x1 = std::min(fb_w, static_cast<int>(std::ceil((rect.z - pos.x) * scale.x)));
  const int y1 = std::min(fb_h, static_cast<int>(std::ceil((rect.w - pos.y) * scale.y)));
  return {x0, fb_h - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// GLFW callbacks that route each window's input to that window's own ImGui context.
struct HostCallbacks {
  template <class Fn>
  static void in_context(GLFWwindow* window, Fn&& fn) {
    auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(window));
    if (!slot || !slot->context) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(slot->context);
    fn();
    ImGui::SetCurrentContext(previous);
    slot->host->last_input_ = now_s();
    slot->host->repaint_->request_now();
  }
  // Keys, characters, focus and the mouse's buttons and moves are queued in order (see
  // InputQueue), not written into ImGui here.
  template <class Fn>
  static void queue(GLFWwindow* window, Fn&& fn) {
    auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(window));
    if (!slot || !slot->context) return;
    fn(slot->input);
    slot->host->last_input_ = now_s();
    slot->host->repaint_->request_now();
  }
  static void focus(GLFWwindow* w, int focused) {
    queue(w, [&](InputQueue& input) { input.push_focus(focused != 0); });
  }
  static void cursor_enter(GLFWwindow* w, int entered) {
    if (!entered) {
      queue(w, [](InputQueue& input) { input.push_leave(); });
      return;
    }
    // The toolkit reports no move when the pointer comes back where it left.
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    cursor_pos(w, x, y);
  }
  static void cursor_pos(GLFWwindow* w, double x, double y) {
    queue(w, [&](InputQueue& input) { input.push_move(static_cast<float>(x), static_cast<float>(y)); });
  }
  static void mouse_button(GLFWwindow* w, int button, int action, int) {
    auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(w));
    if (!slot) return;
    const double time_s = action == GLFW_PRESS ? slot->host->press_time(w, button) : 0.0;
    queue(w, [&](InputQueue& input) { input.push_button(button, action == GLFW_PRESS, time_s); });
  }
  static void scroll(GLFWwindow* w, double x, double y) {
    in_context(w, [&] { ImGui_ImplGlfw_ScrollCallback(w, x, y); });
  }
  static void key(GLFWwindow* w, int key, int, int action, int) {
    if (action == GLFW_REPEAT) return;
    queue(w, [&](InputQueue& input) { input.push_key(key, action == GLFW_PRESS); });
  }
  static void character(GLFWwindow* w, unsigned int c) {
    queue(w, [&](InputQueue& input) { input.push_char(c); });
  }
  // A new size, framebuffer size or content scale (as on another monitor).
  static void size_changed(GLFWwindow* w) {
    auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(w));
    if (!slot) return;
    slot->whole_swaps_at_size = 0;
    slot->host->repaint_->request_now();
  }
  static void resized(GLFWwindow* w, int, int) { size_changed(w); }
  static void rescaled(GLFWwindow* w, float, float) { size_changed(w); }
  static void refresh(GLFWwindow* w) {
    // The window system lost the window's pixels: the next frame is drawn whatever it holds.
    if (auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(w))) slot->drawn.forget();
    in_context(w, [] {});
  }
  static void close(GLFWwindow* w) {
    auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(w));
    if (!slot) return;
    slot->close_requested = true;
    slot->host->repaint_->request_now();  // the next frame acts on it
  }
  static void drop(GLFWwindow* w, int count, const char** paths) {
    auto* slot = static_cast<GuiHost::Slot*>(glfwGetWindowUserPointer(w));
    if (!slot) return;
    for (int i = 0; i < count; ++i) slot->host->dropped_.push_back(utf8_lossy(paths[i]));
    slot->host->repaint_->request_now();
  }
};

void GuiHost::set_icon(GLFWwindow* window) const {
  if (options_.icons.empty()) return;
  std::vector<GLFWimage> images;
  for (const IconImage& icon : options_.icons) {
    images.push_back({icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())});
  }
  glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

void GuiHost::install_callbacks(GLFWwindow* w) {
  glfwSetWindowFocusCallback(w, HostCallbacks::focus);
  glfwSetCursorEnterCallback(w, HostCallbacks::cursor_enter);
  glfwSetCursorPosCallback(w, HostCallbacks::cursor_pos);
  glfwSetMouseButtonCallback(w, HostCallbacks::mouse_button);
  glfwSetScrollCallback(w, HostCallbacks::scroll);
  glfwSetKeyCallback(w, HostCallbacks::key);
  glfwSetCharCallback(w, HostCallbacks::character);
  glfwSetWindowRefreshCallback(w, HostCallbacks::refresh);
  glfwSetFramebufferSizeCallback(w, HostCallbacks::resized);
  glfwSetWindowContentScaleCallback(w, HostCallbacks::rescaled);
}

Result<std::unique_ptr<GuiHost>> GuiHost::create(const HostOptions& options) {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) {
    return Error{"Could not start the window system: " + last_glfw_error()};
  }
  note_start_step("window system started");
  // Before any window exists, so no key event is read without it.
  x11::keep_key_presses_apart(toolkit_x11_display());
  x11::keep_button_press_times(toolkit_x11_display());
  std::unique_ptr<GuiHost> host(new GuiHost());
  host->options_ = options;
  host->repaint_ = std::make_shared<RepaintScheduler>([] { glfwPostEmptyEvent(); });
  IMGUI_CHECKVERSION();
  host->main_context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(host->main_context_);
  ImGui::GetIO().IniFilename = nullptr;  // the program keeps its own saved file only
  host->main_slot_ = std::make_unique<Slot>(Slot{host.get(), host->main_context_, false});
  return host;
}

Status GuiHost::open_main_window() {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options_.class_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options_.class_name.c_str());
  glfwWindowHint(GLFW_FOCUSED, options_.focused ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, options_.focused ? GLFW_TRUE : GLFW_FALSE);
  // Shown once it carries its icon, as the output windows are.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  main_window_ = glfwCreateWindow(options_.width, options_.height, options_.title.c_str(), nullptr, nullptr);
  if (!main_window_) return Error{"Could not open the main window: " + last_glfw_error()};
  note_start_step("main window and its OpenGL context made");
  glfwSetWindowSizeLimits(main_window_, options_.min_width, options_.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  set_icon(main_window_);
  glfwShowWindow(main_window_);
  glfwMakeContextCurrent(main_window_);
  glfwSwapInterval(0);  // frames are paced by the scheduler, not by vertical blank

  ImGui::SetCurrentContext(main_context_);
  glfwSetWindowUserPointer(main_window_, main_slot_.get());
  ImGui_ImplGlfw_InitForOpenGL(main_window_, false);
  install_callbacks(main_window_);
  glfwSetDropCallback(main_window_, HostCallbacks::drop);
  ImGui_ImplOpenGL3_Init("#version 150");
  note_start_step("interface toolkit set up");
  return {};
}

void GuiHost::setup_main_context() {
  ImGui::SetCurrentContext(main_context_);
  if (context_setup_) context_setup_(true);
}

GuiHost::~GuiHost() {
  while (!windows_.empty()) close_window(windows_.back().get());
  if (main_window_) {
    glfwMakeContextCurrent(main_window_);
    if (offscreen_) offscreen_->release();
    ImGui::SetCurrentContext(main_context_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
  }
  if (main_context_) {
    ImGui::SetCurrentContext(main_context_);
    if (context_teardown_) context_teardown_();
    ImGui::DestroyContext(main_context_);
  }
  if (main_window_) glfwDestroyWindow(main_window_);
  glfwTerminate();
}

void GuiHost::request_close() {
  close_requested_ = true;
  glfwSetWindowShouldClose(main_window_, GLFW_TRUE);
  // No frame follows: the windows go now, not after the program's last steps, so that nothing
  // stays on screen that no longer answers.
  glfwHideWindow(main_window_);
  for (const auto& extra : windows_) glfwHideWindow(extra->window);
}

void GuiHost::render_current(GLFWwindow* window, bool is_main) {
  ImGui::Render();
  ImDrawData* draw_data = ImGui::GetDrawData();
  int fb_w = 0, fb_h = 0;
  glfwGetFramebufferSize(window, &fb_w, &fb_h);
  // Only what changed is drawn: nothing for a frame identical to the one on screen (the window
  // keeps showing it), and in the main window only the changed part for a small change.
  auto* slot = static_cast<Slot*>(glfwGetWindowUserPointer(window));
  if (is_main && screenshot_wanted_) slot->drawn.forget();
  const bool size_settled = slot->whole_swaps_at_size >= 2 && fb_w == slot->swapped_width && fb_h == slot->swapped_height;
  if (!size_settled) slot->drawn.forget();
  Damage damage = slot->drawn.compare(*draw_data, fb_w, fb_h, &GlTexture::state);
  if (damage.none()) return;
  bool offscreen = false;
  // The first frame is drawn whole straight into the window: making the framebuffer and copying
  // from it would only make the window wait longer for its first picture.
  if (is_main && first_main_frame_drawn_) {
    if (!offscreen_) offscreen_ = std::make_unique<OffscreenTarget>();
    const OffscreenTarget::Bound bound = offscreen_->bind(fb_w, fb_h);
    offscreen = bound != OffscreenTarget::Bound::Failed;
    if (bound != OffscreenTarget::Bound::Kept) damage = Damage{};
  }
  if (!offscreen) damage = Damage{};
  glViewport(0, 0, fb_w, fb_h);
  if (is_main) {
    const ImVec4& clear = options_.clear_color;
    glClearColor(clear.x, clear.y, clear.z, clear.w);
  } else {
    glClearColor(0, 0, 0, 1);
  }
  // The changed parts in framebuffer pixels, GL rows running bottom to top.
  std::vector<FramebufferPart> parts;
  if (damage.whole()) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    if (is_main && !first_main_frame_drawn_) note_start_step("first frame built");
    ImGui_ImplOpenGL3_RenderDrawData(draw_data);
    if (is_main && !first_main_frame_drawn_) note_start_step("first frame drawn");
  } else {
    // Each part is cleared and drawn alone, the commands restricted to it.
    const std::vector<ImVec4> clips = command_clips(*draw_data);
    for (const ImVec4& rect : damage.rects) {
      const FramebufferPart part = framebuffer_part(*draw_data, rect, fb_w, fb_h);
      if (part.width <= 0 || part.height <= 0) continue;
      parts.push_back(part);
      clip_draw_data(*draw_data, clips, rect);
      glEnable(GL_SCISSOR_TEST);
      glScissor(part.x, part.y, part.width, part.height);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
      ImGui_ImplOpenGL3_RenderDrawData(draw_data);
    }
  }
  // A small change in the main window is copied and shown alone: the window still shows the
  // rest of the last frame, which the off-screen picture holds too.
  if (offscreen && !damage.whole() && !screenshot_wanted_) {
    if (!partial_present_) partial_present_ = std::make_unique<PartialPresent>(window);
    if (partial_present_->available()) {
      for (const FramebufferPart& part : parts) {
        offscreen_->copy_to_window(part.x, part.y, part.width, part.height);
        partial_present_->present(part.x, part.y, part.width, part.height);
      }
      return;
    }
  }
  if (offscreen) offscreen_->copy_to_window();
  if (is_main) first_main_frame_drawn_ = true;
  if (is_main && screenshot_wanted_ && fb_w > 0 && fb_h > 0) {
    screenshot_wanted_ = false;
    ScreenImage image;
    image.width = fb_w;
    image.height = fb_h;
    image.rgba.resize(static_cast<size_t>(fb_w) * fb_h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fb_w, fb_h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows run bottom to top.
    const size_t row = static_cast<size_t>(fb_w) * 4;
    for (int y = 0; y < fb_h / 2; ++y) {
      std::swap_ranges(image.rgba.begin() + y * row, image.rgba.begin() + (y + 1) * row,
                       image.rgba.begin() + (fb_h - 1 - y) * row);
    }
    screenshot_ = std::move(image);
  }
  const bool first_shown = is_main && !first_frame_shown_;
  glfwSwapBuffers(window);
  if (fb_w != slot->swapped_width || fb_h != slot->swapped_height) slot->whole_swaps_at_size = 0;
  slot->swapped_width = fb_w;
  slot->swapped_height = fb_h;
  if (++slot->whole_swaps_at_size < 2) repaint_->request_now();  // the second whole frame
  if (first_shown) {
    first_frame_shown_ = true;
    note_start_step("first frame shown");
  }
}

void GuiHost::run(const std::function<void()>& frame) {
  const double started = now_s();
  while (!glfwWindowShouldClose(main_window_)) {
    x11::end_process_if_display_lost();  // met on another thread
    double now = now_s();
    tell_first_frame_shown(now - started > kLongestFirstFrameWaitS);
    if (now - last_input_ < kFramesAfterInputS) repaint_->request_after(kInputFrameIntervalS, now);
    // Waits are bounded so a stop signal is seen within half a second.
    const double wait = std::min(repaint_->wait_time(now), kStopCheckS);
    if (wait > 0) {
      glfwWaitEventsTimeout(wait);
    } else {
      glfwPollEvents();
    }
    if (stop_signal_received() && !stop_told_) {
      stop_told_ = true;
      if (!on_stop_) {
        request_close();
        break;
      }
      on_stop_();
      repaint_->request_now();
    }
    if (glfwWindowShouldClose(main_window_) && !close_requested_ && may_close_ && !may_close_()) {
      glfwSetWindowShouldClose(main_window_, GLFW_FALSE);
      repaint_->request_now();  // the question is shown at once
    }
    now = now_s();
    // Woken with nothing to show: the stop-signal check, a watched value that did not change,
    // or a window-system event nobody asked a frame for.
    if (!repaint_->frame_due(now) && !input_waiting() && !glfwWindowShouldClose(main_window_) &&
        !main_slot_->close_requested) {
      continue;
    }
    repaint_->frame_started(now);
    if (input_waiting()) repaint_->request_after(kInputFrameIntervalS, now);
    if (main_slot_->close_requested) {
      main_slot_->close_requested = false;
    }

    glfwMakeContextCurrent(main_window_);
    ImGui::SetCurrentContext(main_context_);
    // Before the first frame the backend makes the texture of whatever atlas is in place.
    if (fonts_refresh_ && fonts_refresh_(now - last_input_ > kQuietForFontsS) && device_objects_made_) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    const bool first_frame = !device_objects_made_;
    ImGui_ImplOpenGL3_NewFrame();
    if (first_frame) note_start_step("interface shaders and font texture made");
    device_objects_made_ = true;
    ImGui_ImplGlfw_NewFrame();
    main_slot_->input.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
    ImGui::NewFrame();
    main_slot_->input.after_new_frame(ImGui::GetIO());
    frame();
    glfwMakeContextCurrent(main_window_);
    ImGui::SetCurrentContext(main_context_);
    if (discard_frame_) {
      discard_frame_ = false;
      ImGui::EndFrame();
      repaint_->request_now();
    } else if (glfwGetWindowAttrib(main_window_, GLFW_ICONIFIED)) {
      ImGui::EndFrame();  // nothing to show; the output windows were already drawn
    } else {
      render_current(main_window_, true);
    }
    tell_first_frame_shown(false);
  }
}

void GuiHost::tell_first_frame_shown(bool waited_long_enough) {
  if (first_frame_shown_callback_ && (first_frame_shown_ || waited_long_enough)) {
    std::exchange(first_frame_shown_callback_, nullptr)();
  }
}

ExtraWindow* GuiHost::open_window(const ExtraWindowSpec& spec) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "vesperine");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "vesperine");
  glfwWindowHint(GLFW_DECORATED, spec.decorated ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, spec.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FLOATING, spec.floating ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  // A full-screen output must stay up when the operator clicks the main window.
  glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);

  GLFWmonitor* monitor = nullptr;
  int width = std::max(1, spec.width), height = std::max(1, spec.height);
  int count = 0;
  GLFWmonitor** all = glfwGetMonitors(&count);
  if (spec.fullscreen_monitor >= 0 && spec.fullscreen_monitor < count) {
    monitor = all[spec.fullscreen_monitor];
    if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
      width = mode->width;
      height = mode->height;
      glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate > 0 ? mode->refreshRate : GLFW_DONT_CARE);
    }
  }
  GLFWwindow* window = glfwCreateWindow(width, height, spec.title.c_str(), monitor, main_window_);
  if (!window) return nullptr;
  set_icon(window);
  if (!monitor && spec.position) {
    glfwSetWindowPos(window, static_cast<int>(spec.position->x), static_cast<int>(spec.position->y));
  }
  glfwShowWindow(window);

  auto extra = std::make_unique<ExtraWindow>();
  extra->window = window;
  extra->slot_.host = this;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  extra->slot_.context = ImGui::CreateContext();  // with its own font atlas
  ImGui::SetCurrentContext(extra->slot_.context);
  ImGui::GetIO().IniFilename = nullptr;
  if (context_setup_) context_setup_(false);
  glfwSetWindowUserPointer(window, extra->slot());
  glfwMakeContextCurrent(window);
  glfwSwapInterval(spec.vsync ? 1 : 0);
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  ImGui_ImplOpenGL3_Init("#version 150");
  install_callbacks(window);
  glfwSetWindowCloseCallback(window, HostCallbacks::close);
  glfwMakeContextCurrent(main_window_);
  ImGui::SetCurrentContext(previous);
  windows_.push_back(std::move(extra));
  return windows_.back().get();
}

void GuiHost::close_window(ExtraWindow* extra) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w.get() == extra; });
  if (it == windows_.end()) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  glfwMakeContextCurrent(extra->window);
  ImGui::SetCurrentContext(extra->slot_.context);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  if (context_teardown_) context_teardown_();
  ImGui::DestroyContext(extra->slot_.context);
  glfwDestroyWindow(extra->window);
  glfwMakeContextCurrent(main_window_);
  ImGui::SetCurrentContext(previous == extra->slot_.context ? main_context_ : previous);
  windows_.erase(it);
}

void GuiHost::draw_window(ExtraWindow* extra, const std::function<void()>& body) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  glfwMakeContextCurrent(extra->window);
  ImGui::SetCurrentContext(extra->slot_.context);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  extra->slot_.input.feed_frame(ImGui::GetIO(), text_field_has_keyboard());
  ImGui::NewFrame();
  extra->slot_.input.after_new_frame(ImGui::GetIO());
  body();
  render_current(extra->window, false);
  glfwMakeContextCurrent(main_window_);
  ImGui::SetCurrentContext(previous);
}

double GuiHost::press_time(GLFWwindow* window, int button) {
  const double received = now_s();
  if (const std::optional<double> stamped = toolkit_press_time(window, button)) {
    press_clock_offset_ = *stamped - received;
    return *stamped;
  }
  // Not stamped (not X11, or lost): when it reached us, on the window system's clock as far as
  // it is known, so that it still compares with the stamped ones.
  return received + press_clock_offset_;
}

bool GuiHost::input_waiting() const {
  if (!main_slot_->input.empty()) return true;
  return std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return !w->slot_.input.empty(); });
}

bool GuiHost::take_close_request(ExtraWindow* extra) {
  const bool requested = extra->slot_.close_requested;
  extra->slot_.close_requested = false;
  return requested;
}

std::optional<ScreenImage> GuiHost::take_screenshot() {
  auto image = std::move(screenshot_);
  screenshot_.reset();
  return image;
}

std::vector<std::string> GuiHost::take_dropped_paths() { return std::exchange(dropped_, {}); }

std::vector<MonitorInfo> GuiHost::monitors() const {
  std::vector<MonitorInfo> list;
  int count = 0;
  GLFWmonitor** all = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    MonitorInfo info;
    const char* name = glfwGetMonitorName(all[i]);
    info.name = utf8_lossy(name ? name : "");
    glfwGetMonitorPos(all[i], &info.x, &info.y);
    if (const GLFWvidmode* mode = glfwGetVideoMode(all[i])) {
      info.width = mode->width;
      info.height = mode->height;
    }
    list.push_back(std::move(info));
  }
  return list;
}

MonitorInfo GuiHost::main_window_rect() const {
  MonitorInfo rect;
  rect.name = "main";
  glfwGetWindowPos(main_window_, &rect.x, &rect.y);
  glfwGetWindowSize(main_window_, &rect.width, &rect.height);
  return rect;
}

}  // namespace vesperine
