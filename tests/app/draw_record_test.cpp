// Whether, and where, a window's frame must be drawn: only what differs from what the window
// shows. Built from real ImGui frames with the program's fonts, without a window or GL.
#include "app/draw_record.h"

#include <algorithm>
#include <functional>
#include <string>

#include "app/imgui_fixture.h"

namespace vesperine::test {
namespace {

// What one frame shows: a clock, a meter bar and a monitor picture, one below the other.
struct Shown {
  std::string clock = "0:12:05";
  float meter = 0.2f;  // filled fraction of the meter bar
  ImTextureID picture = reinterpret_cast<ImTextureID>(intptr_t{7});
  uint64_t picture_version = 1;
  uint64_t picture_previous = 0;          // the version the latest upload followed
  ImVec4 picture_part{0, 0, 1, 1};        // what that upload replaced (texture coordinates)
  int framebuffer_width = 1600;
};

const ImVec4 kMeter{10, 200, 210, 204};
const ImVec4 kPicture{10, 300, 370, 502};

bool covers(const ImVec4& outer, const ImVec4& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.z >= inner.z && outer.w >= inner.w;
}
bool overlaps(const ImVec4& a, const ImVec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }
bool any_covers(const Damage& d, const ImVec4& inner) {
  return std::any_of(d.rects.begin(), d.rects.end(), [&](const ImVec4& r) { return covers(r, inner); });
}
bool any_overlaps(const Damage& d, const ImVec4& part) {
  return std::any_of(d.rects.begin(), d.rects.end(), [&](const ImVec4& r) { return overlaps(r, part); });
}

class DrawRecordTest : public ImGuiFixture {
 protected:
  Damage draw(const Shown& shown) {
    begin_frame();
    ImGui::TextUnformatted(shown.clock.c_str());
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(kMeter.x, kMeter.y), ImVec2(kMeter.x + 200 * shown.meter, kMeter.w),
                        IM_COL32(61, 214, 140, 255), 2.0f);
    list->AddImage(shown.picture, ImVec2(kPicture.x, kPicture.y), ImVec2(kPicture.z, kPicture.w));
    ImGui::Dummy(ImVec2(400, 520));
    end_frame();
    const auto version = [&](ImTextureID id) {
      return id == shown.picture ? TextureState{shown.picture_version, shown.picture_previous, shown.picture_part}
                                 : TextureState{};
    };
    return record_.compare(*ImGui::GetDrawData(), shown.framebuffer_width, 940, version);
  }
  DrawRecord record_;
};

TEST_F(DrawRecordTest, OnlyWhatChangedIsDrawn) {
  const Shown rest;
  EXPECT_TRUE(draw(rest).whole()) << "the first frame is drawn whole";
  for (int settle = 0; settle < 3; ++settle) draw(rest);  // a new ImGui window fits its content
  EXPECT_TRUE(draw(rest).none()) << "meters at rest, clock not ticked, picture unchanged";
  EXPECT_TRUE(draw(rest).none());

  struct Case {
    const char* what;
    std::function<void(Shown&)> change;
    ImVec4 must_cover;  // what the new frame draws differently
    float max_side = 1e9f;  // the largest a redrawn part may be, each way
    int things = 1;         // how many of the clock, the meter and the picture are drawn again
  };
  // A tenth of the picture each way from its middle: 36 × 20 points.
  const ImVec4 middle_tenth(0.45f, 0.45f, 0.55f, 0.55f);
  const ImVec4 middle_on_screen(kPicture.x + 162, kPicture.y + 90.9f, kPicture.x + 198, kPicture.y + 111.1f);
  const ImVec4 clock_line(0, 0, 400, 30);
  const Case cases[] = {
      {"the clock ticked", [](Shown& s) { s.clock = "0:12:06"; }, ImVec4()},
      {"a meter moved", [](Shown& s) { s.meter = 0.31f; }, ImVec4(kMeter.x + 40, kMeter.y, kMeter.x + 62, kMeter.w)},
      {"a new picture was uploaded into the monitor's texture", [](Shown& s) { s.picture_version = 2; }, kPicture},
      {"one upload changed only the picture's middle",
       [&](Shown& s) {
         s.picture_version = 2;
         s.picture_previous = 1;
         s.picture_part = middle_tenth;
       },
       middle_on_screen, 44},
      {"two uploads since the frame drawn: what the first changed is not known",
       [&](Shown& s) {
         s.picture_version = 3;
         s.picture_previous = 2;
         s.picture_part = middle_tenth;
       },
       kPicture},
      {"the clock ticked and one upload changed the picture's middle: two small parts, the meter between left alone",
       [&](Shown& s) {
         s.clock = "0:12:06";
         s.picture_version = 2;
         s.picture_previous = 1;
         s.picture_part = middle_tenth;
       },
       middle_on_screen, 404, 2},
  };
  for (const Case& c : cases) {
    Shown changed = rest;
    c.change(changed);
    const Damage damage = draw(changed);
    ASSERT_EQ(damage.kind, Damage::Kind::Part) << c.what;
    if (c.must_cover.z > c.must_cover.x) {
      EXPECT_TRUE(any_covers(damage, c.must_cover)) << c.what;
    }
    ASSERT_LE(damage.rects.size(), Damage::kMaxRects) << c.what;
    for (const ImVec4& r : damage.rects) {
      EXPECT_LE(r.z - r.x, c.max_side) << c.what;
      EXPECT_LE(r.w - r.y, c.max_side) << c.what;
    }
    // Only what changed is drawn again.
    int touched = 0;
    for (const ImVec4& part : {clock_line, kMeter, kPicture}) touched += any_overlaps(damage, part) ? 1 : 0;
    EXPECT_EQ(touched, c.things) << c.what;
    EXPECT_TRUE(draw(changed).none()) << c.what << ", then nothing more";
    EXPECT_EQ(draw(rest).kind, Damage::Kind::Part) << c.what << ", then back";
  }
}

TEST_F(DrawRecordTest, AResizedOrForgottenWindowIsDrawnWhole) {
  const Shown rest;
  for (int settle = 0; settle < 4; ++settle) draw(rest);
  Shown narrower = rest;
  narrower.framebuffer_width = 1580;
  EXPECT_TRUE(draw(narrower).whole());
  record_.forget();  // the window system lost the window's pixels
  EXPECT_TRUE(draw(narrower).whole());
  EXPECT_TRUE(draw(narrower).none());
}

}  // namespace
}  // namespace vesperine::test
