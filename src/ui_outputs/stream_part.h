// What the status line says of the live stream: on air or connecting with its figures, the end
// still being sent, or, once a stream failed to start or stopped by itself, that it is not live
// and why, until the next GO LIVE. UI thread.
#pragma once

#include <optional>
#include <string>

namespace vesperine {

struct App;

struct StreamPart {
  enum class Tone { Muted, Amber, Error };
  bool red_dot = false;  // on air; amber otherwise
  Tone tone = Tone::Muted;
  std::string text;
  std::string aside;  // beside a stream that is not live: the recording goes on
};

inline constexpr std::string_view kRecordingGoesOn = "The recording goes on";

// None when there is nothing to say of the stream (it was never started, or ended by END LIVE).
std::optional<StreamPart> stream_part(const App& app);

}  // namespace vesperine
