/*
 * Works out from the clock, less the paused time, how many pictures FFmpeg is owed, and counts
 * those handed over. Every `now` must come from the same clock.
 */
#include "stream/pacing.h"

#include <algorithm>
#include <cmath>

#include "util/numeric.h"

namespace vesperine {

bool pacing_set_paused(Pacing& pacing, bool paused, double now) {
  if (pacing.paused == paused) return false;
  pacing.paused = paused;
  if (paused) {
    pacing.paused_since = now;
  } else if (pacing.paused_since) {
    pacing.paused_total += std::max(0.0, now - *pacing.paused_since);
    pacing.paused_since.reset();
  }
  return true;
}

uint64_t pacing_frames_due(Pacing& pacing, double now, uint64_t* dropped) {
  if (pacing.paused) return 0;
  if (!pacing.started) {
    pacing.started = true;
    pacing.start = now;
    // A pause that ended before the first frame is no gap in this encoder's picture.
    pacing.paused_before_start = pacing.paused_total;
  }
  const double paused = pacing.paused_total - pacing.paused_before_start;
  const double elapsed = std::max(0.0, now - pacing.start - paused);
  // The first frame is due at once, hence the + 1: 0.5 s gives 15 + 1 = 16 frames, so with 14 sent
  // 2 are due. The largest value is left as it is, since adding 1 would wrap it to 0.
  const uint64_t whole = saturate_floor<uint64_t>(elapsed * kEncoderFrameRate);
  const uint64_t target = whole == UINT64_MAX ? whole : whole + 1;
  uint64_t due = target > pacing.sent ? target - pacing.sent : 0;
  if (due > kMaxOwedFrames) {
    // With 1000 due, 700 count as sent and dropped, and 300 stay owed.
    const uint64_t skipped = due - kMaxOwedFrames;
    if (dropped) *dropped += skipped;
    pacing.sent += skipped;
    due = kMaxOwedFrames;
  }
  return due;
}

uint64_t pacing_offer(Pacing& pacing, double now, const std::function<bool()>& try_send,
                      uint64_t* dropped) {
  const uint64_t due = pacing_frames_due(pacing, now, dropped);
  uint64_t sent = 0;
  while (sent < due && try_send()) {
    ++sent;
    // Counted only after try_send accepts, so a refused frame is due again next time.
    ++pacing.sent;
  }
  return sent;
}

}  // namespace vesperine
