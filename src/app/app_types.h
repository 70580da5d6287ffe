// Small types of the operator's window that several panels share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/library.h"
#include "model/slide.h"

namespace vesperine {

// The current slides shown as cards under the monitors.
struct Deck {
  std::string title;                   // a song's title, or "{book} {chapter} · {translation}"
  std::vector<Slide> slides;
  std::optional<size_t> live;          // the card whose slide is on air
  std::optional<size_t> selected;      // the highlighted card
  bool scroll_to_selected = false;     // one-shot request to bring the selected card into view
  std::optional<size_t> song_index;    // the library song the deck was made from
};

// One output's window.
struct OutputWindowMode {
  enum class Kind : uint8_t { Closed, Window, Mini, Full };
  Kind kind = Kind::Closed;
  size_t display = 0;  // Full: index into the display list

  static OutputWindowMode closed() { return {}; }
  static OutputWindowMode window() { return {Kind::Window, 0}; }
  static OutputWindowMode mini() { return {Kind::Mini, 0}; }
  static OutputWindowMode full(size_t display) { return {Kind::Full, display}; }
  bool is_closed() const { return kind == Kind::Closed; }
  // "Window", "Mini", "Full(2)"; empty for Closed.
  std::string debug_text() const;
  friend bool operator==(const OutputWindowMode&, const OutputWindowMode&) = default;
};

enum class LibraryTab : uint8_t { Bible = 0, Songs = 1, Media = 2, Breaks = 3 };
enum class SetupTab : uint8_t { WhereToStream = 0, QualityFfmpeg = 1, SoundScreens = 2, ChurchBible = 3 };
enum class RightTab : uint8_t { Graphics = 0, Sound = 1, Look = 2 };

// The question asked before the live stream ends: by END LIVE, or by closing the main window
// while live or recording.
enum class EndQuestion : uint8_t { EndLive, Quit };

// The program on its way out (src/app/quitting.h): the window keeps drawing while the stream's
// end is sent, the recordings are saved and the sound devices stop, and the event loop ends
// once they have (or the operator chose "Quit now").
struct QuitProgress {
  double since = 0.0;  // when the quit was asked (process clock)
  // "Quit now" was pressed: what the stream's end still had to send is given up; these lines
  // name it.
  bool given_up = false;
  std::vector<std::string> given_up_lines;
  std::optional<double> done_at;  // everything waited for had ended (or its bound had passed)
  bool left = false;              // the event loop was told to end
};
enum class SlideEditorMode : uint8_t { NewItem = 0, EditItem = 1, NotOpen = 2 };
struct SlideEditor {
  SlideEditorMode mode = SlideEditorMode::NotOpen;
  size_t index = 0;  // EditItem: the song's position in the library
  Song item;         // the working copy
};

// One destination's connection check in the Stream setup window.
struct DestinationCheck {
  bool checking = true;
  bool ok = false;
  std::string message;
};

// The result of a destination check: success or a failure text.
struct CheckResult {
  bool ok = false;
  std::string message;
};

}  // namespace vesperine
