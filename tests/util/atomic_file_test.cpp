#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace vesperine {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(AtomicFile, WritesWithExactModeWhateverTheUmaskAndOldFiles) {
  test::TempDir dir;
  const fs::path target = dir / "out.json";
  test::write_file(target, "old");
  test::write_file(dir / "out.json.tmp", "stale");
  ::chmod((dir / "out.json.tmp").c_str(), 0644);
  ::chmod(target.c_str(), 0644);
  const mode_t old_mask = ::umask(0077);
  const Status status = write_file_atomically(target, "new bytes");
  ::umask(old_mask);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::read_file(target), "new bytes");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(fs::exists(dir / "out.json.tmp"));

  ASSERT_TRUE(write_file_atomically(target, "public", {.mode = 0644}).ok());
  EXPECT_EQ(mode_of(target), 0644u);
}

TEST(AtomicFile, DoesNotFollowALinkAtTheTemporaryPath) {
  test::TempDir dir;
  const fs::path victim = dir / "victim";
  test::write_file(victim, "precious");
  fs::create_symlink(victim, dir / "out.tmp");
  ASSERT_TRUE(write_file_atomically(dir / "out", "data").ok());
  EXPECT_EQ(test::read_file(victim), "precious");
  EXPECT_EQ(test::read_file(dir / "out"), "data");
  EXPECT_FALSE(fs::is_symlink(dir / "out"));
}

TEST(AtomicFile, FailedRenameKeepsTheOldFileAndACompleteTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir / "out";
  test::write_file(target, "old");
  AtomicWriteOptions options;
  options.temp_path = dir / "out.part";
  options.rename = [](const std::string&, const std::string&) { return EIO; };
  const Status status = write_file_atomically(target, "new", options);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("Couldn't replace"), std::string::npos);
  EXPECT_EQ(test::read_file(target), "old");
  EXPECT_EQ(test::read_file(dir / "out.part"), "new");
}

TEST(AtomicFile, MissingFolderIsAnError) {
  test::TempDir dir;
  const Status status = write_file_atomically(dir / "no" / "such" / "file", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("Couldn't create"), std::string::npos);
}

TEST(AtomicFile, ParentDirectory) {
  EXPECT_EQ(parent_directory("a/b/c"), "a/b");
  EXPECT_EQ(parent_directory("c"), ".");
  EXPECT_EQ(parent_directory("/c"), "/");
}

}  // namespace
}  // namespace vesperine
