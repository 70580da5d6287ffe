// Saving and loading the settings file with a large library. The autosave runs every 20 s: the
// UI thread only copies what is saved and hands it to the saver's worker, which must stay well
// inside one frame budget; encoding, writing and flushing happen on the worker.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/settings_file.h"
#include "model/settings_saver.h"
#include "model/store.h"

namespace {

vesperine::Saved library_of_1000_songs() {
  vesperine::Saved saved;
  saved.settings.record_dir = "/home/operator/Videos/Vesperine recordings";
  const vesperine::Library starter = vesperine::Library::starter();
  for (int i = 0; i < 1000; ++i) {
    vesperine::Song song = starter.songs[static_cast<size_t>(i % 2)];
    song.title += " " + std::to_string(i);
    saved.library.songs.push_back(std::move(song));
  }
  saved.library.people = starter.people;
  saved.library.caption_script = starter.caption_script;
  return saved;
}

// Through the store: encode, write the temporary file, flush to disk, rename, flush the folder,
// then read and parse the file back.
void BM_SettingsRoundTrip(benchmark::State& state) {
  const vesperine::Saved saved = library_of_1000_songs();
  char pattern[] = "/tmp/vesperine-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  vesperine::SettingsStore store(dir);
  for (auto _ : state) {
    if (store.save_state(saved)) state.SkipWithError("save failed");
    vesperine::LoadOutcome outcome = store.load_saved_state();
    if (!outcome.is<vesperine::LoadOutcome::Loaded>()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(store.path()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsRoundTrip)->Unit(benchmark::kMillisecond);

// The UI thread's part of a save: copying the settings and the library (as the autosave does)
// and handing the copy to the worker, which goes on writing in the background meanwhile.
void BM_SettingsSaveUiThreadPart(benchmark::State& state) {
  const vesperine::Saved saved = library_of_1000_songs();
  char pattern[] = "/tmp/vesperine-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  vesperine::SettingsStore store(dir);
  {
    vesperine::SettingsSaver saver(store);
    for (auto _ : state) {
      vesperine::Saved copy;
      copy.settings = saved.settings;
      copy.library = saved.library;
      copy.state = saved.state;
      saver.save(std::move(copy));
    }
    saver.wait_until_idle();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsSaveUiThreadPart)->Unit(benchmark::kMillisecond);

// The same without the disk: encoding and strict parsing only.
void BM_SettingsRoundTripInMemory(benchmark::State& state) {
  const vesperine::Saved saved = library_of_1000_songs();
  for (auto _ : state) {
    const std::string text = vesperine::serialize_saved(saved);
    vesperine::Result<vesperine::Saved> read = vesperine::parse_saved(text);
    if (!read.ok()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_SettingsRoundTripInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
