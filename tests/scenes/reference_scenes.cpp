/*
 * Builds fixed live states for the renderer and generates the pixels they refer to. Each scene
 * starts from sized(), directly or through another scene, then fills in slides, backgrounds or
 * overlays with constant times such as kSceneTime - 5.0, so the state never depends on a clock. A
 * state holds only names like "pattern:2560:1600"; PatternSources turns such a name into a picture
 * with pattern() when it is looked up, and keeps it for the next lookup.
 */
#include "scenes/reference_scenes.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace vesperine::scenes {

namespace {

// Soft diagonal colour bands with a light grid, so that scaling and placement show.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height) {
  // Widening to size_t before the multiplication lets the byte count pass 32 bits on a 64-bit
  // system; the pixel offset below does the same.
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels.data() + (size_t{y} * width + x) * 4;
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      // The formulas stay within a byte, so the casts only drop the fraction: red runs from 60 to
      // just under 180, green is 130 plus or minus 40, blue falls from 160 to just above 60.
      p[0] = static_cast<uint8_t>(60 + 120 * u);
      p[1] = static_cast<uint8_t>(90 + 80 * std::sin(6.0 * (u + v)) * 0.5 + 40);
      p[2] = static_cast<uint8_t>(160 - 100 * v);
      // Integer division makes a checkerboard of 40-pixel squares, the even ones 15 percent
      // darker. Pixel (0, 0) goes from 60, 130, 160 to 51, 110, 136, while (40, 0) keeps its full
      // colour.
      if ((x / 40 + y / 40) % 2 == 0) {
        p[0] = static_cast<uint8_t>(p[0] * 0.85);
        p[1] = static_cast<uint8_t>(p[1] * 0.85);
        p[2] = static_cast<uint8_t>(p[2] * 0.85);
      }
      p[3] = 255;
    }
  }
  return pixels;
}

Slide make_slide(SlideKind kind, std::string text, std::string caption = {}) {
  Slide slide;
  slide.kind = kind;
  slide.text = std::move(text);
  slide.caption = std::move(caption);
  return slide;
}

LiveState sized(uint32_t width, uint32_t height, bool mirror) {
  LiveState live;
  live.canvas = {width, height};
  live.mirror = mirror;
  return live;
}

// Each output gets its own copy, so a scene can still change one output without touching the
// other.
void on_both(LiveState& live, const Slide& slide) {
  for (OutputLive& out : live.outputs) out.slide = slide;
}

}  // namespace

CaptureFramePtr PatternSources::latest_frame(std::string_view key) {
  // A new key starts as a null entry and is filled below. After a change of frame_width or
  // frame_height, each key gets its new frame only when it is next asked for.
  auto& frame = frames_[std::string(key)];
  if (!frame || frame->width != frame_width || frame->height != frame_height) {
    frame = make_capture_frame(pattern(frame_width, frame_height), frame_width, frame_height);
  }
  return frame;
}

PictureLookup PatternSources::get_picture(const std::string& path) {
  unsigned w = 0;
  unsigned h = 0;
  // Both numbers must parse, but text after the height is ignored. The 8192 limit caps a picture
  // at 8192 * 8192 * 4 bytes, 256 MiB. Checking before the map is touched means a refused name
  // leaves no entry behind.
  if (std::sscanf(path.c_str(), "pattern:%u:%u", &w, &h) != 2 || w == 0 || h == 0 || w > 8192 ||
      h > 8192) {
    return {true, nullptr};
  }
  // The whole path is the cache key, so repeated lookups of one name share a single picture.
  auto& picture = pictures_[path];
  if (!picture) {
    auto made = std::make_shared<Picture>();
    made->width = w;
    made->height = h;
    made->pixels = pattern(w, h);
    picture = std::move(made);
  }
  return {true, picture};
}

LiveState welcome(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  on_both(live, make_slide(SlideKind::Title,
                           "Welcome to Grace Community Church\nWe're glad you're here"));
  return live;
}

LiveState lyrics(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  on_both(live, make_slide(SlideKind::Lyrics,
                           "Amazing grace, how sweet the sound\nThat saved a wretch like me\n"
                           "I once was lost, but now am found\nWas blind, but now I see",
                           "Amazing Grace · John Newton"));
  for (OutputLive& out : live.outputs) {
    out.look.shadow = true;
    out.look.outline = true;
  }
  live.lower_third.show = Showable{true, kLongAgo};
  live.lower_third.place = Where::both();
  // The ticker's time is 997.0, three seconds before the scene is drawn, unlike the overlays that
  // carry kLongAgo.
  live.ticker.show = Showable{true, kSceneTime - 3.0};
  live.ticker.place = Where::both();
  live.logo.show = Showable{true, kLongAgo};
  live.logo.place = Where::both();
  live.is_live = true;
  return live;
}

LiveState scripture(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  on_both(live, make_slide(SlideKind::Scripture,
                           "For God so loved the world, that he gave his only born Son, that "
                           "whoever believes in him should not perish, but have eternal life.",
                           "John 3:16 WEB"));
  for (OutputLive& out : live.outputs) {
    out.background = Background::image("pattern:2560:1600");
    // The picture is five seconds old at kSceneTime, so the slow zoom is drawn at a fixed point of
    // its course.
    out.bg_t0 = kSceneTime - 5.0;
    out.look.layout = SlideLayout::Cover;
    out.look.slow_zoom = true;
  }
  return live;
}

LiveState slide_fade(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  for (OutputLive& out : live.outputs) {
    out.background = Background::image("pattern:2560:1600");
    out.look.layout = SlideLayout::Full;
    out.look.slow_zoom = false;
    out.prev_slide = make_slide(SlideKind::Lyrics,
                                "Be thou my vision, O Lord of my heart\n"
                                "Naught be all else to me, save that thou art");
    out.slide = make_slide(SlideKind::Lyrics,
                           "Thou my best thought, by day or by night\n"
                           "Waking or sleeping, thy presence my light");
    out.transition = Transition::Fade;
    // The new slide is 0.05 s old at kSceneTime and 0.55 s old at kSceneTime + 0.5. Moving this
    // time shifts which part of the fade is drawn.
    out.slide_t0 = kSceneTime - 0.05;
  }
  return live;
}

LiveState background_fade(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  for (OutputLive& out : live.outputs) {
    // The two pictures differ in shape as well as size, 16:10 against 4:3, so the fade mixes two
    // different fits to the canvas.
    out.prev_background = Background::image("pattern:2560:1600");
    out.background = Background::image("pattern:1600:1200");
    out.look.layout = SlideLayout::Full;
    out.look.slow_zoom = false;
    // Clears whatever slide a fresh state may hold, leaving only the backgrounds to fade.
    out.slide.reset();
    out.transition = Transition::Fade;
    out.bg_t0 = kSceneTime - 0.05;
  }
  return live;
}

LiveState zoomed_fade(uint32_t width, uint32_t height, bool mirror) {
  // Reusing the plain fade keeps the two scenes identical except for slow_zoom, which has to be
  // set afterwards because background_fade() turns it off.
  LiveState live = background_fade(width, height, mirror);
  for (OutputLive& out : live.outputs) out.look.slow_zoom = true;
  return live;
}

LiveState slow_zoom_full(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  for (OutputLive& out : live.outputs) {
    out.background = Background::image("pattern:2560:1600");
    out.bg_t0 = kSceneTime - 5.0;
    out.look.layout = SlideLayout::Full;
    out.look.slow_zoom = true;
    out.slide.reset();
  }
  return live;
}

LiveState break_with_ads(uint32_t width, uint32_t height, bool mirror) {
  LiveState live = sized(width, height, mirror);
  live.brk.ads = {
      AdItem::text("Youth night this Friday", "7 pm in the main hall. Bring a friend!",
                   {60, 90, 160}),
      AdItem::image("pattern:1600:1200"),
      AdItem::text("Give online", "Support the ministry from anywhere, any time.", {120, 70, 110})};
  live.brk.show = Showable{true, kSceneTime - 3.0};
  // At kSceneTime 65.2 s remain. The fraction keeps the countdown off a whole-second boundary, so
  // a draw slightly later still falls in the same second.
  live.brk.ends_at = kSceneTime + 65.2;
  return live;
}

LiveState break_slate(uint32_t width, uint32_t height) {
  LiveState live = sized(width, height, true);
  // Drops any ads a fresh state may hold; with ads left in, this would be the same kind of scene
  // as break_with_ads().
  live.brk.ads.clear();
  live.brk.show = Showable{true, kSceneTime - 3.0};
  live.brk.ends_at = kSceneTime + 299.5;
  return live;
}

LiveState side_panel(uint32_t width, uint32_t height) {
  // Mirroring is fixed off here, and the two outputs then get different layouts and sources.
  LiveState live = sized(width, height, false);
  on_both(live, make_slide(SlideKind::Lyrics, "Be thou my vision\nO Lord of my heart"));
  live.outputs[0].look.layout = SlideLayout::SideRight;
  // PatternSources::latest_frame() accepts any key, so neither this camera nor the one below has
  // to exist.
  live.outputs[0].background = Background::camera("0|Camera");
  live.outputs[1].look.layout = SlideLayout::Full;
  live.outputs[1].pip = Background::camera("1|Camera two");
  live.outputs[1].pip_layout = PipLayout::Corner;
  live.outputs[1].pip_corner = 3;
  live.caption.lines = {"Welcome everyone", "Please stand for the opening hymn"};
  live.caption.show = Showable{true, kSceneTime - 2.0};
  live.caption.last_t = kSceneTime - 1.0;
  live.title.show = Showable{true, kLongAgo};
  live.title.centered = false;
  live.title.place = Where::both();
  return live;
}

}  // namespace vesperine::scenes
