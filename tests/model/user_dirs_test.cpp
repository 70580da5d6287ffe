/*
 * Checks how the videos folder is read from user-dirs text and how the default recording folder
 * follows from it, from the home folder or from neither.
 */
#include "model/user_dirs.h"

#include <gtest/gtest.h>

#include "model/settings.h"

namespace vesperine {
namespace {

TEST(UserDirs, VideosFolderFromUserDirsFile) {
  struct Row {
    const char* text;
    std::optional<std::string> videos;
  };
  const std::vector<Row> rows = {
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "/home/op/Videos"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"/data/Films/\"\n", "/data/Films"},
      {"XDG_VIDEOS_DIR=\"$HOME/My\\ Videos\"", "/home/op/My Videos"},
      {"XDG_VIDEOS_DIR=\"$HOME/\"\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"relative\"\n", std::nullopt},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_user_dirs_videos(row.text, "/home/op"), row.videos);
  }
}

TEST(UserDirs, DefaultRecordingFolder) {
  EXPECT_EQ(default_record_dir("/home/op/Videos", "/home/op"),
            "/home/op/Videos/Vesperine recordings");
  EXPECT_EQ(default_record_dir(std::nullopt, "/home/op"), "/home/op/Vesperine recordings");
  EXPECT_EQ(default_record_dir(std::nullopt, std::nullopt), "recordings");
  // The invalid byte \xFF becomes U+FFFD, so the result is valid UTF-8.
  EXPECT_EQ(default_record_dir("/home/\xFF", std::nullopt), "/home/\uFFFD/Vesperine recordings");
}

}  // namespace
}  // namespace vesperine
