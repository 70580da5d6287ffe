// The Bibles load on a "bible-load" worker at start (decompressing and indexing the built-in
// texts takes about half a second), so the window shows its first frame meanwhile. A passage or
// a word search asked for while they load is kept and carried out once they are here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bible/bible.h"
#include "util/channel.h"

namespace vesperine {

struct App;

struct PassageRequest {
  uint8_t book = 0;
  uint16_t chapter = 0;
  std::optional<uint16_t> verse;
  std::optional<uint16_t> last_verse;
  bool show_now = false;
};

struct BibleLoad {
  Receiver<std::vector<Bible>> result;
  std::thread worker;  // joined when the result is taken, or when the App goes away
  std::optional<PassageRequest> passage;  // the last one asked for
  std::optional<std::string> search;      // the words of the last search asked for
  BibleLoad() = default;
  BibleLoad(BibleLoad&&) = default;
  BibleLoad& operator=(BibleLoad&&) = default;
  ~BibleLoad();
};

// Starts `load` on a worker; `wakeup` (may be empty) is called once its result is ready. Without
// a thread to spare the Bibles are loaded here.
void start_loading_bibles(App& app, std::function<std::vector<Bible>()> load, std::function<void()> wakeup);
bool bibles_loading(const App& app);
// Once per frame: when the Bibles arrived, stores them in App.bibles (a Bible the operator added
// meanwhile is kept) and carries out the passage and the search asked for meanwhile.
void finish_loading_bibles(App& app);
// Waits for the Bibles (screenshot pictures show them from the first frame).
void wait_for_bibles(App& app);

}  // namespace vesperine
