/*
 * Parses a font held in memory and answers questions about its glyphs in font units, or draws one
 * as 8-bit coverage. The constructor reads the vertical metrics, all advances and the low
 * character map up front, so those lookups are plain array reads later; kerning, higher characters
 * and drawing still go through the FreeType face. A failed parse leaves the face null and the
 * tables empty, so ok() has to be checked before anything else is called. Drawing reuses the one
 * glyph slot of the face, so calls on the same face must not overlap.
 */
#include "text/font_face.h"

#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "util/numeric.h"

namespace vesperine {
namespace {

constexpr char32_t kLowMapSize = 0x3000;

}  // namespace

FontFace::FontFace(FT_Library library, std::span<const unsigned char> bytes, std::string& error)
    : library_(library) {
  const FT_Error rc = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                         0, &face_);
  if (rc != 0) {
    face_ = nullptr;
    // FreeType returns null here when it was built without error texts, so the number is the
    // fallback.
    const char* text = FT_Error_String(rc);
    error = text ? text : "FreeType error " + std::to_string(rc);
    return;
  }
  if (!FT_IS_SCALABLE(face_)) {
    error = "not a scalable outline font";
    FT_Done_Face(face_);
    face_ = nullptr;
    return;
  }
  // The horizontal header holds the metrics every size and line height is based on.
  if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA))) {
    ascent_ = hhea->Ascender;
    descent_ = hhea->Descender;
    line_gap_ = hhea->Line_Gap;
  } else {
    ascent_ = face_->ascender;
    descent_ = face_->descender;
    // The gap is what the line height leaves over: height 1200, ascender 900 and descender -200
    // give 100.
    line_gap_ = face_->height - (face_->ascender - face_->descender);
  }
  // The descent is normally negative, so 900 and -200 span 1100 units. Text sizes are divided by
  // this span, so zero or less would give infinite or flipped scales.
  if (ascent_ - descent_ <= 0) {
    error = "the font's ascent is not above its descent";
    FT_Done_Face(face_);
    face_ = nullptr;
    return;
  }
  has_kerning_ = FT_HAS_KERNING(face_);

  // Glyph ids are 16 bits wide in this class, so larger ids could never be asked for.
  const FT_Long glyphs = std::min<FT_Long>(face_->num_glyphs, 65536);
  advances_.assign(static_cast<size_t>(std::max<FT_Long>(glyphs, 0)), 0);
  for (FT_Long g = 0; g < glyphs; ++g) {
    FT_Fixed advance = 0;
    // A glyph whose advance can't be read keeps the 0 it was assigned above.
    if (FT_Get_Advance(face_, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &advance) == 0) {
      advances_[static_cast<size_t>(g)] = static_cast<int32_t>(advance);
    }
  }
  low_map_.assign(kLowMapSize, 0);
  FT_UInt glyph = 0;
  // Characters come in ascending order, so the first one past the table ends the loop; glyph 0
  // means there are no more. Unmapped characters keep 0, the missing glyph.
  for (FT_ULong c = FT_Get_First_Char(face_, &glyph); glyph != 0 && c < kLowMapSize;
       c = FT_Get_Next_Char(face_, c, &glyph)) {
    low_map_[c] = static_cast<uint16_t>(glyph);
  }
}

FontFace::~FontFace() {
  if (face_) FT_Done_Face(face_);
}

uint16_t FontFace::glyph_index(char32_t c) const {
  if (c < kLowMapSize) return low_map_[c];
  const FT_UInt glyph = FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
  return glyph <= 0xFFFF ? static_cast<uint16_t>(glyph) : 0;
}

int32_t FontFace::kerning(uint16_t left, uint16_t right) const {
  if (!has_kerning_) return 0;
  FT_Vector v{0, 0};
  if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNSCALED, &v) != 0) return 0;
  return static_cast<int32_t>(v.x);
}

std::shared_ptr<const GlyphBitmap> FontFace::rasterize(uint16_t glyph, float scale,
                                                       int32_t max_side) const {
  constexpr FT_Int32 kLoad = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
  // The outline stays in font units and is scaled below, so one loaded face serves every text
  // size.
  if (FT_Load_Glyph(face_, glyph, kLoad) != 0) return nullptr;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0) return nullptr;
  FT_Outline& outline = slot->outline;
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);  // font units: the glyph's bounding box

  // Pixel bounds with y pointing down and the pen on the baseline as origin.
  const double left = std::floor(static_cast<double>(static_cast<float>(box.xMin) * scale));
  const double top = std::floor(static_cast<double>(-(static_cast<float>(box.yMax) * scale)));
  const double right = std::ceil(static_cast<double>(static_cast<float>(box.xMax) * scale));
  const double bottom = std::ceil(static_cast<double>(-(static_cast<float>(box.yMin) * scale)));
  const double width = right - left;
  const double height = bottom - top;
  // Written as negations so that a NaN size is refused too; the comparisons with max_side would
  // let it through.
  if (!(width >= 1.0) || !(height >= 1.0)) return nullptr;
  if (width > max_side || height > max_side) return nullptr;

  auto bitmap = std::make_shared<GlyphBitmap>();
  bitmap->width = static_cast<int32_t>(width);
  bitmap->height = static_cast<int32_t>(height);
  bitmap->left = static_cast<int32_t>(left);
  bitmap->top = static_cast<int32_t>(top);
  bitmap->coverage.assign(static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height), 0);

  // Scale into 26.6 pixels, moved so that the bitmap's bottom-left corner is the origin
  // (FreeType's y points up; the bitmap's first row is its top).
  for (short i = 0; i < outline.n_points; ++i) {
    FT_Vector& p = outline.points[i];
    const double px = static_cast<double>(static_cast<float>(p.x) * scale) - left;
    // In the example above the lowest point, y = -10, lands at -0.3125 + 1 = 0.6875 pixels, or 44
    // in 26.6.
    const double py = static_cast<double>(static_cast<float>(p.y) * scale) + bottom;
    p.x = static_cast<FT_Pos>(std::lround(px * 64.0));
    p.y = static_cast<FT_Pos>(std::lround(py * 64.0));
  }
  FT_Bitmap target;
  FT_Bitmap_Init(&target);
  target.rows = static_cast<unsigned>(bitmap->height);
  target.width = static_cast<unsigned>(bitmap->width);
  // A positive pitch makes the first row in memory the top one, and equal to the width it leaves
  // no padding between rows.
  target.pitch = bitmap->width;
  target.buffer = bitmap->coverage.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Raster_Params params{};
  params.target = &target;
  params.flags = FT_RASTER_FLAG_AA;
  if (FT_Outline_Render(library_, &outline, &params) != 0) return nullptr;
  return bitmap;
}

}  // namespace vesperine
