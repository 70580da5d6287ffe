/*
 * Checks the wording of counted nouns and of lists of names.
 */
#include "util/wording.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

TEST(Wording, CountsTakeTheSingularOnlyForOne) {
  struct Case {
    size_t count;
    const char* text;
  } cases[] = {{0, "0 verses found"}, {1, "1 verse found"}, {2, "2 verses found"}, {11, "11 verses found"},
               {21, "21 verses found"}, {101, "101 verses found"}};
  // 21 and 101 end in 1 and still take the plural, so only the whole number counts, not its last
  // digit.
  for (const auto& c : cases) {
    EXPECT_EQ(count_of(c.count, "verse", "verses") + " found", c.text);
  }
}

TEST(Wording, NameListsJoinTheLastNameWithItsWord) {
  struct Case {
    std::vector<std::string> names;
    const char* joint;
    const char* text;
  } cases[] = {
      {{}, "and", ""},
      {{"Twitch"}, "and", "Twitch"},
      {{"Twitch", "YouTube"}, "and", "Twitch and YouTube"},
      {{"Twitch", "YouTube", "Church site"}, "or", "Twitch, YouTube or Church site"},
  };
  // The joining word replaces the last comma; with one name or none it does not appear.
  for (const auto& c : cases) {
    EXPECT_EQ(join_names(c.names, c.joint), c.text);
  }
}

}  // namespace
}  // namespace vesperine
