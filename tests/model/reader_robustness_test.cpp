// Random damage to a sound file never crashes the reader, and whatever it accepts writes back to
// a file it accepts again (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/settings_file.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

TEST(ReaderRobustness, RandomMutationsOfTheGoldenFile) {
  const std::string golden =
      test::read_file(test::source_path("tests/model/data/fresh_start_settings.json"));
  const std::string alphabet = "{}[]\",:0123456789.eE-+ \\ntfu\x80\xC3\xFF";
  std::mt19937 random(7);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = golden;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % text.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 4) {
        case 0: text[at] = c; break;
        case 1: text = text.substr(0, at) + c + text.substr(at); break;
        case 2:
          text = text.substr(0, at) + text.substr(std::min(text.size(), at + 1 + random() % 8));
          break;
        default: text.resize(at); break;
      }
      if (text.empty()) text.push_back('{');
    }
    const Result<Saved> read = parse_saved(text);
    if (!read.ok()) continue;
    ++accepted;
    const std::string again = serialize_saved(*read);
    const Result<Saved> reread = parse_saved(again);
    ASSERT_TRUE(reread.ok()) << reread.error();
    EXPECT_EQ(serialize_saved(*reread), again);
  }
  EXPECT_GT(accepted, 0);  // some edits (inside texts, white space) keep the file readable
}

}  // namespace
}  // namespace vesperine
