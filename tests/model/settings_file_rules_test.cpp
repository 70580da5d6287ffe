// One-key changes of a sound file, each accepted or refused by the strict reader.
#include <gtest/gtest.h>

#include <functional>

#include "model/settings_file.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

// The file is read once, on the first call, and later calls share that string. Callers that want
// to edit it take a copy first.
const std::string& golden() {
  static const std::string text =
      test::read_file(test::source_path("tests/model/data/fresh_start_settings.json"));
  return text;
}

// One edit of the golden text and the verdict expected from the reader. Only the first match of
// from is replaced, so an anchor must be long enough that its first match is the intended place.
// Keys such as "bg_t0" appear in both outputs, and there the edit lands in output 0, which is why
// the checks look at outputs[0].
struct Row {
  const char* name;
  std::string from;  // first occurrence in the golden file...
  std::string to;    // ...replaced by this
  bool accepted;
  // Runs only after the text was accepted. Left empty, the row tests nothing beyond acceptance, so
  // a refused row has no use for it.
  std::function<void(const Saved&)> check = nullptr;
};

// The text of output 0's object in the golden file.
std::string first_output() {
  const std::string& g = golden();
  // 13 is the length of the searched text, line feed included, so begin sits at the indentation of
  // the first object.
  const size_t begin = g.find("\"outputs\": [\n") + 13;
  // The pattern matches where the first object closes and the second opens, so it needs at least
  // two outputs in the file. The 8 added covers the line feed, six spaces and the closing brace.
  // The comma stays out, and rows that insert the object add what they need after it.
  const size_t end = g.find("\n      },\n      {", begin) + 8;
  return g.substr(begin, end - begin);
}
// Spelled out with the file's own line breaks, since the search is literal. The trailing comma
// belongs to the anchor, so replacing it with nothing removes the whole member and leaves a
// well-formed object: the refusal is then due to the missing key and not to broken syntax.
const std::string kLowerThirdAccent =
    "\"accent\": [\n        224,\n        178,\n        82\n      ],\n";
const std::string kCam = "\"cam_adjust\": {}";
// The quote before slide keeps this from matching inside "prev_slide": null.
const std::string kSlide = "\"slide\": null";
// Begins at the ticker key so that a "text" key in another record cannot match, and stops after
// the opening quote of the value. The replacement can rename the key to "xtext" and still keep the
// original value.
const std::string kTicker = "\"ticker\": {\n      \"text\": \"";

// Many rows replace the start of a value and then open a spare key "x" that swallows the rest of
// the old value. For example, "songs": [ becomes "songs": null, "x": [ and the old songs end up
// under "x". Because the reader skips unknown keys, the text stays well formed and the tested
// change alone decides the verdict. A skipped value must still be valid JSON and UTF-8, as the
// "malformed skipped value" and "invalid UTF-8" rows show, but it may be nested 20000 levels deep.
std::vector<Row> rows() {
  // The two long pip sizes sit around 2^128 - 2^103, the midpoint between the largest float and
  // 2^128. The midpoint itself rounds up out of range and is refused, while one less rounds down
  // to the largest float and is accepted. Both numbers become the same double, so a reader that
  // went through double could not tell them apart. Overflow is refused (1e400 for a time, 1e39 for
  // a float), but underflow such as -1e-400 is accepted. Integer fields take plain digits only:
  // 4000.0, 4e3, -0 and 04000 all fail.
  return {
      // Whole text.
      {"byte-order mark", "{\n  \"settings\"", "\xEF\xBB\xBF{\n  \"settings\"", false},
      {"white space after the root", "\n    \"cam_adjust\": {}\n  }\n}",
       "\n    \"cam_adjust\": {}\n  }\n} \t\r\n", true},
      {"text after the root", "\n    \"cam_adjust\": {}\n  }\n}", "\n    \"cam_adjust\": {}\n  }\n}x",
       false},
      {"second root", "\n    \"cam_adjust\": {}\n  }\n}", "\n    \"cam_adjust\": {}\n  }\n}{}",
       false},
      {"repeated root key", "\"library\": {", "\"settings\": {}, \"library\": {", false},
      {"invalid UTF-8 in a skipped value", "\"settings\": {",
       "\"x\": \"\xC3\x28\", \"settings\": {", false},
      {"lone surrogate escape", "\"translation\": \"WEB\"", "\"translation\": \"\\ud800\"", false},
      {"surrogate pair escape", "\"translation\": \"WEB\"",
       "\"translation\": \"\\ud83c\\udfa5\\u00e9\\/\"", true,
       [](const Saved& s) { EXPECT_EQ(s.settings.translation, "\U0001F3A5\u00E9/"); }},
      {"raw control character in text", "\"translation\": \"WEB\"", "\"translation\": \"W\tB\"",
       false},
      {"bad escape", "\"translation\": \"WEB\"", "\"translation\": \"\\x41\"", false},
      {"trailing comma", "\"translation\": \"WEB\"", "\"translation\": \"WEB\",", false},
      {"deeply nested skipped value", "\"settings\": {",
       "\"x\": " + std::string(20000, '[') + std::string(20000, ']') + ", \"settings\": {", true},
      {"deep nesting at a known key", "\"playlist\": []",
       "\"playlist\": " + std::string(200, '[') + std::string(200, ']'), false},
      {"malformed skipped value", "\"settings\": {", "\"x\": [1,,2], \"settings\": {", false},
      // Settings record.
      {"bitrate as 4000.0", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": 4000.0", false},
      {"bitrate as 4e3", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": 4e3", false},
      {"bitrate -1", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": -1", false},
      {"bitrate -0", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": -0", false},
      {"bitrate 2^32", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": 4294967296", false},
      {"bitrate leading zero", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": 04000", false},
      {"bitrate 2^32-1", "\"bitrate_kbps\": 4000", "\"bitrate_kbps\": 4294967295", true,
       [](const Saved& s) { EXPECT_EQ(s.settings.bitrate_kbps, 4294967295u); }},
      {"quality in lower case", "\"Hd720\"", "\"hd720\"", false},
      {"quality as object", "\"Hd720\"", "{\"Hd720\": null}", false},
      {"church name null", "\"church_name\": \"Grace Community Church\"", "\"church_name\": null",
       false},
      {"unknown settings key", "\"church_name\"", "\"theme\": {\"a\": [1, {\"b\": null}]}, \"church_name\"",
       true},
      {"repeated settings key written with an escape", "\"encoder\": \"libx264\"",
       "\"encoder\": \"libx264\", \"encod\\u0065r\": \"x\"", false},
      {"settings with only church name", "\"destinations\": [],", "\"destination\": 5,", true,
       [](const Saved& s) { EXPECT_TRUE(s.settings.destinations.empty()); }},
      {"settings as array", "\"settings\": {", "\"settings\": [], \"x\": {", false},
      {"projector display u64 max", "\"projector_display\": 2",
       "\"projector_display\": 18446744073709551615", true},
      {"projector display u64 max + 1", "\"projector_display\": 2",
       "\"projector_display\": 18446744073709551616", false},
      // Library elements.
      {"song without author", "\"author\": \"John Newton\",", "", false},
      {"song title twice", "\"title\": \"Amazing Grace\",",
       "\"title\": \"Amazing Grace\", \"title\": \"Amazing Grace\",", false},
      {"song Title in another case", "\"title\": \"Amazing Grace\"", "\"Title\": \"Amazing Grace\"",
       false},
      {"song kind unknown", "\"kind\": \"Lyrics\"", "\"kind\": \"Hymn\"", false},
      {"songs null", "\"songs\": [", "\"songs\": null, \"x\": [", false},
      {"songs empty", "\"songs\": [", "\"songs\": [], \"x\": [", true,
       [](const Saved& s) { EXPECT_TRUE(s.library.songs.empty()); }},
      {"song as array", "\"songs\": [\n      {", "\"songs\": [[\"a\", \"b\", \"c\", \"Lyrics\"], {",
       false},
      {"person with extra key", "\"title\": \"Worship Leader\"",
       "\"title\": \"Worship Leader\", \"age\": 40", true},
      {"media kind in lower case", "\"media\": []", "\"media\": [{\"path\": \"/a\", \"kind\": \"image\"}]",
       false},
      {"media file", "\"media\": []", "\"media\": [{\"kind\": \"Video\", \"path\": \"/a\"}]", true,
       [](const Saved& s) { EXPECT_EQ(s.library.media.at(0).kind, MediaKind::Video); }},
      {"destination enabled as text", "\"destinations\": []",
       "\"destinations\": [{\"service\": \"\", \"name\": \"\", \"server\": \"\", \"key\": \"\", "
       "\"enabled\": \"true\"}]",
       false},
      {"destination with empty key", "\"destinations\": []",
       "\"destinations\": [{\"service\": \"\", \"name\": \"\", \"server\": \"\", \"key\": \"\", "
       "\"enabled\": true}]",
       true, [](const Saved& s) { EXPECT_EQ(s.settings.destinations.at(0).key, ""); }},
      // Outputs.
      {"outputs with one element", "\"outputs\": [\n      {", "\"outputs\": [], \"x\": [\n      {",
       false},
      {"outputs null", "\"outputs\": [\n      {", "\"outputs\": null, \"x\": [\n      {", false},
      {"three outputs", "\"outputs\": [\n", "\"outputs\": [\n" + first_output() + ",\n", false},
      {"one output", "\"outputs\": [\n", "\"outputs\": [\n" + first_output() + "], \"x\": [\n",
       false},
      {"output without the defaulted keys",
       "\"pip_layout\": \"Off\",\n        \"pip_t0\": -10.0,\n        \"clean\": false,\n        "
       "\"clean_t0\": -10.0,\n        \"pip_size\": 0.36,\n        \"pip_corner\": 1",
       "\"extra\": 0", true,
       [](const Saved& s) {
         // The removed text held the same values as the defaults, so these checks show that
         // leaving the keys out gives the same output as writing them. The allowance is per key: a
         // missing black_t0 is refused, and so is a null pip_layout, since null does not count as
         // missing.
         const OutputLive& o = s.state.outputs[0];
         EXPECT_EQ(o.pip_layout, PipLayout::Off);
         EXPECT_EQ(o.pip_size, 0.36f);
         EXPECT_EQ(o.pip_corner, 1);
       }},
      {"output without black_t0", "\"black_t0\": -10.0,", "", false},
      {"pip layout null", "\"pip_layout\": \"Off\"", "\"pip_layout\": null", false},
      {"slide missing", "\"slide\": null,", "", true},
      {"time written as integer", "\"bg_t0\": -10.0", "\"bg_t0\": -10", true,
       [](const Saved& s) { EXPECT_EQ(s.state.outputs[0].bg_t0, -10.0); }},
      {"time beyond 64 bits", "\"bg_t0\": -10.0", "\"bg_t0\": 1e400", false},
      {"time below the smallest", "\"bg_t0\": -10.0", "\"bg_t0\": -1e-400", true},
      {"time null", "\"bg_t0\": -10.0", "\"bg_t0\": null", false},
      {"pip corner as 1.0", "\"pip_corner\": 1", "\"pip_corner\": 1.0", false},
      {"pip corner 256", "\"pip_corner\": 1", "\"pip_corner\": 256", false},
      {"pip size 1e39", "\"pip_size\": 0.36", "\"pip_size\": 1e39", false},
      {"pip size 3.4e38", "\"pip_size\": 0.36", "\"pip_size\": 3.4e38", true,
       [](const Saved& s) { EXPECT_EQ(s.state.outputs[0].pip_size, 3.4e38f); }},
      {"pip size at the rounding limit", "\"pip_size\": 0.36",
       "\"pip_size\": 340282356779733661637539395458142568448", false},
      {"pip size just below the limit", "\"pip_size\": 0.36",
       "\"pip_size\": 340282356779733661637539395458142568447", true},
      {"transition unknown", "\"transition\": \"Fade\"", "\"transition\": \"Dissolve\"", false},
      // Colours and backgrounds.
      {"colour of two numbers", "28,\n              32,\n              58", "28, 32", false},
      {"colour of four numbers", "28,\n              32,\n              58", "28, 32, 58, 0", false},
      {"colour component 256", "28,\n              32,\n              58", "28, 32, 256", false},
      {"colour component 30.0", "28,\n              32,\n              58", "28, 32, 30.0", false},
      {"colour then a second member", "\"Gradient\": [", "\"Color\": [1, 2, 3], \"x\": [", false},
      {"gradient of one colour", "\"Gradient\": [\n            [",
       "\"Gradient\": [[1, 2, 3]], \"x\": [\n            [", false},
      {"background as bare text", "\"prev_background\": null", "\"prev_background\": \"Color\"",
       false},
      {"background key in lower case", "\"prev_background\": null",
       "\"prev_background\": {\"color\": [1, 2, 3]}", false},
      {"background with two members", "\"prev_background\": null",
       "\"prev_background\": {\"Color\": [1, 2, 3], \"Image\": \"/a\"}", false},
      {"empty background object", "\"prev_background\": null", "\"prev_background\": {}", false},
      {"colour background", "\"prev_background\": null", "\"prev_background\": {\"Color\": [1, 2, 3]}",
       true,
       [](const Saved& s) {
         // The loader clears it; the reader itself must take it.
         EXPECT_EQ(s.state.outputs[0].prev_background, Background::color({1, 2, 3}));
       }},
      // Slides and media.
      {"video slide without looping", kSlide,
       "\"slide\": {\"kind\": \"Media\", \"text\": \"\", \"caption\": \"\", \"label\": \"\", "
       "\"media\": {\"Video\": {\"path\": \"/v\", \"sound\": true}}}",
       false},
      {"picture slide", kSlide,
       "\"slide\": {\"kind\": \"Media\", \"text\": \"\", \"caption\": \"\", \"label\": \"\", "
       "\"media\": {\"Image\": \"/p.png\"}}",
       true,
       [](const Saved& s) {
         // The arrow is valid because this row supplies a slide object. A null or missing slide is
         // accepted too, but then there would be nothing to dereference.
         EXPECT_EQ(s.state.outputs[0].slide->media, MediaRef::image("/p.png"));
       }},
      {"slide without label", kSlide,
       "\"slide\": {\"kind\": \"Lyrics\", \"text\": \"\", \"caption\": \"\"}", false},
      // Live state.
      {"canvas 1920x1080", "\"canvas\": [\n      1280,\n      720\n    ]", "\"canvas\": [1920, 1080]",
       true, [](const Saved& s) { EXPECT_EQ(s.state.canvas[0], 1920u); }},
      {"canvas of three", "\"canvas\": [\n      1280,\n      720\n    ]",
       "\"canvas\": [1920, 1080, 0]", false},
      {"canvas of one", "\"canvas\": [\n      1280,\n      720\n    ]", "\"canvas\": [1920]", false},
      {"canvas with a fraction", "\"canvas\": [\n      1280,\n      720\n    ]",
       "\"canvas\": [1280.0, 720]", false},
      {"cam adjust repeated key: later wins", kCam,
       "\"cam_adjust\": {\"a\": {\"zoom\": 2, \"x\": 0, \"y\": 0}, \"a\": {\"zoom\": 3, \"x\": 0.5, "
       "\"y\": 9e-1}}",
       true,
       [](const Saved& s) {
         ASSERT_EQ(s.state.cam_adjust.size(), 1u);
         EXPECT_EQ(s.state.cam_adjust.at("a"), (CamAdjust{3.0f, 0.5f, 0.9f}));
       }},
      {"cam adjust as array", kCam, "\"cam_adjust\": []", false},
      {"cam adjust zoom -1e39", kCam, "\"cam_adjust\": {\"a\": {\"zoom\": -1e39, \"x\": 0, \"y\": 0}}",
       false},
      {"cam adjust without y", kCam, "\"cam_adjust\": {\"a\": {\"zoom\": 1, \"x\": 0}}", false},
      {"version u64 max", "\"version\": 1", "\"version\": 18446744073709551615", true},
      {"version 1.5", "\"version\": 1", "\"version\": 1.5", false},
      {"mirror as text", "\"mirror\": true", "\"mirror\": \"true\"", false},
      {"state without lower third", "\"lower_third\":", "\"lower_third_old\":", true,
       [](const Saved& s) { EXPECT_EQ(s.state.lower_third, LowerThird{}); }},
      // Graphics and break.
      {"lower third without accent", kLowerThirdAccent, "", false},
      {"lower third style unknown", "\"style\": \"Classic\"", "\"style\": \"classic\"", false},
      {"logo without image", "\"image\": null,", "", true,
       [](const Saved& s) { EXPECT_FALSE(s.state.logo.image.has_value()); }},
      {"logo with an empty image path", "\"image\": null", "\"image\": \"\"", true,
       [](const Saved& s) { EXPECT_EQ(s.state.logo.image, std::optional<std::string>("")); }},
      {"break without ends_at", ",\n      \"ends_at\": null", "", true},
      {"break ends_at as number", "\"ends_at\": null", "\"ends_at\": 12", true,
       [](const Saved& s) { EXPECT_EQ(s.state.brk.ends_at, 12.0); }},
      {"break without pause_recording", "\"pause_recording\": false,", "", false},
      {"ticker speed as integer", "\"speed\": 90.0", "\"speed\": 90", true,
       [](const Saved& s) { EXPECT_EQ(s.state.ticker.speed, 90.0f); }},
      {"ticker speed as 9e1", "\"speed\": 90.0", "\"speed\": 9e1", true},
      {"ticker speed null", "\"speed\": 90.0", "\"speed\": null", false},
      {"ticker speed as text", "\"speed\": 90.0", "\"speed\": \"90\"", false},
      {"ticker text missing", kTicker, "\"ticker\": {\n      \"xtext\": \"", false},
      {"caption lines with a number", "\"lines\": []", "\"lines\": [1]", false},
      {"caption lines", "\"lines\": []", "\"lines\": [\"a\", \"b\"]", true},
      {"ad as bare text", "\"ads\": [", "\"ads\": [\"Image\", ", false},
      {"picture ad", "\"ads\": [", "\"ads\": [{\"Image\": \"/p.png\"}, ", true,
       [](const Saved& s) { EXPECT_EQ(s.state.brk.ads.at(0), AdItem::image("/p.png")); }},
      {"picture ad with a second key", "\"ads\": [", "\"ads\": [{\"Image\": \"/p.png\", \"x\": 1}, ",
       false},
      {"text ad without colour", "\"ads\": [", "\"ads\": [{\"Text\": {\"title\": \"\", \"body\": \"\"}}, ",
       false},
      {"ads null", "\"ads\": [", "\"ads\": null, \"x\": [", false},
  };
}

// Every row starts from a fresh copy of the golden text, so edits never add up and the order of
// rows does not matter. The trace puts the row's name into each failure message, as all rows fail
// on the same source lines.
TEST(SettingsFileRules, OneKeyChanges) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    std::string text = golden();
    const size_t at = text.find(row.from);
    // A missing anchor ends the whole test, because replace would throw on npos. If the golden
    // file changes its layout or values, the anchors in rows() have to change with it. A wrong
    // verdict, by contrast, is recorded and the loop goes on.
    ASSERT_NE(at, std::string::npos) << "anchor not found";
    text.replace(at, row.from.size(), row.to);
    const Result<Saved> read = parse_saved(text);
    EXPECT_EQ(read.ok(), row.accepted) << (read.ok() ? std::string("accepted") : read.error());
    // An empty std::function converts to false. Testing read.ok() first keeps a wrongly refused
    // row from dereferencing a result that has no value.
    if (read.ok() && row.check) row.check(*read);
  }
}

// An empty object is a complete file: each of the three records falls back to its own default. The
// second half does the same one level down, where a record holding a single key keeps the defaults
// for the others.
TEST(SettingsFileRules, MissingRecordsTakeTheirDefaults) {
  const Result<Saved> empty = parse_saved("{}");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->library, Library{});
  EXPECT_EQ(empty->state, LiveState{});
  EXPECT_EQ(empty->settings, Settings::defaults());

  const Result<Saved> only_name = parse_saved(
      "{\"settings\": {\"church_name\": \"St Luke\"}, \"state\": {\"mirror\": false}}");
  ASSERT_TRUE(only_name.ok());
  // Starting from the defaults and changing one field makes the comparison cover the whole record,
  // so a field the reader left unfilled would also fail here.
  Settings expected = Settings::defaults();
  expected.church_name = "St Luke";
  EXPECT_EQ(only_name->settings, expected);
  EXPECT_FALSE(only_name->state.mirror);
  EXPECT_EQ(only_name->state.outputs, LiveState{}.outputs);
}

TEST(SettingsFileRules, WrongWholeTexts) {
  const std::string good = golden();
  // None of these is a complete root object. Dropping the last character of the golden text
  // removes the root's closing brace, so truncation by a single byte is noticed. The last entry
  // gives its length, 3, to keep the zero byte after {}. Without it the text would be plain {},
  // which the reader accepts. A zero byte is not white space and counts as text after the root.
  const std::vector<std::string> texts = {
      "", " ", "[]", "null", "\"x\"", "{", "{\"settings\": ", good.substr(0, good.size() / 2),
      good.substr(0, good.size() - 1), std::string("{}\0", 3)};
  for (const std::string& text : texts) {
    // Cut to 40 characters because two of the texts are large parts of the golden file.
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_FALSE(parse_saved(text).ok());
  }
}

}  // namespace
}  // namespace vesperine
