// The library column drawn for one frame with a church's whole library (2,004 songs of 4-8
// verses and 300 pictures), with just enough to fill the view (40 songs, 40 pictures) and with
// the fresh library, the mouse resting on the list. The counters say how many rows the frame
// laid out ("rows laid out") of how many the list holds ("rows listed"): only the rows in view
// may be laid out, so the whole library costs about what a full view costs.
// Also the frame after a keystroke of the song filter.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/app.h"
#include "app/headless_imgui.h"
#include "ui_kit/row_clipper.h"
#include "ui_library/library_column.h"

namespace vesperine {
namespace {

constexpr const char* kWords[] = {"grace", "love",   "light", "holy",  "praise", "glory", "king",  "lord",
                                  "heart", "soul",   "mercy", "faith", "hope",   "peace", "joy",   "river",
                                  "cross", "crown",  "name",  "power", "song",   "rise",  "trust", "wonder"};

struct LibrarySize {
  int songs = 0;  // added to the four starter decks
  int pictures = 0;
  const char* name;
};
constexpr LibrarySize kSizes[] = {{0, 0, "fresh library"}, {36, 40, "40 songs, 40 pictures"},
                                  {2000, 300, "2,004 songs, 300 pictures"}};

void add_to_library(Library& library, LibrarySize size) {
  std::mt19937 random(34);
  const auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  for (int n = 0; n < size.songs; ++n) {
    std::string lyrics;
    const int verses = 4 + static_cast<int>(random() % 5);
    for (int v = 0; v < verses; ++v) {
      lyrics += (v ? "\n\n[Verse " : "[Verse ") + std::to_string(v + 1) + "]";
      for (int line = 0; line < 4; ++line) {
        lyrics += "\n";
        for (int w = 0; w < 6; ++w) lyrics += word() + " ";
      }
    }
    library.songs.push_back(Song{word() + " " + word() + " " + std::to_string(n), n % 3 ? "" : "Writer",
                                 std::move(lyrics), SlideKind::Lyrics});
  }
  for (int n = 0; n < size.pictures; ++n) {
    library.media.push_back(MediaFile{"/pictures/picture " + std::to_string(n) + ".png", MediaKind::Image});
  }
}

// The library column of a headless App in a folder of its own, in a headless ImGui context.
class HeadlessColumn {
 public:
  explicit HeadlessColumn(LibrarySize size) {
    char pattern[] = "/tmp/vesperine-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    app = App::create_headless(LaunchOptions{}, dir_ + "/config");
    add_to_library(app->library, size);
  }
  ~HeadlessColumn() {
    app.reset();
    std::filesystem::remove_all(dir_);
  }
  // One frame of the column in the 372-point wide area of the operator window.
  void frame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::BeginChild("library_panel", ImVec2(372, 900));
    library_column(*app);
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
  }

  std::unique_ptr<App> app;

 private:
  test::HeadlessImGui imgui_;  // first made, last gone
  std::string dir_;
};

// Arguments: the tab (0 Songs, 1 Media) and the library (a position in kSizes).
void BM_LibraryColumnFrame(benchmark::State& state) {
  const LibrarySize size = kSizes[state.range(1)];
  HeadlessColumn column(size);
  const bool songs = state.range(0) == 0;
  column.app->library_tab = songs ? LibraryTab::Songs : LibraryTab::Media;
  ImGui::GetIO().MousePos = ImVec2(150, 500);  // resting on the list
  for (int i = 0; i < 3; ++i) column.frame();  // the first frames measure the rows' heights
  uint64_t frames = 0;
  const uint64_t laid_out = kit::rows_laid_out();
  for (auto _ : state) {
    column.frame();
    ++frames;
  }
  const size_t listed = songs ? column.app->library.songs.size() : column.app->library.media.size();
  state.counters["rows laid out"] = static_cast<double>(kit::rows_laid_out() - laid_out) / static_cast<double>(frames);
  state.counters["rows listed"] = static_cast<double>(listed);
  state.SetLabel(std::string(songs ? "Songs, " : "Media, ") + size.name);
}
BENCHMARK(BM_LibraryColumnFrame)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// The frame after one keystroke of the song filter (argument: the library, a position in
// kSizes): the list is filtered again, from song texts lower-cased once, and drawn.
void BM_SongFilterKeystroke(benchmark::State& state) {
  const LibrarySize size = kSizes[state.range(0)];
  HeadlessColumn column(size);
  column.app->library_tab = LibraryTab::Songs;
  column.app->song_filter = "g";
  for (int i = 0; i < 3; ++i) column.frame();
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    column.app->song_filter = longer ? "gr" : "g";
    column.frame();
  }
  state.SetLabel(size.name);
}
BENCHMARK(BM_SongFilterKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vesperine
