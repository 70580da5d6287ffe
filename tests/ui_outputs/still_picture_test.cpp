// Still pictures of an output: real PNG files in a temporary folder, written off the UI thread.
#include "ui_outputs/still_picture.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "app/app.h"
#include "support/temp_dir.h"
#include "util/time.h"

namespace vesperine::test {
namespace {

// Saves pictures as PNG files and reads them back with stb_image, so the checks compare pixels and
// not the encoded bytes. The first tests hand write_still_picture a frame directly. The fixture's
// tests go through the App, where a save is started, collected until its toast arrives, and then
// judged by the toast's text and, on success, the file it names.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// A file that cannot be read gives 0 by 0 and no pixels, so the caller's comparisons fail. The 4
// asks for RGBA whatever the file holds; channels gets the file's own count.
Decoded decode(const std::filesystem::path& path) {
  Decoded d;
  int channels = 0;
  if (unsigned char* pixels = stbi_load(path.c_str(), &d.width, &d.height, &channels, 4)) {
    d.rgba.assign(pixels, pixels + static_cast<size_t>(d.width) * d.height * 4);
    stbi_image_free(pixels);
  }
  return d;
}

SharedFrame frame_of(std::vector<uint8_t> bytes) { return std::make_shared<const FrameBytes>(std::move(bytes)); }

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  // Starts 11, 48, 85, 122 and repeats only after 256 bytes, as 37 is odd; a swapped channel or
  // row would show.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

TEST(StillPicture, KeepsTheFramesBytesAndCreatesTheFolder) {
  TempDir dir;
  const auto folder = dir / "not/there/yet";
  const auto path = folder / still_picture_name(1, "2024-05-12 10-31-07");
  EXPECT_EQ(path.filename(), "Stream snapshot 2024-05-12 10-31-07.png");
  const std::vector<uint8_t> bytes = pattern(4 * 2 * 4);  // alpha varies too: kept as it is
  ASSERT_TRUE(write_still_picture(folder.string(), path.string(), frame_of(bytes), 4, 2).ok());
  const Decoded picture = decode(path);
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(picture.rgba, bytes);

  // The same name again replaces the file.
  const std::vector<uint8_t> other(4 * 2 * 4, 200);
  ASSERT_TRUE(write_still_picture(folder.string(), path.string(), frame_of(other), 4, 2).ok());
  EXPECT_EQ(decode(path).rgba, other);
}

TEST(StillPicture, BeforeTheFirstFrameIsTransparentBlack) {
  TempDir dir;
  const auto path = dir / still_picture_name(0, "2024-05-12 10-31-07");
  EXPECT_EQ(path.filename(), "Screen snapshot 2024-05-12 10-31-07.png");
  // With no frame the size alone decides the picture: 16 × 9 × 4 = 576 zero bytes.
  ASSERT_TRUE(write_still_picture(dir.path().string(), path.string(), nullptr, 16, 9).ok());
  const Decoded picture = decode(path);
  EXPECT_EQ(picture.width, 16);
  EXPECT_EQ(picture.height, 9);
  EXPECT_EQ(picture.rgba, std::vector<uint8_t>(16 * 9 * 4, 0));
}

TEST(StillPicture, FailuresWriteNothing) {
  TempDir dir;
  // An ordinary file holds the name, so no folder can be made below it, whatever the user's
  // rights.
  write_file(dir / "a file", "not a folder");
  const auto blocked = dir / "a file" / "pictures";
  // 4 × 4 pixels need exactly these 64 bytes, so only the folder can be at fault.
  EXPECT_FALSE(
      write_still_picture(blocked.string(), (blocked / "x.png").string(), frame_of(pattern(64)), 4, 4).ok());
  // A frame shorter than its size says.
  EXPECT_FALSE(write_still_picture(dir.path().string(), (dir / "short.png").string(), frame_of(pattern(60)), 4, 4).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "short.png"));
  // A size whose bytes do not fit the encoder's counts.
  EXPECT_FALSE(write_still_picture(dir.path().string(), (dir / "huge.png").string(), frame_of(pattern(64)),
                                   0x40000000u, 0x40000000u)
                   .ok());
  // One row alone would take 2^30 × 4 = 2^32 bytes, one more than 32 bits can count.
  EXPECT_FALSE(std::filesystem::exists(dir / "huge.png"));
}

class SaveFromApp : public testing::Test {
 protected:
  void SetUp() override {
    app = App::create_headless(LaunchOptions{}, (dir / "config").string());
    app->settings.record_dir = (dir / "Recordings").string();
  }
  // Collects until a toast arrives (the worker is quick, but bounded all the same).
  bool wait_for_toast(size_t count) {
    // count is the total to reach, not the number of new toasts, so callers take the size before
    // saving and pass one more.
    const double until = now_s() + 20.0;
    while (now_s() < until) {
      collect_still_pictures(*app);
      if (app->toasts.size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Declared before app, so the App is destroyed first, while its folder still exists.
  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(SaveFromApp, SavesTheLastPublishedFrameAndSaysWhere) {
  // The two outputs differ, so reading back only 77s proves that output 1 gave the stream's
  // picture and not the screen's.
  app->engine->publish(frame_of(pattern(8 * 4 * 4)), frame_of(std::vector<uint8_t>(8 * 4 * 4, 77)), 8, 4);
  const size_t before = app->toasts.size();
  save_still_picture(*app, 1);
  ASSERT_TRUE(wait_for_toast(before + 1));
  EXPECT_TRUE(app->picture_saves.empty());
  const Toast& toast = app->toasts.back();
  EXPECT_FALSE(toast.error);
  std::smatch match;
  // match points into toast.text, so the path is copied out while the toast still stands.
  ASSERT_TRUE(std::regex_match(toast.text, match, std::regex("Saved (.*)"))) << toast.text;
  const std::filesystem::path path = match[1].str();
  EXPECT_EQ(path.parent_path(), dir / "Recordings");
  EXPECT_TRUE(std::regex_match(path.filename().string(),
                               std::regex(R"(Stream snapshot \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png)")))
      << path;
  const Decoded picture = decode(path);
  EXPECT_EQ(picture.width, 8);
  EXPECT_EQ(picture.rgba, std::vector<uint8_t>(8 * 4 * 4, 77));
}

TEST_F(SaveFromApp, AnUnwritableFolderSaysItCouldNotSave) {
  write_file(dir / "blocker", "x");
  app->settings.record_dir = (dir / "blocker" / "Recordings").string();
  const size_t before = app->toasts.size();
  save_still_picture(*app, 0);
  ASSERT_TRUE(wait_for_toast(before + 1));
  EXPECT_EQ(app->toasts.back().text, "Couldn't save the picture");
  EXPECT_TRUE(app->toasts.back().error);
  EXPECT_EQ(app->output_modes[0], OutputWindowMode::closed());  // nothing else changed
}

}  // namespace
}  // namespace vesperine::test
