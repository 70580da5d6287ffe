/*
 * Drives the saver through a real folder and compares the file left behind with serialize_saved.
 * Saves are queued, waited for, and their outcomes drained from results(). Destruction order
 * matters: the saver goes before the store and folder it uses.
 */
#include "model/settings_saver.h"

#include <gtest/gtest.h>

#include <atomic>

#include "model/settings_file.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

Saved named(const std::string& church) {
  Saved saved;
  saved.settings.church_name = church;
  return saved;
}

TEST(SettingsSaver, WritesTheNewestStateAndReportsEachFinishedSave) {
  test::TempDir tmp;
  SettingsStore store(tmp.path().string());
  std::atomic<int> wakeups{0};
  SettingsSaver saver(store, [&] { ++wakeups; });
  for (int i = 0; i < 50; ++i) saver.save(named("Church " + std::to_string(i)));
  saver.wait_until_idle();
  EXPECT_EQ(test::read_file(store.path()), serialize_saved(named("Church 49")));
  int outcomes = 0;
  while (auto outcome = saver.results().try_recv()) {
    EXPECT_FALSE(*outcome);
    ++outcomes;
  }
  // Saves not begun when a newer one came are dropped; the last one always runs.
  EXPECT_GE(outcomes, 1);
  EXPECT_LE(outcomes, 50);
  // The callback must have run once per finished save before wait_until_idle returns, or the
  // counts would differ.
  EXPECT_EQ(wakeups, outcomes);
}

TEST(SettingsSaver, FailureReachesTheResultsAndClosingFinishesThePendingSave) {
  test::TempDir tmp;
  test::write_file(tmp / "not a folder", "x");
  SettingsStore broken((tmp / "not a folder").string());
  {
    SettingsSaver saver(broken);
    saver.save(named("A"));
    saver.wait_until_idle();
    auto outcome = saver.results().try_recv();
    // The outer optional says that an outcome arrived, the inner one that the save failed.
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->problem, SaveProblem::FolderMissing);
  }
  SettingsStore store((tmp / "Vesperine").string());
  {
    SettingsSaver saver(store);
    // Nothing waits here, so leaving the scope has to finish the write.
    saver.save(named("B"));
  }
  EXPECT_EQ(test::read_file(store.path()), serialize_saved(named("B")));
}

}  // namespace
}  // namespace vesperine
