// Loading the bibles folder: which files are taken, in what order, and their short codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "bible/bible.h"
#include "support/temp_dir.h"

namespace vesperine {
namespace {

using test::TempDir;
using test::write_file;

// `count` verse-per-line lines of Genesis 1 whose texts start with `tag`.
std::string vpl_text(const std::string& tag, int count, const std::string& eol = "\n") {
  // The title line holds no reference and adds no verse: a count of 100 loads as exactly 100
  // verses.
  std::string text = "Title of the translation" + eol;
  for (int i = 1; i <= count; ++i) text += "GEN 1:" + std::to_string(i) + " " + tag + eol;
  return text;
}

std::vector<std::pair<std::string, std::string>> added(const std::vector<Bible>& bibles) {
  std::vector<std::pair<std::string, std::string>> out;
  // The first two entries are the built-in Bibles; what is left came from the folder, in load
  // order.
  for (size_t i = 2; i < bibles.size(); ++i) out.emplace_back(bibles[i].abbr(), bibles[i].name());
  return out;
}

TEST(LoadBibles, BuiltinsOnlyWithoutAUsableFolder) {
  TempDir dir;
  write_file(dir / "not a folder.txt", vpl_text("x", 100));
  const std::vector<std::optional<std::filesystem::path>> folders = {
      std::nullopt, dir / "missing", dir / "not a folder.txt", dir.path()};
  for (const auto& folder : folders) {
    const auto bibles = load_bibles(folder);
    // Only the temporary folder itself adds a Bible, from the text file inside it. That same file
    // passed as if it were the folder adds nothing.
    ASSERT_EQ(bibles.size(), folder == dir.path() ? 3u : 2u);
    EXPECT_EQ(bibles[0].abbr(), "WEB");
    EXPECT_EQ(bibles[1].abbr(), "KJV");
  }
}

TEST(LoadBibles, TakesTxtFilesInNameOrder) {
  TempDir dir;
  write_file(dir / "b.txt", vpl_text("b", 100));
  write_file(dir / "a.txt", "\xEF\xBB\xBF" + vpl_text("a", 100, "\r\n"));  // BOM and CR LF
  // The ending is matched by case, so this file is passed over although its content would do.
  write_file(dir / "c.TXT", vpl_text("c", 100));
  write_file(dir / "notes.md", vpl_text("n", 100));
  // Together with hundred.txt this marks the limit: 99 verses are too few, 100 are enough.
  write_file(dir / "short.txt", vpl_text("s", 99));
  write_file(dir / "latin1.txt", vpl_text("caf\xE9", 100));  // not UTF-8
  write_file(dir / "hundred.txt", vpl_text("h", 100));
  // A directory with a fitting name is neither read as a Bible nor searched, even though the file
  // in it has enough verses.
  std::filesystem::create_directory(dir / "sub.txt");
  write_file(dir / "sub.txt" / "inner.txt", vpl_text("i", 100));
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);  // never written: reading it would wait for ever

  const auto bibles = load_bibles(dir.path());
  EXPECT_EQ(added(bibles), (std::vector<std::pair<std::string, std::string>>{
                               {"A", "a"}, {"B", "b"}, {"HUNDRED", "hundred"}}));
  ASSERT_EQ(bibles.size(), 5u);
  EXPECT_EQ(bibles[2].verses().size(), 100u);
  EXPECT_EQ(bibles[2].verses()[0].text, "a");
  EXPECT_EQ(bibles[4].verses().size(), 100u);
}

TEST(LoadBibles, ShortCodesStayUnique) {
  TempDir dir;
  write_file(dir / "eng-web_vpl.txt", vpl_text("second", 100));
  write_file(dir / "eng-web.txt", vpl_text("first", 100));
  write_file(dir / "kjv.txt", vpl_text("k", 100));
  write_file(dir / "eng-kjv2006_vpl.txt", vpl_text("k2006", 100));
  const auto bibles = load_bibles(dir.path());
  // The code drops "eng-" and "_vpl" while the name keeps them. WEB and KJV already belong to the
  // built-in Bibles, so eng-web becomes WEB2, eng-web_vpl then gets WEB3, and kjv becomes KJV2.
  // Numbers follow the name order of the files, not the order in which they were written.
  EXPECT_EQ(added(bibles), (std::vector<std::pair<std::string, std::string>>{
                               {"KJV2006", "eng-kjv2006_vpl"},
                               {"WEB2", "eng-web"},
                               {"WEB3", "eng-web_vpl"},
                               {"KJV2", "kjv"}}));
}

}  // namespace
}  // namespace vesperine
