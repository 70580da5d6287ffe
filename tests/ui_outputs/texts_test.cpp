// The texts and grid of the top bar, status line and central area.
#include <gtest/gtest.h>

#include "model/settings.h"
#include "ui_outputs/central_texts.h"
#include "ui_outputs/ending_texts.h"
#include "ui_outputs/status_texts.h"
#include "ui_outputs/strip_geometry.h"
#include "ui_outputs/top_bar_texts.h"
#include "util/text.h"

namespace vesperine::test {
namespace {

// Pins the wording, rounding and limits of the functions that turn plain values into what the
// window shows. Most tests walk a table whose rows hold inputs and the exact result. State and the
// present time are passed in, so no clock, window or running encoder is needed. Lists of seconds
// or failed destinations refer to names by index, and the rows cover lists that are shorter than
// the names or point past them.
TEST(StatusLine, FfmpegVersionIsTheThirdWord) {
  struct Case {
    // Words are split at runs of spaces or tabs, and leading ones do not count. With fewer than
    // three words the brackets stay empty.
    const char* version;
    const char* expected;
  };
  const Case cases[] = {
      {"ffmpeg version 7.1 Copyright (c) 2000-2024", "FFmpeg ready (7.1)"},
      {"ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2025 the FFmpeg developers", "FFmpeg ready (5.1.9-0+deb12u1)"},
      {"  ffmpeg\tversion   6.0  ", "FFmpeg ready (6.0)"},
      {"ffmpeg version", "FFmpeg ready ()"},
      {"", "FFmpeg ready ()"},
  };
  for (const Case& c : cases) EXPECT_EQ(ffmpeg_ready_text(c.version), c.expected) << c.version;
}

TEST(StatusLine, Statistics) {
  // The rate is rounded to a whole number, 29.97 to 30, and the draw time to one decimal, 3.456 to
  // 3.5.
  EXPECT_EQ(stats_text(1280, 720, 29.97f, 3.456f), "1280×720 · 30 fps · draw 3.5 ms");
  EXPECT_EQ(stats_text(1920, 1080, 0.0f, 0.0f), "1920×1080 · 0 fps · draw 0.0 ms");
}

TEST(StatusLine, StreamPieces) {
  const std::vector<std::string> names = {"Main", "Backup", "Church site"};
  struct Case {
    const char* name;
    bool live;
    // A rate of 0 is left out, not shown as 0 kbps. Before the stream is live, both rate and speed
    // are left out, whatever their values.
    float kbps, speed;
    uint64_t frames, sound;
    // Indices without a name are ignored: {7, 1} loses just Backup, and {9} changes nothing, not
    // even the colour.
    std::vector<uint32_t> failed;
    const char* text;
    // Set by a lost or late destination; dropped frames alone do not set it.
    bool amber;
    // Seconds behind, by index, cut down to whole ones: 12.7 is told as 12. Exactly 3.0 is not
    // late yet, while 4.1 is. Rows without this field pass an empty list.
    std::vector<float> behind = {};
  };
  const Case cases[] = {
      {"all well", true, 4000, 1.0f, 0, 0, {}, "Live on Main, Backup and Church site · 4000 kbps · 1.00x", false},
      {"no rate yet", true, 0, 1.0f, 0, 0, {}, "Live on Main, Backup and Church site · 1.00x", false},
      {"drops add up", true, 4000, 0.98f, 3, 2, {}, "Live on Main, Backup and Church site · 4000 kbps · 0.98x · 5 dropped",
       false},
      // A lost destination leaves the "Live on" list and is named as lost.
      {"two lost", true, 0, 1.02f, 0, 0, {0, 2}, "Live on Backup · 1.02x · lost: Main and Church site", true},
      {"index beyond the names", true, 0, 1.0f, 0, 0, {7, 1}, "Live on Main and Church site · 1.00x · lost: Backup", true},
      {"only unknown indices", true, 0, 1.0f, 0, 0, {9}, "Live on Main, Backup and Church site · 1.00x", false},
      // A destination more than 3 s behind is named until it has caught up.
      {"one behind", true, 4000, 1.0f, 0, 0, {1}, "Live on Main and Church site · 4000 kbps · 1.00x · lost: Backup · Main 12 s behind",
       true, {12.7f, 0.0f, 3.0f}},
      {"all keeping up", true, 4000, 1.0f, 0, 0, {}, "Live on Main, Backup and Church site · 4000 kbps · 1.00x", false,
       {0.5f, 3.0f, 0.0f}},
      {"lost and behind", true, 0, 1.0f, 2, 0, {0},
       "Live on Backup and Church site · 1.00x · 2 dropped · lost: Main · Backup 4 s behind · Church site 31 s behind", true,
       {0.0f, 4.1f, 31.0f}},
      // Before a server has taken the stream: no "Live on", and no rate or speed that would
      // read as stream going out.
      {"connecting", false, 982, 0.87f, 0, 0, {}, "Connecting to Main, Backup and Church site…", false},
      {"connecting, one given up", false, 0, 0.5f, 1, 0, {2}, "Connecting to Main and Backup… · 1 dropped · lost: Church site",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamLine line = stream_status_text(c.live, c.kbps, c.speed, c.frames, c.sound, c.failed, names, c.behind);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.amber, c.amber);
  }
}

TEST(StatusLine, MediaMessageIsCutAtNinetyCharacters) {
  std::string long_message;
  // 60 rounds make 120 characters in 240 bytes, so a cut that counted bytes would give another
  // length than one that counts characters.
  for (int i = 0; i < 60; ++i) long_message += "é·";  // two characters, four bytes
  EXPECT_EQ(media_problem_text("Camera 1 is busy"), "Media: Camera 1 is busy");
  const std::string cut = media_problem_text(long_message);
  EXPECT_TRUE(is_valid_utf8(cut));
  // The 7 characters of "Media: " come on top of the 90.
  EXPECT_EQ(utf8_length(cut), 7u + 90u);
  EXPECT_EQ(media_problem_text(std::nullopt), "");
  EXPECT_EQ(first_characters("abc", 90), "abc");
}

TEST(TopBar, CompactAndSoundBlock) {
  EXPECT_FALSE(top_bar_is_compact(1440.0f));
  EXPECT_TRUE(top_bar_is_compact(1439.5f));
  // Room is the first width less the second less 12: 1100 - 900 - 12 = 188. At exactly 120 the
  // block is still left out.
  EXPECT_EQ(sound_block_form(1100, 900), SoundBlock::Compact);  // room 188
  EXPECT_EQ(sound_block_form(700, 900), SoundBlock::None);      // room -212
  EXPECT_EQ(sound_block_form(1400, 900), SoundBlock::Full);     // room 488
  EXPECT_EQ(sound_block_form(1032, 900), SoundBlock::None);     // room exactly 120
}

TEST(TopBar, RunningTimes) {
  struct Case {
    // Fractions are cut, so 3599.99 does not become an hour early. Hours show from 3600 on, and a
    // negative time counts as 0.
    double seconds;
    const char* expected;
  };
  const Case cases[] = {{545, "09:05"}, {3599, "59:59"}, {3599.99, "59:59"}, {3600, "1:00:00"},
                        {3723, "1:02:03"}, {-4, "00:00"}, {0, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(format_running_seconds(c.seconds), c.expected) << c.seconds;

  EncoderState state;
  state.started_at = 0;
  state.paused_total = 300;
  // 400 - 0 - 300 paused = 100 s.
  EXPECT_EQ(encoder_running_time(state, 400), "01:40");
  state.paused_total = 0;
  // While paused, the time counts up to this moment and not to now: 350 - 0 = 350 s, or 05:50, at
  // 400 as at 1000.
  state.paused_since = 350;  // paused now: the clock stands still
  EXPECT_EQ(encoder_running_time(state, 400), "05:50");
  EXPECT_EQ(encoder_running_time(state, 1000), "05:50");
}

TEST(TopBar, TheStreamButtonSaysEndLiveOnlyOnceLive) {
  EncoderState state;
  state.started_at = 100;
  // Whether it is live is stream_is_live's answer; a stream that no longer runs is ending.
  using K = EncoderStatus::Kind;
  const struct {
    K kind;
    // Passed to the label beside the state. When it is false, only Starting reads as connecting;
    // the other kinds tried read as ending. When live, 105.5 - 100 = 5.5 s shows as 00:05.
    bool live;
    const char* label;
  } cases[] = {{K::Starting, false, "CONNECTING…"},
               {K::Live, true, "END LIVE  00:05"},
               {K::Stopping, false, "ENDING…"},
               {K::Stopped, false, "ENDING…"},
               {K::Failed, false, "ENDING…"}};
  for (const auto& c : cases) {
    state.status.kind = c.kind;
    EXPECT_EQ(stream_button_label(c.live, state, 105.5), c.label) << static_cast<int>(c.kind);
  }
}

TEST(StatusLine, AnEndingStreamTellsWhoIsStillSentMostOfItsEnd) {
  const std::vector<std::string> names = {"YouTube", "Facebook"};
  const struct {
    // Only the destination with the most left is named, its seconds rounded up: of 11.3 and 14.0
    // the second wins, and 0.2 becomes 1. If nothing is left or known, the general text stands.
    std::vector<float> left;
    const char* text;
  } cases[] = {{{}, "Ending the live stream…"},
               {{0.0f, 0.0f}, "Ending the live stream…"},
               {{0.2f, 0.0f}, "Sending the last 1 s to YouTube"},
               {{11.3f, 14.0f}, "Sending the last 14 s to Facebook"},
               {{3.0f}, "Sending the last 3 s to YouTube"}};
  for (const auto& c : cases) EXPECT_EQ(ending_stream_text(c.left, names), c.text);
}

// A destination given up after the end is told what its server had not confirmed, which the
// system may still have delivered: a possible loss.
TEST(StatusLine, AMissedEndIsToldAsUnconfirmed) {
  const struct {
    // 10.2 s is rounded up to 11, so the possible loss is not understated; 0.3 s is told without a
    // number.
    MissedEnd missed;
    const char* text;
  } cases[] = {
      {{"Church site", 10.2},
       "Church site may have missed up to the last 11 s of the stream: its server had not confirmed getting them "
       "when Vesperine stopped waiting."},
      {{"YouTube", 0.3},
       "YouTube may have missed the very end of the stream: its server had not confirmed getting it when "
       "Vesperine stopped waiting."},
  };
  for (const auto& c : cases) EXPECT_EQ(missed_end_text(c.missed), c.text);
}

TEST(TopBar, GoLiveCountsUsableDestinations) {
  // The key comes before the server, and both are strings: swapped arguments would still compile.
  const auto dest = [](bool enabled, std::string key, std::string server) {
    Destination d;
    d.enabled = enabled;
    d.key = std::move(key);
    d.server = std::move(server);
    return d;
  };
  const Destination good = dest(true, "abcd-1234", "rtmp://a.example/live");
  EXPECT_EQ(go_live_label({}), "GO LIVE");
  EXPECT_EQ(go_live_label({good}), "GO LIVE");
  EXPECT_EQ(go_live_label({good, good, good}), "GO LIVE (3)");
  EXPECT_EQ(go_live_label({good, dest(false, "k", "rtmp://a/live"), dest(true, "  ", "rtmp://a/live"),
                           dest(true, "k", "a.example/live")}),
            "GO LIVE");
}

TEST(TopBar, EndBreakCountdown) {
  EXPECT_EQ(end_break_label(std::nullopt, 10), "END BREAK");
  // The second argument is taken off the time left and the rest rounded up: 75.2 - 10 = 65.2 gives
  // 66 s, or 01:06. At 10 or less nothing remains to count.
  EXPECT_EQ(end_break_label(75.2, 10), "END BREAK  01:06");
  EXPECT_EQ(end_break_label(10.2, 10), "END BREAK  00:01");
  EXPECT_EQ(end_break_label(10, 10), "END BREAK  Starting now");
  EXPECT_EQ(end_break_label(9, 10), "END BREAK  Starting now");
}

TEST(TopBar, ProjectorButtonTellsWhatAClickDoes) {
  const std::string open_hover = projector_button_texts(true, false).hover;
  for (const bool compact : {false, true}) {
    EXPECT_EQ(projector_button_texts(true, compact).hover, open_hover);
    const ButtonTexts close = projector_button_texts(false, compact);
    EXPECT_NE(close.hover, open_hover) << close.label;
    // The search is case-sensitive, so the hover needs "close" in small letters in both forms.
    EXPECT_NE(std::string(close.hover).find("close"), std::string::npos) << close.label;
  }
  EXPECT_STREQ(projector_button_texts(false, false).label, "Close projector");
  EXPECT_STREQ(projector_button_texts(true, true).label, "Projector");
}

TEST(SlideStrip, ColumnsAndCardWidths) {
  struct Case {
    float width;
    size_t columns;
    float card;
  };
  // Cards share the width less gaps of 8: (436 - 8) / 2 = 214. At 435 two cards would get 213.5
  // each, so one takes the whole width. Four at 1000 give (1000 - 24) / 4 = 244. A width of 0
  // still gives one column.
  const Case cases[] = {{436, 2, 214}, {435, 1, 435}, {200, 1, 200}, {0, 1, 0}, {1000, 4, 244}, {666, 3, 216.666f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const StripGeometry g = strip_geometry(c.width);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_NEAR(g.card_width, c.card, 0.01);
  }
}

TEST(CentralArea, CardTextsAndHeaderStates) {
  Slide verse;
  verse.text = "For God so loved the world";
  // The index counts from 0 and the card from 1; a label, once set, takes the number's place.
  EXPECT_EQ(slide_card_corner(verse, 4), "5");
  EXPECT_EQ(slide_card_body(verse), "For God so loved the world");
  verse.label = "John 3:16";
  EXPECT_EQ(slide_card_corner(verse, 4), "John 3:16");
  Slide film;
  film.kind = SlideKind::Media;
  // A media slide shows its label, so this text must not appear.
  film.text = "ignored";
  film.label = "Welcome video";
  EXPECT_EQ(slide_card_body(film), "▶ Welcome video");

  // The monitor header: the screen says whether its window is open; the stream says its phase,
  // and how its window opens when that is not open.
  using P = StreamPhase;
  const struct {
    int output;
    const char* mode;
    // For output 1 the mode is added after the phase only while the window is open. For output 0
    // an open window shows the mode alone, even on air.
    bool window_closed;
    StreamPhase phase;
    const char* text;
  } headers[] = {
      {0, "Open in a window", true, P::NotLive, "Projector closed · right-click to show"},
      {0, "Open in a window", false, P::OnAir, "Open in a window"},
      {1, "Mini window on top", true, P::OnAir, "On air"},
      {1, "Mini window on top", false, P::OnAir, "On air · Mini window on top"},
      {1, "Open in a window", true, P::Connecting, "Connecting…"},
      {1, "Open in a window", false, P::Connecting, "Connecting… · Open in a window"},
      {1, "Open in a window", true, P::NotLive, "Not live"},
      {1, "Open in a window", false, P::NotLive, "Not live · Open in a window"},
  };
  for (const auto& h : headers) {
    EXPECT_EQ(monitor_state_text(h.output, h.mode, h.window_closed, h.phase), h.text)
        << h.output << " " << h.mode << " " << h.window_closed;
  }

  // The end-live question: END LIVE's, and closing the window's while live or recording.
  const struct {
    EndQuestion question;
    // Streaming outranks recording: when both run, quitting asks about the live stream.
    bool streaming, recording;
    const char* heading;
    const char* keep;
  } questions[] = {
      {EndQuestion::EndLive, true, true, "End the live stream?", "Keep streaming"},
      {EndQuestion::Quit, true, false, "End the live stream and quit Vesperine?", "Keep streaming"},
      {EndQuestion::Quit, true, true, "End the live stream and quit Vesperine?", "Keep streaming"},
      {EndQuestion::Quit, false, true, "Stop the recording and quit Vesperine?", "Keep recording"},
  };
  for (const auto& q : questions) {
    const EndQuestionTexts texts = end_question_texts(q.question, q.streaming, q.recording);
    EXPECT_STREQ(texts.heading, q.heading);
    EXPECT_STREQ(texts.keep, q.keep);
  }

  EXPECT_EQ(layout_row_output(ClickTarget::StreamOnly, false), 1);
  EXPECT_EQ(layout_row_output(ClickTarget::StreamOnly, true), 0);  // same picture: the screen's
  EXPECT_EQ(layout_row_output(ClickTarget::ScreenOnly, false), 0);
  EXPECT_EQ(layout_row_output(ClickTarget::Both, false), 0);

  // Both badges can show at once, BLACK first. The outer brackets keep the macro from splitting
  // its arguments at the list's comma.
  EXPECT_EQ(monitor_badge_texts(true, true), (std::vector<std::string>{"BLACK", "BREAK"}));
  EXPECT_TRUE(monitor_badge_texts(false, false).empty());
}

}  // namespace
}  // namespace vesperine::test
