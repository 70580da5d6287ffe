// The engine operations: each is one change of the live state under its lock, stamped with the
// clock, and the version grows (by the amount of the underlying live-state functions plus one).
#include <utility>

#include "engine/engine.h"
#include "engine/live_ops.h"

namespace vesperine {

// Runs one change of live_ as a single step. The callable gets the state and the time of the call,
// and it runs with live_mutex_ held, so it should stay short and leave slow work outside.
template <class Change>
void Engine::change_live(Change&& change, uint64_t extra_versions) {
  // Read before the lock is taken, so time spent waiting for another operation does not move the
  // stamp.
  const double now = clock_();
  std::lock_guard lock(live_mutex_);
  change(live_, now);
  // Added on top of whatever the callable bumped itself, and under the same lock, so a reader
  // holding the lock sees the new state and the new version together.
  live_.version += extra_versions;
}

namespace {

// Any number other than 1 means output 0, so an index such as -1 or 7 still lands inside the
// array.
OutputLive& output_at(LiveState& live, int output) { return live.outputs[output == 1 ? 1 : 0]; }

}  // namespace

void Engine::show_slide(const std::optional<Slide>& slide, ClickTarget target,
                        Transition transition) {
  // Capturing by reference is fine here and below, because change_live calls the lambda before it
  // returns and does not keep it.
  change_live(
      [&](LiveState& live, double now) { show_slide_on(live, target, slide, transition, now); });
}

void Engine::show_slide_on_both(const Slide& slide) {
  change_live([&](LiveState& live, double now) {
    show_slide_on(live, ClickTarget::Both, slide, Transition::Cut, now);
  });
}

void Engine::clear_output_slide(int output, Transition transition) {
  change_live([&](LiveState& live, double now) {
    // With mirror on, the output number is ignored and both outputs are cleared, which keeps their
    // slides equal. This path also goes through bump_version, which the single-output path does
    // not.
    if (live.mirror) {
      show_slide_on(live, ClickTarget::Both, std::nullopt, transition, now);
    } else {
      vesperine::set_slide(output_at(live, output), std::nullopt, transition, now);
    }
  });
}

void Engine::set_background(const Background& bg, ClickTarget target, Transition transition) {
  change_live(
      [&](LiveState& live, double now) { set_background_on(live, target, bg, transition, now); });
}

void Engine::set_output_background(int output, Rgb c0, Rgb c1, Transition transition) {
  change_live([&](LiveState& live, double now) {
    // If an equal gradient is already showing, the setter returns early and the running transition
    // is not restarted, though the version still grows.
    const Background bg = Background::gradient(c0, c1);
    if (live.mirror) {
      set_background_on(live, ClickTarget::Both, bg, transition, now);
    } else {
      // The namespace must be spelled out: inside a member function the plain name would find
      // Engine::set_background and hide the free function.
      vesperine::set_background(output_at(live, output), bg, transition, now);
    }
  });
}

void Engine::clear_output_background(int output, Transition transition) {
  change_live([&](LiveState& live, double now) {
    // An output's background is not optional, so clearing it means putting the default one in its
    // place, with a transition like any other change.
    const Background bg = default_background();
    if (live.mirror) {
      set_background_on(live, ClickTarget::Both, bg, transition, now);
    } else {
      vesperine::set_background(output_at(live, output), bg, transition, now);
    }
  });
}

// Without a picture the layout argument has no effect: the setter stores PipLayout::Off whenever
// pip is empty.
void Engine::set_pip(const std::optional<Background>& pip, PipLayout layout, ClickTarget target) {
  change_live([&](LiveState& live, double now) { set_pip_on(live, target, pip, layout, now); });
}

// Clears the corner picture only on those chosen outputs that show exactly this background; a
// chosen output with another picture keeps it.
void Engine::remove_pip_source(const Background& bg, ClickTarget target) {
  change_live(
      [&](LiveState& live, double now) { vesperine::remove_pip_source(live, bg, target, now); });
}

void Engine::clear_output_pip(bool both_outputs, int output) {
  change_live([&](LiveState& live, double now) {
    if (both_outputs) {
      // Both outputs also outside same-picture mode: go round the selection rule.
      for (OutputLive& out : live.outputs) {
        vesperine::set_pip(out, std::nullopt, PipLayout::Off, now);
      }
      // The loop uses the per-output setter, which leaves the version alone, so the bump that
      // set_pip_on would make is made here.
      bump_version(live);
    } else {
      vesperine::set_pip(output_at(live, output), std::nullopt, PipLayout::Off, now);
    }
  });
}

void Engine::set_pip_box(ClickTarget target, float size, uint8_t corner) {
  change_live([&](LiveState& live, double) { vesperine::set_pip_box(live, target, size, corner); });
}

void Engine::set_layout(SlideLayout layout, ClickTarget target) {
  change_live([&](LiveState& live, double) { vesperine::set_layout(live, layout, target); });
}

// Addressed by output number even with mirror on: set_mirror does not copy looks, so the two
// outputs can show the same slide in different looks.
void Engine::set_look(int output, const Look& look) {
  change_live([&](LiveState& live, double) { vesperine::set_look(live, output, look); });
}

void Engine::toggle_black(OutputSel sel, ClickTarget target) {
  change_live(
      [&](LiveState& live, double now) { vesperine::toggle_black(live, sel, target, now); });
}

void Engine::toggle_clean(OutputSel sel, ClickTarget target) {
  // The underlying toggle does not touch the version, so the 2 passed here is the whole growth for
  // this operation.
  change_live([&](LiveState& live, double now) { vesperine::toggle_clean(live, sel, target, now); },
              2);
}

void Engine::mirror_on() {
  change_live([&](LiveState& live, double now) { set_mirror(live, true, now); });
}

void Engine::mirror_off() {
  change_live([&](LiveState& live, double now) { set_mirror(live, false, now); });
}

void Engine::add_break_picture(const std::string& path) {
  // Appends to the list in the live state. A later update_break replaces that whole list, so its
  // scene has to include this item for it to stay.
  change_live([&](LiveState& live, double) { live.brk.ads.push_back(AdItem::image(path)); });
}

void Engine::add_break_video(const std::string& path) {
  change_live([&](LiveState& live, double) { live.brk.ads.push_back(AdItem::video(path)); });
}

void Engine::update_break(const BreakScene& scene) {
  change_live([&](LiveState& live, double) { vesperine::update_break(live, scene); });
}

void Engine::show_break(float minutes) {
  change_live([&](LiveState& live, double now) { vesperine::show_break(live, minutes, now); });
}

void Engine::hide_break() {
  change_live([&](LiveState& live, double now) { vesperine::hide_break(live, now); });
}

// Settings, toggles and a new caption line of one edit are applied under one lock, so no reader
// that takes the lock sees half of them.
void Engine::apply_graphics_edit(const GraphicsEdit& edit) {
  change_live(
      [&](LiveState& live, double now) { vesperine::apply_graphics_edit(live, edit, now); });
}

void Engine::show_graphics_now() {
  change_live([&](LiveState& live, double) { vesperine::show_graphics_now(live); });
}

void Engine::set_logo_image(const std::string& path) {
  // Image and text are set independently of each other, but a later apply_graphics_edit replaces
  // both with the panel's values.
  change_live([&](LiveState& live, double) { live.logo.image = path; });
}

void Engine::set_logo_text(const std::string& text) {
  change_live([&](LiveState& live, double) { live.logo.text = text; });
}

void Engine::set_cam_adjust(const std::string& key, const CamAdjust& adjust) {
  change_live([&](LiveState& live, double) { vesperine::set_cam_adjust(live, key, adjust); });
}

void Engine::set_canvas_size(uint32_t width, uint32_t height) {
  change_live([&](LiveState& live, double) { live.canvas = {width, height}; });
}

void Engine::live_on() {
  change_live([&](LiveState& live, double) { live.is_live = true; });
}

void Engine::live_off() {
  change_live([&](LiveState& live, double) { live.is_live = false; });
}

}  // namespace vesperine
