// Live state, outputs, looks, slides and backgrounds in the settings file.
#include <utility>

#include "model/codec.h"

namespace vesperine::codec {
namespace {

// Positions are the form numbers read_media_ref gets: 0 is Image, and its remaining branch takes
// Video.
constexpr std::array<std::string_view, 2> kMediaForms{"Image", "Video"};
constexpr std::array<std::string_view, 3> kVideoKeys{"path", "sound", "looping"};
constexpr std::array<std::string_view, 5> kSlideKeys{"kind", "text", "caption", "media", "label"};
// The position picks the case in read_background, while write_background spells the names out;
// both have to change together with this list.
constexpr std::array<std::string_view, 5> kBackgroundForms{"Color", "Gradient", "Image", "Video",
                                                           "Camera"};
constexpr std::array<std::string_view, 11> kLookKeys{
    "font", "color", "size",   "shadow",   "outline",  "boxed",
    "uppercase_lyrics", "layout", "dim", "vignette", "slow_zoom"};
// Positions double as bit numbers in read_output's mask of required keys. A key inserted in the
// middle would shift both the cases and the mask, so a new one belongs at the end, with pip_corner
// then given a case of its own.
constexpr std::array<std::string_view, 17> kOutputKeys{
    "background", "prev_background", "bg_t0",    "slide",      "prev_slide", "slide_t0",
    "transition", "look",            "black",    "black_t0",   "pip",        "pip_layout",
    "pip_t0",     "clean",           "clean_t0", "pip_size",   "pip_corner"};
constexpr std::array<std::string_view, 3> kCamKeys{"zoom", "x", "y"};
// read_live_state requires none of these, so there is no mask to keep in step, only the case
// numbers.
constexpr std::array<std::string_view, 12> kStateKeys{
    "outputs", "mirror", "lower_third", "title",   "caption", "ticker",
    "logo",    "brk",    "is_live",     "canvas",  "version", "cam_adjust"};
constexpr std::array<std::string_view, 2> kShowKeys{"visible", "t0"};
constexpr std::array<std::string_view, 2> kWhereKeys{"screen", "stream"};

// Reads a value that may be null. The null is tested first, because the readers passed in here
// begin with an object and would not accept it. T follows from the reader: read_slide gives an
// optional Slide.
template <class T>
std::optional<T> read_optional(JsonReader& r, T (*read)(JsonReader&)) {
  if (r.take_null()) return std::nullopt;
  return read(r);
}

// None is written as null instead of leaving out the key, and read_optional turns that back into
// an empty optional.
void write_optional_background(JsonWriter& w, const std::optional<Background>& b) {
  if (b) {
    write_background(w, *b);
  } else {
    w.null();
  }
}

void write_optional_slide(JsonWriter& w, const std::optional<Slide>& s) {
  if (s) {
    write_slide(w, *s);
  } else {
    w.null();
  }
}

// The place in the array is all that tells the two outputs apart, so writer and reader keep the
// order. One element fails after the loop, a third inside it.
std::array<OutputLive, 2> read_outputs(JsonReader& r) {
  std::array<OutputLive, 2> outputs;
  size_t n = 0;
  r.begin_array();
  bool first = true;
  while (r.next_element(first)) {
    // Tested before the store, since a third element would land past the end of the array.
    if (n == 2) r.fail("outputs needs exactly two elements");
    outputs[n++] = read_output(r);
  }
  if (n != 2) r.fail("outputs needs exactly two elements");
  return outputs;
}

std::array<uint32_t, 2> read_canvas(JsonReader& r) {
  std::array<uint32_t, 2> canvas{};
  size_t n = 0;
  r.begin_array();
  bool first = true;
  while (r.next_element(first)) {
    if (n == 2) r.fail("canvas needs exactly two numbers");
    // read_uint gets the largest 32-bit number as its limit, so the cast drops no bits.
    canvas[n++] = static_cast<uint32_t>(r.read_uint(kU32Max));
  }
  if (n != 2) r.fail("canvas needs exactly two numbers");
  return canvas;
}

// A repeated source key is allowed here: the later value wins.
std::map<std::string, CamAdjust> read_cam_adjust_map(JsonReader& r) {
  // The member names are source keys and not a fixed list, so read_record does not fit and no key
  // is skipped as unknown. An empty object gives an empty map.
  std::map<std::string, CamAdjust> map;
  r.begin_object();
  bool first = true;
  std::string key;
  while (r.next_member(first, key)) map[key] = read_cam_adjust(r);
  return map;
}

}  // namespace

// The graphics codecs use this for their show fields too, so a change of form here changes all
// those records.
void write_showable(JsonWriter& w, const Showable& s) {
  w.begin_object();
  w.key("visible");
  w.boolean(s.visible);
  w.key("t0");
  w.f64(s.t0);
  w.end_object();
}

Showable read_showable(JsonReader& r) {
  Showable s;
  const uint32_t seen = read_record(r, kShowKeys, [&](size_t i) {
    if (i == 0) {
      s.visible = r.read_bool();
    } else {
      s.t0 = r.read_f64();
    }
  });
  require_all<2>(r, seen);
  return s;
}

void write_where(JsonWriter& w, const Where& p) {
  w.begin_object();
  w.key("screen");
  w.boolean(p.screen);
  w.key("stream");
  w.boolean(p.stream);
  w.end_object();
}

Where read_where(JsonReader& r) {
  Where p;
  // Position 0 is screen and 1 is stream; a place with just one of them fails.
  const uint32_t seen = read_record(r, kWhereKeys, [&](size_t i) {
    (i == 0 ? p.screen : p.stream) = r.read_bool();
  });
  require_all<2>(r, seen);
  return p;
}

// A picture holds just its path, as in {"Image":"a.png"}. A video holds a record, as in
// {"Video":{"path":"a.mp4","sound":true,"looping":false}}.
void write_media_ref(JsonWriter& w, const MediaRef& m) {
  w.begin_object();
  if (const auto* image = m.get_if<MediaRef::Image>()) {
    w.key("Image");
    w.string(image->path);
  } else {
    const auto& video = std::get<MediaRef::Video>(m.value);
    w.key("Video");
    w.begin_object();
    w.key("path");
    w.string(video.path);
    w.key("sound");
    w.boolean(video.sound);
    w.key("looping");
    w.boolean(video.looping);
    w.end_object();
  }
  w.end_object();
}

MediaRef read_media_ref(JsonReader& r) {
  MediaRef m;
  read_tagged(r, kMediaForms, [&](size_t form) {
    if (form == 0) {
      m = MediaRef::image(r.read_string());
      // Leaves only the callback; read_tagged then still checks that no second member follows.
      return;
    }
    MediaRef::Video video;
    const uint32_t seen = read_record(r, kVideoKeys, [&](size_t i) {
      switch (i) {
        case 0: video.path = r.read_string(); break;
        case 1: video.sound = r.read_bool(); break;
        default: video.looping = r.read_bool(); break;
      }
    });
    require_all<3>(r, seen);
    m.value = std::move(video);
  });
  return m;
}

void write_slide(JsonWriter& w, const Slide& s) {
  w.begin_object();
  w.key("kind");
  write_enum(w, s.kind);
  w.key("text");
  w.string(s.text);
  w.key("caption");
  w.string(s.caption);
  w.key("media");
  if (s.media) {
    write_media_ref(w, *s.media);
  } else {
    w.null();
  }
  w.key("label");
  w.string(s.label);
  w.end_object();
}

Slide read_slide(JsonReader& r) {
  Slide s;
  const uint32_t seen = read_record(r, kSlideKeys, [&](size_t i) {
    switch (i) {
      case 0: s.kind = read_enum<SlideKind>(r); break;
      case 1: s.text = r.read_string(); break;
      case 2: s.caption = r.read_string(); break;
      // A null and a missing key differ: null clears media, while a missing key leaves what a new
      // Slide holds.
      case 3: s.media = read_optional(r, read_media_ref); break;
      default: s.label = r.read_string(); break;
    }
  });
  // The mask has bits 0, 1, 2 and 4; media is position 3.
  if ((seen & 0b10111) != 0b10111) r.fail("missing key");  // media may be missing
  return s;
}

// Writes an object with one member, chosen by the form the variant holds. A solid colour becomes
// {"Color":[28,32,58]}; the file forms and the camera hold a plain string.
void write_background(JsonWriter& w, const Background& b) {
  w.begin_object();
  std::visit(
      [&](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, Background::Color>) {
          w.key("Color");
          write_color(w, form.color);
        } else if constexpr (std::is_same_v<T, Background::Gradient>) {
          w.key("Gradient");
          w.begin_array();
          write_color(w, form.c0);
          write_color(w, form.c1);
          w.end_array();
        } else if constexpr (std::is_same_v<T, Background::Image>) {
          w.key("Image");
          w.string(form.path);
        } else if constexpr (std::is_same_v<T, Background::Video>) {
          w.key("Video");
          w.string(form.path);
        } else {
          // The last branch takes whatever the tests above let through, which with five forms is
          // Camera alone. A new form needs its own test before it.
          w.key("Camera");
          w.string(form.id);
        }
      },
      b.value);
  w.end_object();
}

Background read_background(JsonReader& r) {
  Background b;
  read_tagged(r, kBackgroundForms, [&](size_t form) {
    switch (form) {
      case 0: b = Background::color(read_color(r)); break;
      // The gradient is an array of two colour arrays, such as [[28,32,58],[92,52,74]]. n counts
      // the colours read: a third fails before it is stored, and one alone fails after the loop.
      case 1: {
        std::array<Rgb, 2> colors{};
        size_t n = 0;
        r.begin_array();
        bool first = true;
        while (r.next_element(first)) {
          if (n == 2) r.fail("gradient needs two colours");
          colors[n++] = read_color(r);
        }
        if (n != 2) r.fail("gradient needs two colours");
        b = Background::gradient(colors[0], colors[1]);
        break;
      }
      case 2: b = Background::image(r.read_string()); break;
      case 3: b = Background::video(r.read_string()); break;
      default: b = Background::camera(r.read_string()); break;
    }
  });
  return b;
}

void write_look(JsonWriter& w, const Look& l) {
  w.begin_object();
  w.key("font");
  write_enum(w, l.font);
  w.key("color");
  write_color(w, l.color);
  w.key("size");
  w.f32(l.size);
  w.key("shadow");
  w.boolean(l.shadow);
  w.key("outline");
  w.boolean(l.outline);
  w.key("boxed");
  w.boolean(l.boxed);
  w.key("uppercase_lyrics");
  w.boolean(l.uppercase_lyrics);
  w.key("layout");
  write_enum(w, l.layout);
  w.key("dim");
  w.f32(l.dim);
  w.key("vignette");
  w.boolean(l.vignette);
  w.key("slow_zoom");
  w.boolean(l.slow_zoom);
  w.end_object();
}

// All eleven keys are required, so a look that lacks just slow_zoom fails, and with it the output
// and the live state around it.
Look read_look(JsonReader& r) {
  Look l;
  const uint32_t seen = read_record(r, kLookKeys, [&](size_t i) {
    switch (i) {
      case 0: l.font = read_enum<SlideFont>(r); break;
      case 1: l.color = read_color(r); break;
      case 2: l.size = r.read_f32(); break;
      case 3: l.shadow = r.read_bool(); break;
      case 4: l.outline = r.read_bool(); break;
      case 5: l.boxed = r.read_bool(); break;
      case 6: l.uppercase_lyrics = r.read_bool(); break;
      case 7: l.layout = read_enum<SlideLayout>(r); break;
      case 8: l.dim = r.read_f32(); break;
      case 9: l.vignette = r.read_bool(); break;
      default: l.slow_zoom = r.read_bool(); break;
    }
  });
  require_all<11>(r, seen);
  return l;
}

// Writes all seventeen keys each time, with null for an absent background, slide or pip, so the
// gaps that read_output allows do not come from this writer.
void write_output(JsonWriter& w, const OutputLive& o) {
  w.begin_object();
  w.key("background");
  write_background(w, o.background);
  w.key("prev_background");
  write_optional_background(w, o.prev_background);
  w.key("bg_t0");
  w.f64(o.bg_t0);
  w.key("slide");
  write_optional_slide(w, o.slide);
  w.key("prev_slide");
  write_optional_slide(w, o.prev_slide);
  w.key("slide_t0");
  w.f64(o.slide_t0);
  w.key("transition");
  write_enum(w, o.transition);
  w.key("look");
  write_look(w, o.look);
  w.key("black");
  w.boolean(o.black);
  w.key("black_t0");
  w.f64(o.black_t0);
  w.key("pip");
  write_optional_background(w, o.pip);
  w.key("pip_layout");
  write_enum(w, o.pip_layout);
  w.key("pip_t0");
  w.f64(o.pip_t0);
  w.key("clean");
  w.boolean(o.clean);
  w.key("clean_t0");
  w.f64(o.clean_t0);
  w.key("pip_size");
  w.f32(o.pip_size);
  w.key("pip_corner");
  w.uint(o.pip_corner);
  w.end_object();
}

OutputLive read_output(JsonReader& r) {
  OutputLive o;
  // Defaults of the keys that may be missing; the loader resets the times anyway.
  o.pip_t0 = 0.0;
  o.clean_t0 = 0.0;
  const uint32_t seen = read_record(r, kOutputKeys, [&](size_t i) {
    switch (i) {
      case 0: o.background = read_background(r); break;
      case 1: o.prev_background = read_optional(r, read_background); break;
      case 2: o.bg_t0 = r.read_f64(); break;
      case 3: o.slide = read_optional(r, read_slide); break;
      case 4: o.prev_slide = read_optional(r, read_slide); break;
      case 5: o.slide_t0 = r.read_f64(); break;
      case 6: o.transition = read_enum<Transition>(r); break;
      case 7: o.look = read_look(r); break;
      case 8: o.black = r.read_bool(); break;
      case 9: o.black_t0 = r.read_f64(); break;
      case 10: o.pip = read_optional(r, read_background); break;
      case 11: o.pip_layout = read_enum<PipLayout>(r); break;
      case 12: o.pip_t0 = r.read_f64(); break;
      case 13: o.clean = r.read_bool(); break;
      case 14: o.clean_t0 = r.read_f64(); break;
      case 15: o.pip_size = r.read_f32(); break;
      // The limit of 255 keeps the cast to uint8_t exact.
      default: o.pip_corner = static_cast<uint8_t>(r.read_uint(kU8Max)); break;
    }
  });
  // background, bg_t0, slide_t0, transition, look, black, black_t0
  constexpr uint32_t required = (1u << 0) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7) |
                                (1u << 8) | (1u << 9);
  // The bits add up to 1 + 4 + 32 + 64 + 128 + 256 + 512 = 997. Without slide (bit 3) or pip (bit
  // 10) a record still passes, and the field keeps the value it had before reading; without look
  // (bit 7) it fails. An optional key that is present must still hold a valid value.
  if ((seen & required) != required) r.fail("missing key");
  return o;
}

void write_cam_adjust(JsonWriter& w, const CamAdjust& c) {
  w.begin_object();
  w.key("zoom");
  w.f32(c.zoom);
  w.key("x");
  w.f32(c.x);
  w.key("y");
  w.f32(c.y);
  w.end_object();
}

CamAdjust read_cam_adjust(JsonReader& r) {
  CamAdjust c;
  // Position 0 is zoom, 1 is x and 2 is y; none of them may be missing.
  const uint32_t seen = read_record(r, kCamKeys, [&](size_t i) {
    (i == 0 ? c.zoom : i == 1 ? c.x : c.y) = r.read_f32();
  });
  require_all<3>(r, seen);
  return c;
}

void write_live_state(JsonWriter& w, const LiveState& s) {
  w.begin_object();
  w.key("outputs");
  w.begin_array();
  // Both outputs are written even when they are equal, as read_outputs accepts no other count.
  write_output(w, s.outputs[0]);
  write_output(w, s.outputs[1]);
  w.end_array();
  w.key("mirror");
  w.boolean(s.mirror);
  w.key("lower_third");
  write_lower_third(w, s.lower_third);
  w.key("title");
  write_title_card(w, s.title);
  w.key("caption");
  write_caption(w, s.caption);
  w.key("ticker");
  write_ticker(w, s.ticker);
  w.key("logo");
  write_logo(w, s.logo);
  w.key("brk");
  write_break(w, s.brk);
  w.key("is_live");
  w.boolean(s.is_live);
  w.key("canvas");
  w.begin_array();
  w.uint(s.canvas[0]);
  w.uint(s.canvas[1]);
  w.end_array();
  w.key("version");
  w.uint(s.version);
  w.key("cam_adjust");
  w.begin_object();
  // Each source key becomes a member name as it stands, and read_cam_adjust_map takes it back as
  // the map key.
  for (const auto& [key, adjust] : s.cam_adjust) {
    w.key(key);
    write_cam_adjust(w, adjust);
  }
  w.end_object();
  w.end_object();
}

// Only this level is lenient. A state without caption keeps the default caption, but a caption
// that is present and lacks large throws in read_caption, and no state is returned. The set of
// keys met is dropped, since nothing is checked against it.
LiveState read_live_state(JsonReader& r) {
  LiveState s;  // every key may be missing: the fresh-start value stays
  read_record(r, kStateKeys, [&](size_t i) {
    switch (i) {
      case 0: s.outputs = read_outputs(r); break;
      case 1: s.mirror = r.read_bool(); break;
      case 2: s.lower_third = read_lower_third(r); break;
      case 3: s.title = read_title_card(r); break;
      case 4: s.caption = read_caption(r); break;
      case 5: s.ticker = read_ticker(r); break;
      case 6: s.logo = read_logo(r); break;
      case 7: s.brk = read_break(r); break;
      case 8: s.is_live = r.read_bool(); break;
      case 9: s.canvas = read_canvas(r); break;
      // The limit is the full 64-bit range, so a version that write_live_state wrote comes back
      // unchanged.
      case 10: s.version = r.read_uint(kU64Max); break;
      // The map read replaces the one in s as a whole; entries are not merged.
      default: s.cam_adjust = read_cam_adjust_map(r); break;
    }
  });
  return s;
}

}  // namespace vesperine::codec
