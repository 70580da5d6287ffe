/*
 * Changes the live state of the two outputs, the break and the on-air graphics. Operations with a
 * target turn it into a pair of flags with chosen_outputs, and for_chosen applies a setter to each
 * flagged output. The setters for slides and backgrounds keep the previous picture and stamp a
 * start time, which a transition needs. Nothing here locks or reads a clock: the caller serialises
 * the calls and passes the time. Only some operations bump the version themselves.
 */
#include "engine/live_ops.h"

#include <cmath>

namespace vesperine {

namespace {

// A caller's float, or the stored one when the caller's is NaN or infinite.
float finite_or(float offered, float stored) { return std::isfinite(offered) ? offered : stored; }

template <class F>
void for_chosen(LiveState& live, OutputChoice choice, F&& change) {
  for (size_t i = 0; i < 2; ++i) {
    if (choice[i]) change(live.outputs[i]);
  }
}

}  // namespace

// Index 0 is the screen and index 1 the stream. Mirror overrides the target, so a change aimed at
// one output reaches both.
OutputChoice chosen_outputs(const LiveState& live, ClickTarget target) {
  if (live.mirror) return {true, true};
  switch (target) {
    case ClickTarget::ScreenOnly:
      return {true, false};
    case ClickTarget::StreamOnly:
      return {false, true};
    case ClickTarget::Both:
      break;
  }
  return {true, true};
}

// An explicit selection wins over the click target: Stream with ScreenOnly gives {false, true}
// when mirror is off. The target counts only for NotGiven.
OutputChoice chosen_outputs(const LiveState& live, OutputSel sel, ClickTarget target) {
  if (live.mirror) return {true, true};
  switch (sel) {
    case OutputSel::Screen:
      return {true, false};
    case OutputSel::Stream:
      return {false, true};
    case OutputSel::NotGiven:
      break;
  }
  return chosen_outputs(live, target);
}

void set_background(OutputLive& out, const Background& bg, Transition transition, double now) {
  // Showing the same background again changes nothing, so a repeated click neither restarts the
  // transition nor replaces the previous picture.
  if (out.background == bg) return;
  out.prev_background = std::move(out.background);
  out.background = bg;
  out.bg_t0 = now;
  // Slides and backgrounds share this one field, so the later change decides it: a Fade background
  // followed by a Cut slide leaves Cut.
  out.transition = transition;
}

void set_slide(OutputLive& out, const std::optional<Slide>& slide, Transition transition,
               double now) {
  if (out.slide == slide) return;  // both none, or equal slides
  out.prev_slide = std::move(out.slide);
  out.slide = slide;
  out.slide_t0 = now;
  out.transition = transition;
}

void set_pip(OutputLive& out, const std::optional<Background>& pip, PipLayout layout, double now) {
  // Catches an empty picture sent with a layout other than Off. The comparison below would see a
  // difference and restart pip_t0 although nothing is shown.
  if (!out.pip && !pip && out.pip_layout == PipLayout::Off) return;
  if (out.pip == pip && out.pip_layout == layout) return;
  out.pip = pip;
  // Keeps the rule that an output without a corner picture has layout Off.
  out.pip_layout = pip ? layout : PipLayout::Off;
  out.pip_t0 = now;
}

void show_slide_on(LiveState& live, ClickTarget target, const std::optional<Slide>& slide,
                   Transition transition, double now) {
  for_chosen(live, chosen_outputs(live, target),
             [&](OutputLive& out) { set_slide(out, slide, transition, now); });
  bump_version(live);
}

void set_background_on(LiveState& live, ClickTarget target, const Background& bg,
                       Transition transition, double now) {
  for_chosen(live, chosen_outputs(live, target),
             [&](OutputLive& out) { set_background(out, bg, transition, now); });
  bump_version(live);
}

void set_pip_on(LiveState& live, ClickTarget target, const std::optional<Background>& pip,
                PipLayout layout, double now) {
  for_chosen(live, chosen_outputs(live, target),
             [&](OutputLive& out) { set_pip(out, pip, layout, now); });
  bump_version(live);
}

// Turning mirror on copies the screen's content to the stream, restarting the times only of parts
// that differ. Look, corner picture size and corner stay the stream's own. Turning it off leaves
// both outputs as they are.
void set_mirror(LiveState& live, bool on, double now) {
  live.mirror = on;
  if (on) {
    const OutputLive& screen = live.outputs[0];
    OutputLive& stream = live.outputs[1];
    set_background(stream, screen.background, Transition::Fade, now);
    set_slide(stream, screen.slide, Transition::Fade, now);
    if (stream.black != screen.black) {
      stream.black = screen.black;
      stream.black_t0 = now;
    }
    set_pip(stream, screen.pip, screen.pip_layout, now);
    if (stream.clean != screen.clean) {
      stream.clean = screen.clean;
      stream.clean_t0 = now;
    }
  }
  bump_version(live);
}

void set_pip_box(LiveState& live, ClickTarget target, float size, uint8_t corner) {
  for_chosen(live, chosen_outputs(live, target), [&](OutputLive& out) {
    out.pip_size = finite_or(size, out.pip_size);
    out.pip_corner = corner;
  });
}

void set_layout(LiveState& live, SlideLayout layout, ClickTarget target) {
  for_chosen(live, chosen_outputs(live, target),
             [&](OutputLive& out) { out.look.layout = layout; });
}

void set_look(LiveState& live, int output, const Look& look) {
  OutputLive& out = live.outputs[output == 1 ? 1 : 0];
  Look stored = look;
  // Read from the old look before it is overwritten: an offered size of NaN with dim 0.4 keeps the
  // stored size and takes 0.4.
  stored.size = finite_or(look.size, out.look.size);
  stored.dim = finite_or(look.dim, out.look.dim);
  out.look = stored;
}

void toggle_black(LiveState& live, OutputSel sel, ClickTarget target, double now) {
  for_chosen(live, chosen_outputs(live, sel, target), [&](OutputLive& out) {
    // Each output flips its own value, so with both chosen, one black and one not, they swap
    // rather than become equal.
    out.black = !out.black;
    out.black_t0 = now;
  });
}

void toggle_clean(LiveState& live, OutputSel sel, ClickTarget target, double now) {
  for_chosen(live, chosen_outputs(live, sel, target), [&](OutputLive& out) {
    out.clean = !out.clean;
    out.clean_t0 = now;
  });
}

void remove_pip_source(LiveState& live, const Background& bg, ClickTarget target, double now) {
  for_chosen(live, chosen_outputs(live, target), [&](OutputLive& out) {
    // An output without a corner picture never matches, since an empty optional is not equal to
    // any background.
    if (out.pip == bg) set_pip(out, std::nullopt, PipLayout::Off, now);
  });
}

// Takes the scene's content but leaves show and ends_at alone, so editing during a break neither
// hides it nor moves the running countdown.
void update_break(LiveState& live, const BreakScene& scene) {
  BreakScene& brk = live.brk;
  brk.message = scene.message;
  brk.sub = scene.sub;
  brk.countdown_min = finite_or(scene.countdown_min, brk.countdown_min);
  brk.ad_seconds = finite_or(scene.ad_seconds, brk.ad_seconds);
  brk.ads = scene.ads;
  brk.place = scene.place;
  brk.music = scene.music;
  brk.mute_mic = scene.mute_mic;
  brk.pause_recording = scene.pause_recording;
}

void show_break(LiveState& live, float minutes, double now) {
  BreakScene& brk = live.brk;
  // A break already showing keeps its start time and does not fade in again, but the countdown
  // below is set anew: 5 minutes at time 100 gives an end of 400.
  if (!brk.show.visible) {
    brk.show.visible = true;
    brk.show.t0 = now;
  }
  // Computed in double: minutes x 60 in float could overflow to infinity. A non-finite
  // length shows the break without a countdown.
  if (std::isfinite(minutes) && minutes > 0) {
    brk.ends_at = now + static_cast<double>(minutes) * 60.0;
  } else {
    brk.ends_at.reset();
  }
  // Captions are switched off when the break is shown, and hide_break does not switch them back
  // on.
  if (live.caption.show.visible) {
    live.caption.show.visible = false;
    live.caption.show.t0 = now;
  }
}

void hide_break(LiveState& live, double now) {
  if (live.brk.show.visible) {
    live.brk.show.visible = false;
    live.brk.show.t0 = now;
  }
}

namespace {

void flip(Showable& show, double now) {
  show.visible = !show.visible;
  show.t0 = now;
}

}  // namespace

// Replaces the graphics settings wholesale, then puts back what the panel does not own: visibility
// with its start times, the caption lines and the time of the last line. Toggles therefore flip
// the live visibility, not the copy sent in the edit.
void apply_graphics_edit(LiveState& live, const GraphicsEdit& edit, double now) {
  const Showable lower_third_show = live.lower_third.show;
  const Showable title_show = live.title.show;
  const Showable caption_show = live.caption.show;
  const Showable ticker_show = live.ticker.show;
  const Showable logo_show = live.logo.show;
  std::vector<std::string> lines = std::move(live.caption.lines);
  const double last_t = live.caption.last_t;
  // Saved before the assignments below, as the fallback if the edit brings a non-finite value.
  const float auto_clear = live.caption.auto_clear;
  const float speed = live.ticker.speed;

  live.lower_third = edit.lower_third;
  live.title = edit.title;
  live.caption = edit.caption;
  live.ticker = edit.ticker;
  live.logo = edit.logo;

  live.lower_third.show = lower_third_show;
  live.title.show = title_show;
  live.caption.show = caption_show;
  live.ticker.show = ticker_show;
  live.logo.show = logo_show;
  live.caption.lines = std::move(lines);
  live.caption.last_t = last_t;
  live.caption.auto_clear = finite_or(edit.caption.auto_clear, auto_clear);
  live.ticker.speed = finite_or(edit.ticker.speed, speed);

  if (edit.toggle_lower_third) flip(live.lower_third.show, now);
  if (edit.toggle_title) flip(live.title.show, now);
  if (edit.toggle_caption) flip(live.caption.show, now);
  if (edit.toggle_ticker) flip(live.ticker.show, now);
  if (edit.toggle_logo) flip(live.logo.show, now);

  // Runs after the toggles, so an edit that both switches captions off and adds a line ends with
  // captions visible.
  if (edit.new_line) {
    auto& caption_lines = live.caption.lines;
    caption_lines.push_back(*edit.new_line);
    if (caption_lines.size() > kMaxCaptionLines) {
      // Drops from the front, so the newest kMaxCaptionLines lines remain.
      caption_lines.erase(caption_lines.begin(),
                          caption_lines.end() - static_cast<std::ptrdiff_t>(kMaxCaptionLines));
    }
    live.caption.last_t = now;
    if (!live.caption.show.visible) {
      live.caption.show.visible = true;
      live.caption.show.t0 = now;
    }
  }
  // Comes last, so it also removes a line added by the same edit; the captions' visibility is not
  // changed.
  if (edit.clear_captions) live.caption.lines.clear();
}

void show_graphics_now(LiveState& live) {
  live.lower_third.show = Showable{true, kLongAgo};
  live.logo.show = Showable{true, kLongAgo};
}

void set_cam_adjust(LiveState& live, const std::string& key, const CamAdjust& adjust) {
  const auto found = live.cam_adjust.find(key);
  // A copy, with defaults for a key not seen before. For such a key, a NaN zoom with x 0.2 stores
  // the default zoom and 0.2.
  const CamAdjust stored = found != live.cam_adjust.end() ? found->second : CamAdjust{};
  live.cam_adjust[key] = CamAdjust{finite_or(adjust.zoom, stored.zoom),
                                   finite_or(adjust.x, stored.x), finite_or(adjust.y, stored.y)};
}

}  // namespace vesperine
