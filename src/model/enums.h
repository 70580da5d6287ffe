// Enumerations of the saved data. Variant order is fixed (the settings file writes each
// variant by its name, and the panels list them in this order).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesperine {

enum class SlideKind : uint8_t { Scripture, Lyrics, Announcement, Title, Media };
enum class Transition : uint8_t { Cut, Fade, Push, Rise, Wipe };
enum class SlideFont : uint8_t { Serif, Sans, SansBold };
enum class SlideLayout : uint8_t { Full, LowerThird, Cover, Transparent, SideLeft, SideRight };
enum class LowerThirdStyle : uint8_t { Classic, Clean, Banner, Minimal };
enum class Anim : uint8_t { Slide, Fade, Wipe, Rise };
enum class PipLayout : uint8_t { Off, Corner, Side };
enum class Quality : uint8_t { Hd720, Hd1080 };
enum class MediaKind : uint8_t { Image, Video, Audio };

// Variant names, in declaration order: EnumNames<E>::names[static_cast<size_t>(e)].
template <class E>
struct EnumNames;

template <>
struct EnumNames<SlideKind> {
  static constexpr std::array<std::string_view, 5> names{"Scripture", "Lyrics", "Announcement",
                                                         "Title", "Media"};
};
template <>
struct EnumNames<Transition> {
  static constexpr std::array<std::string_view, 5> names{"Cut", "Fade", "Push", "Rise", "Wipe"};
};
template <>
struct EnumNames<SlideFont> {
  static constexpr std::array<std::string_view, 3> names{"Serif", "Sans", "SansBold"};
};
template <>
struct EnumNames<SlideLayout> {
  static constexpr std::array<std::string_view, 6> names{"Full",        "LowerThird", "Cover",
                                                         "Transparent", "SideLeft",   "SideRight"};
};
template <>
struct EnumNames<LowerThirdStyle> {
  static constexpr std::array<std::string_view, 4> names{"Classic", "Clean", "Banner", "Minimal"};
};
template <>
struct EnumNames<Anim> {
  static constexpr std::array<std::string_view, 4> names{"Slide", "Fade", "Wipe", "Rise"};
};
template <>
struct EnumNames<PipLayout> {
  static constexpr std::array<std::string_view, 3> names{"Off", "Corner", "Side"};
};
template <>
struct EnumNames<Quality> {
  static constexpr std::array<std::string_view, 2> names{"Hd720", "Hd1080"};
};
template <>
struct EnumNames<MediaKind> {
  static constexpr std::array<std::string_view, 3> names{"Image", "Video", "Audio"};
};

// Number of variants of E.
template <class E>
inline constexpr size_t kEnumCount = EnumNames<E>::names.size();

// The variant's name ("Lyrics"); "?" for a value outside the enumeration.
template <class E>
constexpr std::string_view enum_name(E value) {
  const auto index = static_cast<size_t>(value);
  return index < EnumNames<E>::names.size() ? EnumNames<E>::names[index] : std::string_view("?");
}

// Exact, case-sensitive look-up of a variant name.
template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
    if (EnumNames<E>::names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Frame size of a quality: 1280x720 or 1920x1080.
constexpr uint32_t quality_width(Quality q) { return q == Quality::Hd1080 ? 1920 : 1280; }
constexpr uint32_t quality_height(Quality q) { return q == Quality::Hd1080 ? 1080 : 720; }

}  // namespace vesperine
