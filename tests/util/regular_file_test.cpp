/*
 * Checks how paths from outside are opened and read when they may name something other than a
 * regular file. The first test builds one entry of each kind in a temporary folder and puts every
 * path through three calls: a read with a size limit, a check by path alone, and an open. The
 * other two look at the flags left on an opened descriptor and at a file whose mode forbids
 * reading.
 */
#include "util/regular_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vesperine {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, ReadsPlainFilesAndRefusesEverythingElseWithoutWaiting) {
  test::TempDir dir;
  test::write_file(dir / "plain", "bytes");
  // One byte over the limit of 100 passed below, so the smallest excess already counts as too
  // large.
  test::write_file(dir / "big", std::string(101, 'x'));
  fs::create_directory(dir / "folder");
  // Nothing ever writes to this fifo, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "plain", dir / "link");
  fs::create_symlink(dir / "fifo", dir / "link to fifo");
  fs::create_symlink(dir / "nowhere", dir / "dangling");

  struct Case {
    std::string path;
    OutsideFileProblem problem;
  };
  const Case cases[] = {
      {(dir / "plain").string(), OutsideFileProblem::None},
      {(dir / "link").string(), OutsideFileProblem::None},
      {(dir / "missing").string(), OutsideFileProblem::Missing},
      {(dir / "dangling").string(), OutsideFileProblem::Missing},
      {(dir / "plain/below").string(), OutsideFileProblem::Missing},
      {(dir / "folder").string(), OutsideFileProblem::NotARegularFile},
      {(dir / "fifo").string(), OutsideFileProblem::NotARegularFile},
      {(dir / "link to fifo").string(), OutsideFileProblem::NotARegularFile},
      {"/dev/zero", OutsideFileProblem::NotARegularFile},
      {(dir / "big").string(), OutsideFileProblem::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ReadRegularFile read = read_regular_file(c.path, 100);
    EXPECT_EQ(read.problem, c.problem);
    if (c.problem == OutsideFileProblem::None) {
      EXPECT_EQ(read.bytes, "bytes");
    } else {
      EXPECT_TRUE(read.bytes.empty());
    }
    // Only the type and presence are known without opening.
    EXPECT_EQ(regular_file_problem(c.path),
              c.problem == OutsideFileProblem::TooLarge ? OutsideFileProblem::None : c.problem);
    // Opening takes no limit, so the 101-byte file opens although reading it with a limit of 100
    // is refused.
    EXPECT_EQ(open_regular_file(c.path).file.is_open(),
              c.problem == OutsideFileProblem::None || c.problem == OutsideFileProblem::TooLarge);
  }
}

TEST(RegularFile, OpenedDescriptorBlocksAgainAndIsClosedOnExec) {
  test::TempDir dir;
  test::write_file(dir / "plain", "abc");
  const OpenedRegularFile opened = open_regular_file((dir / "plain").string());
  ASSERT_TRUE(opened.file.is_open());
  EXPECT_EQ(opened.file.size(), 3u);
  // F_GETFL returns the status flags and F_GETFD the descriptor's own flags, so the two need
  // separate calls.
  EXPECT_EQ(::fcntl(opened.file.fd(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(opened.file.fd(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(RegularFile, UnreadableFileIsNoPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  test::TempDir dir;
  test::write_file(dir / "secret", "x");
  ::chmod((dir / "secret").c_str(), 0);
  EXPECT_EQ(read_regular_file((dir / "secret").string(), 100).problem,
            OutsideFileProblem::NoPermission);
}

}  // namespace
}  // namespace vesperine
