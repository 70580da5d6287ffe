// The changes that engine operations make to a live state, as pure functions of the state and
// the time of the change. Engine operations (engine.h) wrap each in the live lock; tests call
// them directly.
//
// Every float these functions store is finite: a non-finite value offered by a caller is
// replaced by the value already stored (or the field's default), so the settings file written
// from the live state always reads back.
#pragma once

#include <optional>

#include "engine/click_target.h"
#include "engine/graphics_edit.h"
#include "model/live_state.h"

namespace vesperine {

// At most this many caption lines are kept; the oldest goes first.
inline constexpr size_t kMaxCaptionLines = 20;

// Primitives on one output. Each does nothing when the new value equals the current one.
void set_background(OutputLive& out, const Background& bg, Transition transition, double now);
void set_slide(OutputLive& out, const std::optional<Slide>& slide, Transition transition,
               double now);
void set_pip(OutputLive& out, const std::optional<Background>& pip, PipLayout layout, double now);

// A primitive on the outputs the target chooses, then version + 1 (also when nothing changed).
void show_slide_on(LiveState& live, ClickTarget target, const std::optional<Slide>& slide,
                   Transition transition, double now);
void set_background_on(LiveState& live, ClickTarget target, const Background& bg,
                       Transition transition, double now);
void set_pip_on(LiveState& live, ClickTarget target, const std::optional<Background>& pip,
                PipLayout layout, double now);
// Turning same-picture mode on brings output 1 in line with output 0 (not its look or its
// corner-picture box); turning it off changes only the flag. Version + 1.
void set_mirror(LiveState& live, bool on, double now);

// The direct changes behind the engine operations. None of these touch the version.
void set_pip_box(LiveState& live, ClickTarget target, float size, uint8_t corner);
void set_layout(LiveState& live, SlideLayout layout, ClickTarget target);
void set_look(LiveState& live, int output, const Look& look);
void toggle_black(LiveState& live, OutputSel sel, ClickTarget target, double now);
void toggle_clean(LiveState& live, OutputSel sel, ClickTarget target, double now);
void remove_pip_source(LiveState& live, const Background& bg, ClickTarget target, double now);
void update_break(LiveState& live, const BreakScene& scene);
void show_break(LiveState& live, float minutes, double now);
void hide_break(LiveState& live, double now);
void apply_graphics_edit(LiveState& live, const GraphicsEdit& edit, double now);
void show_graphics_now(LiveState& live);
void set_cam_adjust(LiveState& live, const std::string& key, const CamAdjust& adjust);

// Version + 1 with unsigned wrap-around (a file may hold any value; only change matters).
inline void bump_version(LiveState& live) { live.version += 1; }

}  // namespace vesperine
