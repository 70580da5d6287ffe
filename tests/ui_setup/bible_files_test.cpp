// Adding a verse-per-line Bible file: the status line, the list of Bibles and the copy kept in
// the Bibles folder, on real files in a temporary folder (a real FIFO and device among them).
#include "ui_setup/bible_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "bible/vpl.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace vesperine::test {
namespace {

std::string vpl_text(size_t verses, const std::string& word = "word") {
  std::string text;
  for (size_t i = 1; i <= verses; ++i) text += "JHN 1:" + std::to_string(i) + " " + word + " " + std::to_string(i) + "\n";
  return text;
}

std::vector<std::string> codes(const std::vector<Bible>& bibles) {
  std::vector<std::string> out;
  for (const Bible& b : bibles) out.push_back(b.abbr() + "/" + b.name());
  return out;
}

// The worker's steps one after another, as the program does them across two threads.
std::string add_bible_file(std::vector<Bible>& bibles, const std::filesystem::path& file,
                           const std::filesystem::path& bibles_dir) {
  return take_bible_file(bibles, read_bible_file(bible_file_request(bibles, file, bibles_dir)));
}

class BibleFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<Verse> verses = {{0, 1, 1, "In the beginning"}};
    bibles.emplace_back("WEB", "World English Bible", verses);
    bibles.emplace_back("KJV", "King James Version", verses);
  }
  std::filesystem::path bibles_dir() const { return dir / "config/bibles"; }
  std::filesystem::path fixture(const std::string& name, const std::string& text) const {
    write_file(dir / name, text);
    return dir / name;
  }
  TempDir dir;
  std::vector<Bible> bibles;
};

TEST_F(BibleFilesTest, AddsTheBibleAndKeepsACopyUnderItsOwnName) {
  const std::string text = vpl_text(120);
  EXPECT_EQ(add_bible_file(bibles, fixture("eng-web_vpl.txt", text), bibles_dir()), "Added WEB2 with 120 verses");
  EXPECT_EQ(codes(bibles), (std::vector<std::string>{"WEB/World English Bible", "KJV/King James Version",
                                                     "WEB2/eng-web_vpl"}));
  EXPECT_EQ(read_file(bibles_dir() / "eng-web_vpl.txt"), text);

  EXPECT_EQ(add_bible_file(bibles, fixture("my.bible.txt", vpl_text(100)), bibles_dir()), "Added MYBIBLE with 100 verses");
  EXPECT_EQ(bibles.back().name(), "my.bible");
  EXPECT_TRUE(std::filesystem::exists(bibles_dir() / "my.bible.txt"));
}

TEST_F(BibleFilesTest, AddingTheSameFileAgainReplacesItUnderTheSameCode) {
  add_bible_file(bibles, fixture("eng-web_vpl.txt", vpl_text(120)), bibles_dir());
  const std::string newer = vpl_text(130, "newer");
  EXPECT_EQ(add_bible_file(bibles, fixture("eng-web_vpl.txt", newer), bibles_dir()), "Added WEB2 with 130 verses");
  EXPECT_EQ(bibles.size(), 3u);
  EXPECT_EQ(read_file(bibles_dir() / "eng-web_vpl.txt"), newer);
}

TEST_F(BibleFilesTest, AFailedReAddKeepsTheEarlierCopy) {
  add_bible_file(bibles, fixture("eng-web_vpl.txt", vpl_text(120)), bibles_dir());
  EXPECT_EQ(add_bible_file(bibles, fixture("eng-web_vpl.txt", vpl_text(50)), bibles_dir()),
            "That file doesn't look like a verse-per-line Bible");
  ASSERT_EQ(bibles.size(), 3u);
  EXPECT_EQ(bibles.back().verses().size(), 120u);
}

TEST_F(BibleFilesTest, AFileNamedLikeABuiltInNeverReplacesIt) {
  EXPECT_EQ(add_bible_file(bibles, fixture("World English Bible.txt", vpl_text(100)), bibles_dir()),
            "Added WORLDENG with 100 verses");
  EXPECT_EQ(bibles.size(), 3u);
  EXPECT_EQ(bibles[0].abbr(), "WEB");
}

TEST_F(BibleFilesTest, UnreadableFilesSayWhy) {
  const std::string before = codes(bibles)[0];
  EXPECT_EQ(add_bible_file(bibles, dir / "missing.txt", bibles_dir()),
            "Couldn't read the file: No such file or directory");
  const std::string latin1 = vpl_text(120) + "JHN 2:1 caf\xE9\n";
  EXPECT_EQ(add_bible_file(bibles, fixture("latin.txt", latin1), bibles_dir()),
            "Couldn't read the file: it isn't UTF-8 text");
  EXPECT_EQ(bibles.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(bibles_dir()));
}

// Files that would never end or never come: each is refused at once with a sentence, without
// waiting for a writer or reading on and on.
TEST_F(BibleFilesTest, AFifoADeviceAndAHugeFileAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  write_file(dir / "huge.txt", "");
  std::filesystem::resize_file(dir / "huge.txt", kMaxBibleFileBytes + 1);  // sparse: no disk used
  const struct {
    std::filesystem::path file;
    std::string status;
  } cases[] = {
      {dir / "pipe.txt", "Couldn't read the file: it isn't an ordinary file (it may be a folder, a device or a pipe)"},
      {"/dev/zero", "Couldn't read the file: it isn't an ordinary file (it may be a folder, a device or a pipe)"},
      {dir / "huge.txt", "Couldn't read the file: it is larger than 256 MB, far too large for a Bible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const BibleFileRequest request = bible_file_request(bibles, c.file, bibles_dir());
    auto read = std::async(std::launch::async, [&] { return read_bible_file(request); });
    if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Let a reader stuck on the FIFO go, so the test can end.
      const int writer = ::open((dir / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      FAIL() << "still reading after a minute";
    }
    EXPECT_EQ(take_bible_file(bibles, read.get()), c.status);
    EXPECT_EQ(bibles.size(), 2u);
  }
  EXPECT_FALSE(std::filesystem::exists(bibles_dir()));
}

TEST_F(BibleFilesTest, ACopyThatCannotBeWrittenIsSaidButTheBibleIsUsable) {
  write_file(dir / "config", "a file where the folder should be");
  const std::string status = add_bible_file(bibles, fixture("eng-kjv_vpl.txt", vpl_text(100)), bibles_dir());
  EXPECT_TRUE(status.starts_with("Added KJV2 with 100 verses, but couldn't keep a copy for next time: ")) << status;
  EXPECT_EQ(bibles.size(), 3u);
}

// Under a file-size limit smaller than the Bible (`ulimit -f`, in a child process so the limit
// stays there), the copy fails with the system's reason and the Bible is still added.
TEST_F(BibleFilesTest, ACopyOverTheFileSizeLimitSaysSo) {
  const std::filesystem::path file = fixture("eng-kjv_vpl.txt", vpl_text(200));
  const std::string status = under_file_size_limit(1024, [&] { return add_bible_file(bibles, file, bibles_dir()); });
  EXPECT_EQ(status, "Added KJV2 with 200 verses, but couldn't keep a copy for next time: File too large");
  EXPECT_TRUE(std::filesystem::is_empty(bibles_dir()));  // nothing half-written
}

}  // namespace
}  // namespace vesperine::test
