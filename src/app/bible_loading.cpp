/*
 * Loads the Bibles on a worker thread and passes them to the app through a channel. While
 * app.bible_load is set, loading is under way. finish_loading_bibles polls for the result and
 * wait_for_bibles blocks for it; both then merge it and carry out the kept requests.
 */
#include "app/bible_loading.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/app.h"
#include "ui_library/library_column.h"
#include "util/thread_name.h"

namespace vesperine {

// Destroying a std::thread that is still joinable ends the program, so the worker is always waited
// for here.
BibleLoad::~BibleLoad() {
  if (worker.joinable()) worker.join();
}

void start_loading_bibles(App& app, std::function<std::vector<Bible>()> load, std::function<void()> wakeup) {
  auto [sender, receiver] = unbounded_channel<std::vector<Bible>>();
  BibleLoad pending;
  pending.result = std::move(receiver);
  try {
    pending.worker = std::thread([load, wakeup, sender = std::move(sender)]() mutable {
      set_thread_name("bible-load");
      sender.send(load());
      sender.reset();
      if (wakeup) wakeup();
    });
  } catch (const std::system_error&) {
    app.bibles = load();  // no thread to spare
    return;
  }
  app.bible_load = std::move(pending);
}

bool bibles_loading(const App& app) { return app.bible_load.has_value(); }

namespace {

void take_bibles(App& app, std::optional<std::vector<Bible>> loaded, BibleLoad& load) {
  // A worker that ended without a result counts as an empty list, so the Bibles the operator added
  // still remain.
  std::vector<Bible> list = loaded ? std::move(*loaded) : std::vector<Bible>();
  // A Bible file the operator added meanwhile is newer than the one of its name or code that
  // the worker may have read from the folder.
  for (Bible& added : app.bibles) {
    std::erase_if(list, [&](const Bible& b) { return b.abbr() == added.abbr() || b.name() == added.name(); });
    list.push_back(std::move(added));
  }
  app.bibles = std::move(list);
  if (load.passage) {
    const PassageRequest& p = *load.passage;
    show_bible_passage(app, p.book, p.chapter, p.verse, p.last_verse, p.show_now);
  }
  if (load.search) search_bible_words(app, *load.search);
}

}  // namespace

void finish_loading_bibles(App& app) {
  if (!app.bible_load) return;
  RecvStatus status = RecvStatus::Empty;
  auto loaded = app.bible_load->result.try_recv(&status);
  if (!loaded && status != RecvStatus::Closed) return;
  BibleLoad load = std::move(*app.bible_load);
  // Cleared before take_bibles, so bibles_loading is already false when the kept passage and
  // search run. The worker is joined when the local load goes out of scope.
  app.bible_load.reset();
  take_bibles(app, std::move(loaded), load);
}

void wait_for_bibles(App& app) {
  if (!app.bible_load) return;
  auto loaded = app.bible_load->result.recv();
  BibleLoad load = std::move(*app.bible_load);
  app.bible_load.reset();
  take_bibles(app, std::move(loaded), load);
}

}  // namespace vesperine
