/*
 * Checks what the settings writer puts out and that the reader takes it back. Small builders make
 * a Saved value, serialize_saved turns it into text, and parse_saved must return an equal value.
 * Where exact bytes matter, the text is compared with the golden file or searched for a fragment.
 * The tests share the builders but no mutable state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/settings_file.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

// The recording folder is set to the fixed path stored in the golden file, so the byte comparison
// does not depend on what a default-built Settings holds.
Saved fresh_start() {
  Saved saved;
  saved.settings.record_dir = "/home/operator/Videos/Vesperine recordings";
  saved.library = Library::starter();
  return saved;
}

TEST(SettingsFileGolden, FreshStartIsWrittenByteForByteAndReadsBackEqual) {
  const std::string golden =
      test::read_file(test::source_path("tests/model/data/fresh_start_settings.json"));
  const Saved saved = fresh_start();
  EXPECT_EQ(serialize_saved(saved), golden);
  const Result<Saved> read = parse_saved(golden);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, saved);
}

// A state using every form: each background variant, a video slide, edge floats, map keys
// that need escapes.
Saved maximal() {
  Saved saved = fresh_start();
  saved.settings.destinations = {
      {"youtube", "Main \"channel\"", "rtmp://a.example/live2", "abcd-efgh", true},
      {"custom", "", "", "", false}};
  saved.settings.quality = Quality::Hd1080;
  saved.settings.bitrate_kbps = std::numeric_limits<uint32_t>::max();
  // The largest 64-bit value, 18446744073709551615, has no exact double, so it survives only if
  // integers are never passed through floating point.
  saved.settings.projector_display = std::numeric_limits<uint64_t>::max();
  saved.library.media = {{"/m/a.png", MediaKind::Image}, {"/m/b.mp3", MediaKind::Audio}};
  saved.library.playlist = {"/m/b.mp3", "tab\there"};
  LiveState& s = saved.state;
  s.outputs[0].background = Background::color({0, 128, 255});
  s.outputs[0].prev_background = Background::image("/p/old.png");
  s.outputs[0].pip = Background::camera("2|Capture card");
  s.outputs[0].pip_layout = PipLayout::Corner;
  s.outputs[0].slide = Slide{SlideKind::Media, "", "", MediaRef::video("/v/a.mp4", true, false), "x"};
  s.outputs[0].prev_slide = Slide{SlideKind::Scripture, "In the beginning\n\u00E9", "Gen 1:1",
                                  MediaRef::image("/p.png"), ""};
  s.outputs[1].background = Background::video("/v/loop.mov");
  s.outputs[1].prev_background = Background::gradient({1, 2, 3}, {4, 5, 6});
  s.outputs[1].pip = Background::image("");
  s.outputs[1].look.size = std::numeric_limits<float>::max();
  s.outputs[1].look.dim = std::numeric_limits<float>::denorm_min();
  // -0.0f equals 0.0f under ordinary float comparison, so a sign lost in reading could show only
  // when the text is written a second time and compared.
  s.outputs[1].pip_size = -0.0f;
  s.outputs[1].pip_corner = 255;
  s.outputs[1].bg_t0 = 1234567.891;
  s.outputs[1].slide_t0 = std::numeric_limits<double>::max();
  s.outputs[1].black_t0 = std::numeric_limits<double>::denorm_min();
  s.mirror = false;
  s.is_live = true;
  s.caption.lines = {"one", "", "three \\ \"quoted\""};
  // An empty path is a set value and must not come back as null, the unset form.
  s.logo.image = "";
  s.brk.ends_at = 99.5;
  s.brk.ads = {AdItem::image("/a.png"), AdItem::video("/b.mp4"), AdItem::text("T", "B", {9, 8, 7})};
  s.canvas = {1920, 1080};
  s.version = std::numeric_limits<uint64_t>::max();
  s.cam_adjust["0|Cam \"A\" \\ \x01 \u00E9 \U0001F3A5"] = {2.5f, -1.0f, 0.125f};
  // The length 10 counts the zero byte: 3 + 1 + 6 characters. Without it the string would end at
  // "nul".
  s.cam_adjust[std::string("nul\0inside", 10)] = {1.0f, 0.0f, 0.0f};
  s.cam_adjust[""] = {4.0f, 1.0f, -1.0f};
  return saved;
}

TEST(SettingsFileGolden, MaximalStateRoundTripsAndIsStable) {
  const Saved saved = maximal();
  const std::string text = serialize_saved(saved);
  const Result<Saved> read = parse_saved(text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, saved);
  // Value equality alone would miss differences that compare equal, so the second text must match
  // the first byte for byte.
  EXPECT_EQ(serialize_saved(*read), text);
  EXPECT_NE(text.find("\"0|Cam \\\"A\\\" \\\\ \\u0001 \u00E9 \U0001F3A5\""), std::string::npos);
  EXPECT_NE(text.find("\"nul\\u0000inside\""), std::string::npos);
}

TEST(SettingsFileGolden, EscapesOfText) {
  Saved saved;
  saved.settings.church_name = "a\tb\"c\x01\u00E9/\x7F\\\b\f\r\n";
  const std::string text = serialize_saved(saved);
  EXPECT_NE(text.find("\"church_name\": \"a\\tb\\\"c\\u0001\u00E9/\x7F\\\\\\b\\f\\r\\n\""),
            std::string::npos);
  const Result<Saved> read = parse_saved(text);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->settings.church_name, saved.settings.church_name);
}

// Faults elsewhere must never produce a file that cannot be read back.
TEST(SettingsFileGolden, NonFiniteFloatsAndBadUtf8StillWriteAReadableFile) {
  Saved saved;
  saved.state.outputs[0].look.size = std::nanf("");
  saved.state.outputs[0].bg_t0 = std::numeric_limits<double>::infinity();
  saved.state.ticker.speed = -std::numeric_limits<float>::infinity();
  saved.state.brk.ends_at = std::nan("");
  saved.settings.mic_device = "USB \xC3 mic \xFF";
  saved.state.cam_adjust["\xFE"] = {};
  const std::string text = serialize_saved(saved);
  // NaN is written as 0.0, while an infinity becomes the largest finite value of its sign and
  // type.
  EXPECT_NE(text.find("\"size\": 0.0,"), std::string::npos);
  EXPECT_NE(text.find("\"ends_at\": 0.0\n"), std::string::npos);
  const Result<Saved> read = parse_saved(text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->state.outputs[0].look.size, 0.0f);
  EXPECT_EQ(read->state.outputs[0].bg_t0, std::numeric_limits<double>::max());
  EXPECT_EQ(read->state.ticker.speed, std::numeric_limits<float>::lowest());
  EXPECT_EQ(read->state.brk.ends_at, 0.0);
  // Each stray byte turns into one U+FFFD and the text around it is kept.
  EXPECT_EQ(read->settings.mic_device, "USB \uFFFD mic \uFFFD");
  EXPECT_EQ(read->state.cam_adjust.count("\uFFFD"), 1u);
}

TEST(SettingsFileGolden, EmptyContainersAndCompactLayout) {
  const std::string text = serialize_saved(Saved{});
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(text.rfind("{\n  \"settings\": {\n    \"church_name\": ", 0), 0u);
  EXPECT_NE(text.find("\"destinations\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("\n    \"cam_adjust\": {}\n  }\n}"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

}  // namespace
}  // namespace vesperine
