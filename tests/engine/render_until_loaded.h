// Drawing again until every picture a scene needs is fitted. Fitting runs on the canvas's own
// worker, slowly in a sanitizer build on a busy machine, so the wait is bounded by time, never
// by a count of tries.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vesperine::test {

// Calls `render` (which draws once and says whether pictures are still loading) until it says
// they are not, for at most `limit`. Whether they all arrived; a failure of the test if not.
template <class Render>
bool render_until_loaded(Render render, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (render()) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the pictures were still loading after " << limit.count() << " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vesperine::test
