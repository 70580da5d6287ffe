// The on-air graphics (lower third, title card, captions, ticker, corner logo) and the break
// scene, with the defaults of a fresh start.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/color.h"
#include "model/enums.h"

namespace vesperine {

// Start time of a change long ago: every animation derived from it has finished.
inline constexpr double kLongAgo = -10.0;

// Visibility of one on-air graphic.
struct Showable {
  bool visible = false;
  double t0 = kLongAgo;  // time of the last change of `visible`

  friend bool operator==(const Showable&, const Showable&) = default;
};

// On which outputs an on-air graphic or the break shows.
struct Where {
  bool screen = false;  // output 0, the in-church screen
  bool stream = true;   // output 1, the live stream

  static constexpr Where both() { return {true, true}; }
  static constexpr Where stream_only() { return {false, true}; }

  friend bool operator==(const Where&, const Where&) = default;
};

// The made-up person of the default lower third and the starter library.
inline constexpr const char* kSamplePastorName = "Pastor Daniel Whitmore";

struct LowerThird {
  std::string name = kSamplePastorName;
  std::string title = "Lead Pastor";
  LowerThirdStyle style = LowerThirdStyle::Classic;
  Anim anim = Anim::Slide;
  Rgb accent = kGold;
  Showable show;
  Where place = Where::stream_only();

  friend bool operator==(const LowerThird&, const LowerThird&) = default;
};

struct TitleCard {
  std::string text = "Sunday Service";
  std::string sub = "Walking in faith";  // small line above the title
  bool centered = false;
  Anim anim = Anim::Rise;
  Showable show;
  Where place = Where::stream_only();

  friend bool operator==(const TitleCard&, const TitleCard&) = default;
};

struct Caption {
  std::vector<std::string> lines;  // oldest first
  Showable show;
  Where place = Where::both();
  double last_t = 0.0;      // time the last line was added
  float auto_clear = 8.0f;  // seconds after last_t
  bool large = false;

  friend bool operator==(const Caption&, const Caption&) = default;
};

struct Ticker {
  std::string text =
      "Welcome to our live service  \u2022  Give online at the church website  \u2022  "
      "Prayer requests: send a message to the prayer team";
  float speed = 90.0f;  // pixels per second at a 720-pixel-high frame
  Showable show;
  Where place = Where::stream_only();
  Rgb color = kGold;

  friend bool operator==(const Ticker&, const Ticker&) = default;
};

struct LogoBug {
  std::string text = "Grace Community Church";  // shown when there is no picture
  std::optional<std::string> image;             // logo picture path
  Showable show;
  Where place = Where::stream_only();
  bool live_badge = true;

  friend bool operator==(const LogoBug&, const LogoBug&) = default;
};

// One ad in the break's rotation.
struct AdItem {
  struct Text {
    std::string title;
    std::string body;
    Rgb color;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Image {
    std::string path;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Video {
    std::string path;
    friend bool operator==(const Video&, const Video&) = default;
  };

  std::variant<Text, Image, Video> value;

  static AdItem text(std::string title, std::string body, Rgb color) {
    return {Text{std::move(title), std::move(body), color}};
  }
  static AdItem image(std::string path) { return {Image{std::move(path)}}; }
  static AdItem video(std::string path) { return {Video{std::move(path)}}; }

  template <class T>
  bool is() const { return std::holds_alternative<T>(value); }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&value); }
  template <class T>
  T* get_if() { return std::get_if<T>(&value); }

  // The title of a text ad; "Picture: {}" or "Video: {}" with the file name.
  std::string label() const;

  friend bool operator==(const AdItem&, const AdItem&) = default;
};

// The two text ads of a fresh start.
std::vector<AdItem> default_ads();

struct BreakScene {
  std::string message = "We'll be right back";
  std::string sub = "Stay with us. The service continues shortly.";
  float countdown_min = 5.0f;  // minutes; 0 = no countdown
  float ad_seconds = 8.0f;     // seconds each ad stays
  std::vector<AdItem> ads = default_ads();
  Where place = Where::both();
  bool music = true;
  bool mute_mic = true;
  bool pause_recording = false;
  Showable show;
  std::optional<double> ends_at;  // clock time the countdown reaches zero; none = no countdown

  friend bool operator==(const BreakScene&, const BreakScene&) = default;
};

}  // namespace vesperine
