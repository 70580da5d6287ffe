#include "app/fonts.h"

#include <imgui_freetype.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "app/start_times.h"
#include "app/theme.h"
#include "text/text_renderer.h"
#include "util/text.h"
#include "util/thread_name.h"

namespace vesperine::ui {

namespace {

constexpr const char* kSymbolFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kMonospaceFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Latin, punctuation and the few symbol runs the labels use (● ■ ▶ ❚ ✕ ☕ → · … • ×); narrow
// ranges keep the atlas small and quick to build.
const ImWchar kTextRanges[] = {0x0020, 0x024F, 0x2010, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122,
                               0x2190, 0x2199, 0x2212, 0x2212, 0x23E9, 0x23FA, 0x25A0, 0x25CF,
                               0x25B6, 0x25C0, 0x2605, 0x2606, 0x2615, 0x2615, 0x266A, 0x266A, 0x2713, 0x2718,
                               0x275A, 0x275A, 0xFFFD, 0xFFFD, 0};

constexpr float kFullSizes[] = {11, 11.5f, 12, 12.5f, 13, 14, 14.5f, 15, 16, 19, 20, 22};
constexpr float kWindowSizes[] = {12, 12.5f, 13, 14, 14.5f};
constexpr Family kTextFamilies[] = {Family::Proportional, Family::Heading, Family::Semi, Family::Bold};

// What the main window's first frames draw with (besides the body font): a quarter of the
// entries, baked first so the window shows sooner; the rest follow between later frames.
const std::pair<Family, float> kFirstFrameFonts[] = {
    {Family::Proportional, 11.5f}, {Family::Proportional, 12}, {Family::Proportional, 12.5f},
    {Family::Proportional, 13},    {Family::Heading, 16},      {Family::Heading, 19},
    {Family::Heading, 22},         {Family::Semi, 11.5f},      {Family::Semi, 12.5f},
    {Family::Bold, 12.5f},         {Family::Bold, 14.5f}};

int size_key(float size) { return static_cast<int>(std::lround(size * 4)); }

// Every entry of a context's fonts, the body font first (ImGui's default is the first font).
std::vector<std::pair<Family, float>> font_entries(bool full) {
  std::vector<std::pair<Family, float>> entries{{Family::Proportional, kBodyTextSize}};
  const std::span<const float> sizes = full ? std::span<const float>(kFullSizes) : std::span<const float>(kWindowSizes);
  for (Family family : kTextFamilies) {
    for (float size : sizes) {
      if (family != Family::Proportional || size_key(size) != size_key(kBodyTextSize)) entries.emplace_back(family, size);
    }
  }
  entries.emplace_back(Family::Monospace, 13);
  return entries;
}

std::vector<std::pair<Family, float>> first_frame_entries() {
  std::vector<std::pair<Family, float>> entries{{Family::Proportional, kBodyTextSize}};
  entries.insert(entries.end(), std::begin(kFirstFrameFonts), std::end(kFirstFrameFonts));
  return entries;
}

std::span<const unsigned char> face_bytes(Family family) {
  switch (family) {
    case Family::Heading: return builtin_font_bytes(kFontPlayfair);
    case Family::Semi: return builtin_font_bytes(kFontFigtreeSemiBold);
    case Family::Bold: return builtin_font_bytes(kFontFigtreeBold);
    default: return builtin_font_bytes(kFontFigtree);
  }
}

std::vector<unsigned char> read_bytes(const char* path) {
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

ImFont* add_font(ImFontAtlas* atlas, Family family, float size, std::vector<unsigned char>& symbols,
                 bool have_mono) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are part of the program
  config.OversampleH = 1;
  ImFont* font = nullptr;
  if (family == Family::Monospace) {
    ImFontConfig mono;  // read from a file: the atlas owns and frees those bytes
    mono.OversampleH = 1;
    if (have_mono) font = atlas->AddFontFromFileTTF(kMonospaceFontPath, size, &mono, kTextRanges);
    if (!font) {
      ImFontConfig fallback;
      fallback.SizePixels = size;
      font = atlas->AddFontDefault(&fallback);
    }
    return font;
  }
  const auto bytes = face_bytes(family);
  font = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                     size, &config, kTextRanges);
  if (!symbols.empty()) {
    ImFontConfig merge;
    merge.MergeMode = true;
    merge.OversampleH = 1;
    merge.FontDataOwnedByAtlas = false;  // read once, shared by every size
    atlas->AddFontFromMemoryTTF(symbols.data(), static_cast<int>(symbols.size()), size, &merge, kTextRanges);
  }
  return font;
}

}  // namespace

void FontRegistry::build(ImFontAtlas* atlas, bool full) {
  build(atlas, font_entries(full), {});
}

void FontRegistry::build(ImFontAtlas* atlas, std::span<const std::pair<Family, float>> entries,
                         std::span<const std::pair<Family, float>> coming) {
  atlas->Clear();
  atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  // The texture is as high as the glyphs need, not the next power of two: a third less to make
  // and upload before the first frame.
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  std::error_code ignored;
  // Without DejaVu Sans the symbols show as "?", but everything else works.
  symbol_bytes_ = read_bytes(kSymbolFontPath);
  const bool have_mono = std::filesystem::exists(kMonospaceFontPath, ignored);
  fonts_.clear();
  for (const auto& [family, size] : entries) {
    auto key = std::make_pair(family, size_key(size));
    if (!fonts_.count(key)) fonts_[key] = add_font(atlas, family, size, symbol_bytes_, have_mono);
  }
  coming_.clear();
  for (const auto& [family, size] : coming) {
    auto key = std::make_pair(family, size_key(size));
    if (!fonts_.count(key)) coming_.insert(key);
  }
}

ImFont* FontRegistry::default_font() const {
  const auto found = fonts_.find({Family::Proportional, size_key(kBodyTextSize)});
  return found == fonts_.end() ? nullptr : found->second;
}

ImFont* FontRegistry::get(Family family, float size) const {
  const int wanted = size_key(size);
  ImFont* best = nullptr;
  int best_distance = 1 << 30;
  for (const auto& [key, font] : fonts_) {
    if (key.first != family) continue;
    const int distance = std::abs(key.second - wanted);
    if (distance < best_distance) {
      best_distance = distance;
      best = font;
    }
  }
  // A font still being baked that answers better: this frame cannot be shown as it should.
  for (const auto& key : coming_) {
    if (key.first == family && std::abs(key.second - wanted) < best_distance) missed_ = true;
  }
  return best ? best : ImGui::GetIO().FontDefault;
}

ImFont* font(Family family, float size) {
  auto* registry = static_cast<FontRegistry*>(ImGui::GetIO().UserData);
  if (!registry) return ImGui::GetFont();
  return registry->get(family, size);
}

namespace {

struct BakedFonts {
  ImFontAtlas* atlas = nullptr;  // made with IM_NEW, handed to the context that takes it
  FontRegistry* registry = nullptr;
};

// The main window's fonts come in two bakes: the first frames' entries, then all of them.
std::mutex baking_mutex;
std::future<BakedFonts> baking_first;  // guarded by baking_mutex
std::future<BakedFonts> baking_all;    // guarded by baking_mutex

BakedFonts bake(std::span<const std::pair<Family, float>> entries, std::span<const std::pair<Family, float>> coming) {
  BakedFonts baked{IM_NEW(ImFontAtlas)(), new FontRegistry()};
  baked.registry->build(baked.atlas, entries, coming);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  baked.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);  // the rasterising, and the texture's bytes
  return baked;
}

std::optional<BakedFonts> take(std::future<BakedFonts>& future) {
  std::future<BakedFonts> pending;
  {
    std::lock_guard lock(baking_mutex);
    pending = std::move(future);
  }
  if (!pending.valid()) return std::nullopt;
  return pending.get();
}

bool ready(const std::future<BakedFonts>& future) {
  std::lock_guard lock(baking_mutex);
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Makes `baked` the current context's fonts; the context frees its atlas, io.UserData the registry.
void install(BakedFonts baked) {
  ImGuiIO& io = ImGui::GetIO();
  IM_DELETE(io.Fonts);
  io.Fonts = baked.atlas;
  io.FontDefault = baked.registry->default_font();
  delete static_cast<FontRegistry*>(io.UserData);
  io.UserData = baked.registry;
}

}  // namespace

void start_baking_main_fonts() {
  std::lock_guard lock(baking_mutex);
  if (baking_first.valid() || baking_all.valid()) return;
  auto first = std::make_shared<std::promise<BakedFonts>>();
  auto all = std::make_shared<std::promise<BakedFonts>>();
  try {
    std::thread([first, all] {
      set_thread_name("font-bake");
      const auto every = font_entries(true);
      first->set_value(bake(first_frame_entries(), every));
      note_start_step("first fonts baked");
      all->set_value(bake(every, {}));
    }).detach();
  } catch (const std::system_error&) {
    return;  // no thread to spare: setup_fonts bakes them itself
  }
  baking_first = first->get_future();
  baking_all = all->get_future();
}

void setup_fonts(bool full) {
  std::optional<BakedFonts> baked;
  if (full) baked = take(baking_first);
  if (!baked) {
    baked = BakedFonts{IM_NEW(ImFontAtlas)(), new FontRegistry()};
    baked->registry->build(baked->atlas, full);
  }
  install(*baked);
  ImGuiStyle style;
  apply_theme(style);
  ImGui::GetStyle() = style;
}

bool take_late_main_fonts(bool quiet) {
  auto* registry = static_cast<FontRegistry*>(ImGui::GetIO().UserData);
  if (!registry || !registry->partial()) return false;
  if (!registry->missed() && !(quiet && ready(baking_all))) return false;
  std::optional<BakedFonts> all = take(baking_all);
  if (!all) return false;
  install(*all);
  return true;
}

bool main_fonts_missed() {
  const auto* registry = static_cast<const FontRegistry*>(ImGui::GetIO().UserData);
  return registry && registry->missed();
}

void teardown_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  delete static_cast<FontRegistry*>(io.UserData);
  io.UserData = nullptr;
}

IconLabel split_icon(std::string_view label) {
  size_t pos = 0;
  const char32_t first = label.empty() ? 0 : utf8_next(label, pos);
  Icon icon = Icon::None;
  switch (first) {
    case U'\U0001F3A5': icon = Icon::Camera; break;
    case U'\U0001F5A5': icon = Icon::Screen; break;
    case U'\U0001F5D4': icon = Icon::Window; break;
    case U'\U0001F4F7': icon = Icon::Photo; break;
    default: return {Icon::None, label};
  }
  // Variation selector and spaces after the symbol belong to it.
  while (pos < label.size()) {
    size_t next = pos;
    const char32_t c = utf8_next(label, next);
    if (c != U' ' && c != U'\uFE0F') break;
    pos = next;
  }
  return {icon, label.substr(pos)};
}

void draw_icon(ImDrawList* list, Icon icon, ImVec2 min, float size, ImU32 color) {
  const float s = size;
  const auto at = [&](float x, float y) { return ImVec2(min.x + x * s, min.y + y * s); };
  switch (icon) {
    case Icon::Camera:  // a film camera: body and lens
      list->AddRectFilled(at(0.05f, 0.30f), at(0.68f, 0.78f), color, 0.08f * s);
      list->AddTriangleFilled(at(0.70f, 0.54f), at(0.95f, 0.34f), at(0.95f, 0.74f), color);
      list->AddCircleFilled(at(0.22f, 0.20f), 0.11f * s, color);
      list->AddCircleFilled(at(0.48f, 0.20f), 0.11f * s, color);
      break;
    case Icon::Screen:  // a monitor on a stand
      list->AddRect(at(0.05f, 0.15f), at(0.95f, 0.70f), color, 0.05f * s, 0, 0.09f * s);
      list->AddRectFilled(at(0.42f, 0.70f), at(0.58f, 0.82f), color);
      list->AddRectFilled(at(0.28f, 0.82f), at(0.72f, 0.90f), color);
      break;
    case Icon::Window:  // a window with its title bar
      list->AddRect(at(0.08f, 0.15f), at(0.92f, 0.85f), color, 0.05f * s, 0, 0.08f * s);
      list->AddRectFilled(at(0.08f, 0.15f), at(0.92f, 0.32f), color);
      break;
    case Icon::Photo:  // a still camera
      list->AddRectFilled(at(0.05f, 0.30f), at(0.95f, 0.85f), color, 0.1f * s);
      list->AddRectFilled(at(0.32f, 0.18f), at(0.62f, 0.32f), color);
      list->AddCircleFilled(at(0.50f, 0.57f), 0.17f * s, IM_COL32(0, 0, 0, 160));
      break;
    case Icon::None: break;
  }
}

}  // namespace vesperine::ui
