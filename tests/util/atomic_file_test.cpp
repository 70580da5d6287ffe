/*
 * Checks, on real files in a temporary folder, that replacing a file leaves either the whole old
 * content or the whole new one, with the requested mode and no temporary file beside it. Failures
 * are produced by a replaced rename, bad paths and a file size limit, and must come back as
 * errors. The tests list the folder afterwards, since a leftover file would show only there.
 * Settings that belong to the whole process are either restored or changed in a child process.
 */
#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace vesperine {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would report its own mode. The mask keeps the permission and special bits
// and drops the file type.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Sorted because a directory is listed in no fixed order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, WritesWithExactModeWhateverTheUmaskAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir / "out.json";
  test::write_file(target, "old");
  ::chmod(target.c_str(), 0644);
  const mode_t old_mask = ::umask(0077);
  // The result is checked only after the umask is restored: a failing ASSERT returns at once and
  // would leave 0077 to the tests that follow.
  const Status status = write_file_atomically(target, "new bytes");
  ::umask(old_mask);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::read_file(target), "new bytes");
  // The default mode is 0600; the 0644 of the replaced file is not carried over.
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.json"});

  ASSERT_TRUE(write_file_atomically(target, "public", {.mode = 0644}).ok());
  EXPECT_EQ(mode_of(target), 0644u);
}

// Writers that share a temporary file install each other's half-written bytes.
TEST(AtomicFile, ConcurrentWritersNeverInstallAPartialFile) {
  test::TempDir dir;
  const std::string target = (dir / "out").string();
  // Each content is one repeated letter, so a mixed or shortened file equals neither string.
  const std::string a(256 * 1024, 'a');
  const std::string b(256 * 1024, 'b');
  // Installed before the reader starts, which would otherwise find no file and fail.
  ASSERT_TRUE(write_file_atomically(target, a).ok());
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 100; ++i) {
      if (!write_file_atomically(target, bytes).ok()) ++failures;
    }
  };
  std::thread reader([&] {
    while (!stop) {
      const std::string seen = test::read_file(target);
      ASSERT_TRUE(seen == a || seen == b) << "a file of " << seen.size() << " bytes was installed";
    }
  });
  std::thread first(writer, a);
  std::thread second(writer, b);
  first.join();
  second.join();
  // Set only after both writers have ended, so the reader keeps checking through all 200
  // replacements.
  stop = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out"});
}

TEST(AtomicFile, FailedRenameKeepsTheOldFileAndRemovesItsTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir / "out";
  test::write_file(target, "old");
  AtomicWriteOptions options;
  // Stands in for the system's rename and returns an errno value. By then the new bytes are
  // written, so the temporary file has to be removed.
  options.rename = [](const std::string&, const std::string&) { return EIO; };
  const auto failed = replace_file_atomically(target, "new", options);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, EIO);
  EXPECT_EQ(failed->detail, "Couldn't replace " + target.string() + ": Input/output error");
  EXPECT_EQ(test::read_file(target), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out"});
}

TEST(AtomicFile, MissingFolderOrAFileForAFolderIsAnError) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  // Missing folders are not created; the write fails with ENOENT.
  const auto missing = replace_file_atomically(dir / "no" / "such" / "file", "x");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->error, ENOENT);
  const auto under_file = replace_file_atomically(dir / "file" / "out", "x");
  ASSERT_TRUE(under_file);
  EXPECT_EQ(under_file->error, ENOTDIR);
}

TEST(AtomicFile, TemporaryFileNames) {
  EXPECT_TRUE(is_temp_file_name_of("vesperine.json.a1B2c3.tmp", "vesperine.json"));
  // The part between the name and ".tmp" is required, so this name doesn't count.
  EXPECT_FALSE(is_temp_file_name_of("vesperine.json.tmp", "vesperine.json"));
  EXPECT_FALSE(is_temp_file_name_of("vesperine.json.a1B2c3.tmp", "other.json"));
  EXPECT_FALSE(is_temp_file_name_of("vesperine.json.a1B2c3", "vesperine.json"));
}

TEST(AtomicFile, FinalLinkTarget) {
  test::TempDir dir;
  test::write_file(dir / "real", "x");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "real", dir / "absolute");
  // A relative target counts from the link's own folder: "../real" in sub is dir/real.
  fs::create_symlink("../real", dir / "sub" / "relative");
  fs::create_symlink("sub/relative", dir / "chain");
  fs::create_symlink("not yet", dir / "dangling");
  EXPECT_EQ(final_link_target((dir / "real").string()), (dir / "real").string());
  EXPECT_EQ(final_link_target((dir / "absolute").string()), (dir / "real").string());
  // Following the chain may leave "sub/.." in the path, so it is normalised before comparing.
  EXPECT_EQ(fs::weakly_canonical(final_link_target((dir / "chain").string())), dir / "real");
  // A link to a file that doesn't exist yet still gives the name it points to.
  EXPECT_EQ(final_link_target((dir / "dangling").string()), (dir / "not yet").string());
  EXPECT_EQ(final_link_target((dir / "missing").string()), (dir / "missing").string());
}

TEST(AtomicFile, WriteBeyondTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
  test::TempDir dir;
  const std::string target = (dir / "big").string();
  // The size limit and the ignored signal would stay with the process, so they are set in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends a process that writes past its limit. Once it is ignored, the write
    // fails with EFBIG instead.
    ignore_file_size_signal();
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // 100000 bytes can't fit in 4096. The child then leaves through _exit, which runs no
    // destructors, so dir stays for the parent to examine.
    const auto failed = replace_file_atomically(target, std::string(100000, 'x'));
    ::_exit(failed && failed->error == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(AtomicFile, ParentDirectory) {
  EXPECT_EQ(parent_directory("a/b/c"), "a/b");
  EXPECT_EQ(parent_directory("c"), ".");
  EXPECT_EQ(parent_directory("/c"), "/");
}

}  // namespace
}  // namespace vesperine
