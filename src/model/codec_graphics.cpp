// On-air graphics and the break scene in the settings file.
#include <utility>

#include "model/codec.h"

namespace vesperine::codec {
namespace {

// read_record hands its callback a position in this list, so the order here must match the case
// numbers in read_lower_third. The order of keys in the file does not matter. A new key at the end
// would fall into the default branch until it gets a case of its own.
constexpr std::array<std::string_view, 7> kLowerThirdKeys{"name",   "title", "style", "anim",
                                                          "accent", "show",  "place"};
constexpr std::array<std::string_view, 6> kTitleKeys{"text", "sub",  "centered",
                                                     "anim", "show", "place"};
constexpr std::array<std::string_view, 6> kCaptionKeys{"lines",  "show",       "place",
                                                       "last_t", "auto_clear", "large"};
constexpr std::array<std::string_view, 5> kTickerKeys{"text", "speed", "show", "place", "color"};
constexpr std::array<std::string_view, 5> kLogoKeys{"text", "image", "show", "place",
                                                    "live_badge"};
// ends_at must stay last, because read_break builds its mask of required keys from the ten
// positions before it.
constexpr std::array<std::string_view, 11> kBreakKeys{
    "message", "sub",      "countdown_min",   "ad_seconds", "ads",    "place",
    "music",   "mute_mic", "pause_recording", "show",       "ends_at"};
// Positions are the form numbers tested in read_ad: 0 Text, 1 Image, 2 Video. The names must equal
// those write_ad writes.
constexpr std::array<std::string_view, 3> kAdForms{"Text", "Image", "Video"};
constexpr std::array<std::string_view, 3> kTextAdKeys{"title", "body", "color"};

}  // namespace

void write_lower_third(JsonWriter& w, const LowerThird& v) {
  w.begin_object();
  w.key("name");
  w.string(v.name);
  w.key("title");
  w.string(v.title);
  w.key("style");
  write_enum(w, v.style);
  w.key("anim");
  write_enum(w, v.anim);
  w.key("accent");
  write_color(w, v.accent);
  w.key("show");
  write_showable(w, v.show);
  w.key("place");
  write_where(w, v.place);
  w.end_object();
}

// Fills a default record key by key, in file order, and returns it only when all keys were met. A
// repeated key, a missing key or a wrong value throws, so the caller gets no half-read record;
// unknown keys are skipped.
LowerThird read_lower_third(JsonReader& r) {
  LowerThird v;
  const uint32_t seen = read_record(r, kLowerThirdKeys, [&](size_t i) {
    switch (i) {
      case 0: v.name = r.read_string(); break;
      case 1: v.title = r.read_string(); break;
      case 2: v.style = read_enum<LowerThirdStyle>(r); break;
      case 3: v.anim = read_enum<Anim>(r); break;
      case 4: v.accent = read_color(r); break;
      case 5: v.show = read_showable(r); break;
      default: v.place = read_where(r); break;
    }
  });
  // The number must equal the length of the key list. It is not deduced, and a smaller one would
  // let the last keys go missing unnoticed.
  require_all<7>(r, seen);
  return v;
}

void write_title_card(JsonWriter& w, const TitleCard& v) {
  w.begin_object();
  w.key("text");
  w.string(v.text);
  w.key("sub");
  w.string(v.sub);
  w.key("centered");
  w.boolean(v.centered);
  w.key("anim");
  write_enum(w, v.anim);
  w.key("show");
  write_showable(w, v.show);
  w.key("place");
  write_where(w, v.place);
  w.end_object();
}

TitleCard read_title_card(JsonReader& r) {
  TitleCard v;
  const uint32_t seen = read_record(r, kTitleKeys, [&](size_t i) {
    switch (i) {
      case 0: v.text = r.read_string(); break;
      case 1: v.sub = r.read_string(); break;
      case 2: v.centered = r.read_bool(); break;
      case 3: v.anim = read_enum<Anim>(r); break;
      case 4: v.show = read_showable(r); break;
      default: v.place = read_where(r); break;
    }
  });
  require_all<6>(r, seen);
  return v;
}

void write_caption(JsonWriter& w, const Caption& v) {
  w.begin_object();
  w.key("lines");
  write_string_list(w, v.lines);
  w.key("show");
  write_showable(w, v.show);
  w.key("place");
  write_where(w, v.place);
  // last_t goes out as a double while auto_clear is a float; read_caption reads each back at the
  // same width.
  w.key("last_t");
  w.f64(v.last_t);
  w.key("auto_clear");
  w.f32(v.auto_clear);
  w.key("large");
  w.boolean(v.large);
  w.end_object();
}

Caption read_caption(JsonReader& r) {
  Caption v;
  const uint32_t seen = read_record(r, kCaptionKeys, [&](size_t i) {
    switch (i) {
      // The list replaces v.lines as a whole; an empty array gives no lines and still counts as
      // the key being present.
      case 0: v.lines = read_string_list(r); break;
      case 1: v.show = read_showable(r); break;
      case 2: v.place = read_where(r); break;
      case 3: v.last_t = r.read_f64(); break;
      case 4: v.auto_clear = r.read_f32(); break;
      default: v.large = r.read_bool(); break;
    }
  });
  require_all<6>(r, seen);
  return v;
}

void write_ticker(JsonWriter& w, const Ticker& v) {
  w.begin_object();
  w.key("text");
  w.string(v.text);
  w.key("speed");
  w.f32(v.speed);
  w.key("show");
  write_showable(w, v.show);
  w.key("place");
  write_where(w, v.place);
  w.key("color");
  write_color(w, v.color);
  w.end_object();
}

Ticker read_ticker(JsonReader& r) {
  Ticker v;
  const uint32_t seen = read_record(r, kTickerKeys, [&](size_t i) {
    switch (i) {
      case 0: v.text = r.read_string(); break;
      case 1: v.speed = r.read_f32(); break;
      case 2: v.show = read_showable(r); break;
      case 3: v.place = read_where(r); break;
      default: v.color = read_color(r); break;
    }
  });
  require_all<5>(r, seen);
  return v;
}

void write_logo(JsonWriter& w, const LogoBug& v) {
  w.begin_object();
  w.key("text");
  w.string(v.text);
  w.key("image");
  if (v.image) {
    w.string(*v.image);
  } else {
    // No image is written as null rather than by leaving the key out; read_logo takes both as
    // none.
    w.null();
  }
  w.key("show");
  write_showable(w, v.show);
  w.key("place");
  write_where(w, v.place);
  w.key("live_badge");
  w.boolean(v.live_badge);
  w.end_object();
}

LogoBug read_logo(JsonReader& r) {
  LogoBug v;
  // Cleared first so that a file without the key means no image, whatever a new LogoBug starts
  // with.
  v.image.reset();
  const uint32_t seen = read_record(r, kLogoKeys, [&](size_t i) {
    switch (i) {
      case 0: v.text = r.read_string(); break;
      case 1:
        if (r.take_null()) {
          v.image.reset();
        } else {
          v.image = r.read_string();
        }
        break;
      case 2: v.show = read_showable(r); break;
      case 3: v.place = read_where(r); break;
      default: v.live_badge = r.read_bool(); break;
    }
  });
  // Bits 0, 2, 3 and 4 are text, show, place and live_badge. With only image absent, seen is 11101
  // and passes; with only text absent it is 11110 and fails.
  if ((seen & 0b11101) != 0b11101) r.fail("missing key");  // image may be missing
  return v;
}

// The record is an object with one member named after the form: {"Image":"a.png"} for a picture, a
// nested object with title, body and color for a text.
void write_ad(JsonWriter& w, const AdItem& v) {
  w.begin_object();
  if (const auto* text = v.get_if<AdItem::Text>()) {
    w.key("Text");
    w.begin_object();
    w.key("title");
    w.string(text->title);
    w.key("body");
    w.string(text->body);
    w.key("color");
    write_color(w, text->color);
    w.end_object();
  } else if (const auto* image = v.get_if<AdItem::Image>()) {
    w.key("Image");
    w.string(image->path);
  } else {
    w.key("Video");
    // Here the form must be Video: std::get throws std::bad_variant_access for another one, so a
    // new form needs its own branch above.
    w.string(std::get<AdItem::Video>(v.value).path);
  }
  w.end_object();
}

// read_tagged looks up the single member name and calls back with its position; it refuses an
// unknown name, an empty object and a second member. The text form alone holds a record of its
// own, in which all three keys are required.
AdItem read_ad(JsonReader& r) {
  AdItem v;
  read_tagged(r, kAdForms, [&](size_t form) {
    if (form == 1) {
      v = AdItem::image(r.read_string());
    } else if (form == 2) {
      v = AdItem::video(r.read_string());
    } else {
      AdItem::Text text;
      const uint32_t seen = read_record(r, kTextAdKeys, [&](size_t i) {
        switch (i) {
          case 0: text.title = r.read_string(); break;
          case 1: text.body = r.read_string(); break;
          default: text.color = read_color(r); break;
        }
      });
      require_all<3>(r, seen);
      v.value = std::move(text);
    }
  });
  return v;
}

void write_break(JsonWriter& w, const BreakScene& v) {
  w.begin_object();
  w.key("message");
  w.string(v.message);
  w.key("sub");
  w.string(v.sub);
  w.key("countdown_min");
  w.f32(v.countdown_min);
  w.key("ad_seconds");
  w.f32(v.ad_seconds);
  w.key("ads");
  // Ads are written in list order, one tagged object each. An empty list still gives an empty
  // array, since read_break requires the key.
  w.begin_array();
  for (const AdItem& ad : v.ads) write_ad(w, ad);
  w.end_array();
  w.key("place");
  write_where(w, v.place);
  w.key("music");
  w.boolean(v.music);
  w.key("mute_mic");
  w.boolean(v.mute_mic);
  w.key("pause_recording");
  w.boolean(v.pause_recording);
  w.key("show");
  write_showable(w, v.show);
  w.key("ends_at");
  if (v.ends_at) {
    w.f64(*v.ends_at);
  } else {
    w.null();
  }
  w.end_object();
}

BreakScene read_break(JsonReader& r) {
  BreakScene v;
  // Without the key, ends_at is none and not whatever a new BreakScene holds.
  v.ends_at.reset();
  const uint32_t seen = read_record(r, kBreakKeys, [&](size_t i) {
    switch (i) {
      case 0: v.message = r.read_string(); break;
      case 1: v.sub = r.read_string(); break;
      case 2: v.countdown_min = r.read_f32(); break;
      case 3: v.ad_seconds = r.read_f32(); break;
      // read_ad runs once per element, and an error in one ad fails the whole scene.
      case 4: v.ads = read_list<AdItem>(r, read_ad); break;
      case 5: v.place = read_where(r); break;
      case 6: v.music = r.read_bool(); break;
      case 7: v.mute_mic = r.read_bool(); break;
      case 8: v.pause_recording = r.read_bool(); break;
      case 9: v.show = read_showable(r); break;
      default:
        if (r.take_null()) {
          v.ends_at.reset();
        } else {
          v.ends_at = r.read_f64();
        }
        break;
    }
  });
  // The value is 1023, bits 0 to 9, which stand for message through show.
  constexpr uint32_t required = (1u << 10) - 1;  // all but ends_at
  if ((seen & required) != required) r.fail("missing key");
  return v;
}

}  // namespace vesperine::codec
