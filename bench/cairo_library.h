// Cairo (and the few fontconfig calls its FreeType fonts need), loaded at run time with dlopen so
// that the benchmarks compare against it without its development files. The prototypes follow
// Cairo's public C API; only the calls the comparison draws with are here.
#pragma once

namespace vesperine::bench {

// These types are only declared, since the library creates the objects and callers just pass
// pointers around. Nothing here may depend on their size or contents.
struct cairo_t;
struct cairo_surface_t;
struct cairo_pattern_t;
struct cairo_font_face_t;
struct FcPattern;

// Passed to Cairo by address, so the field order must stay that of cairo_matrix_t. A point maps to
// x' = xx * x + xy * y + x0 and y' = yx * x + yy * y + y0. A pattern's matrix goes from user space
// to the picture, the inverse of the drawing scale: drawing at double size needs xx = yy = 0.5, so
// that user x 100 reads picture x 50.
struct CairoMatrix {
  double xx, yx, xy, yy, x0, y0;
};
// Laid out as cairo_glyph_t, because Cairo steps through arrays of it. The index is the glyph's
// number in the font, not a character code, and x, y is the glyph's origin on the baseline in user
// space.
struct CairoGlyph {
  unsigned long index;
  double x, y;
};
// Cairo writes all five values through the pointer it is given, so none may be dropped even if
// unused. The height is the advised distance between baselines and need not equal ascent +
// descent.
struct CairoFontExtents {
  double ascent, descent, height, max_x_advance, max_y_advance;
};

// Values of Cairo's enums used here.
inline constexpr int kCairoFormatArgb32 = 0;
// Source replaces what is there, alpha included, while Over blends by the source's alpha.
inline constexpr int kCairoOperatorSource = 1;
inline constexpr int kCairoOperatorOver = 2;
inline constexpr int kCairoFilterGood = 1;
inline constexpr int kCairoFilterBilinear = 4;
// Pad repeats the edge pixels beyond the picture. Without it, filtering at the border would mix in
// transparent black and fade the edges.
inline constexpr int kCairoExtendPad = 3;
// Round joins keep sharp corners in a stroked outline from growing miter spikes.
inline constexpr int kCairoLineJoinRound = 1;

// Each entry gives a name, a result type and then the parameter types. The list is expanded twice,
// into the members of CairoLibrary and into the lookups in cairo_library.cpp, so one new entry
// serves both. The name must be the exported symbol exactly, or the whole library counts as
// missing. A wrong type goes unnoticed until the call, as the looked-up address is simply cast.
// Enum arguments are passed as int.
#define VESPERINE_CAIRO_CALLS(X)                                                                 \
  X(cairo_image_surface_create, cairo_surface_t*, int, int, int)                                 \
  X(cairo_image_surface_get_data, unsigned char*, cairo_surface_t*)                              \
  X(cairo_image_surface_get_stride, int, cairo_surface_t*)                                       \
  X(cairo_surface_flush, void, cairo_surface_t*)                                                 \
  X(cairo_surface_mark_dirty, void, cairo_surface_t*)                                            \
  X(cairo_surface_destroy, void, cairo_surface_t*)                                               \
  X(cairo_create, cairo_t*, cairo_surface_t*)                                                    \
  X(cairo_destroy, void, cairo_t*)                                                               \
  X(cairo_status, int, cairo_t*)                                                                 \
  X(cairo_save, void, cairo_t*)                                                                  \
  X(cairo_restore, void, cairo_t*)                                                               \
  X(cairo_set_operator, void, cairo_t*, int)                                                     \
  X(cairo_set_source_rgba, void, cairo_t*, double, double, double, double)                       \
  X(cairo_set_source_surface, void, cairo_t*, cairo_surface_t*, double, double)                  \
  X(cairo_set_source, void, cairo_t*, cairo_pattern_t*)                                          \
  X(cairo_get_source, cairo_pattern_t*, cairo_t*)                                                \
  X(cairo_pattern_set_filter, void, cairo_pattern_t*, int)                                       \
  X(cairo_pattern_set_extend, void, cairo_pattern_t*, int)                                       \
  X(cairo_pattern_set_matrix, void, cairo_pattern_t*, const CairoMatrix*)                        \
  X(cairo_pattern_create_linear, cairo_pattern_t*, double, double, double, double)               \
  X(cairo_pattern_create_radial, cairo_pattern_t*, double, double, double, double, double,       \
    double)                                                                                      \
  X(cairo_pattern_add_color_stop_rgba, void, cairo_pattern_t*, double, double, double, double,   \
    double)                                                                                      \
  X(cairo_pattern_destroy, void, cairo_pattern_t*)                                               \
  X(cairo_translate, void, cairo_t*, double, double)                                             \
  X(cairo_scale, void, cairo_t*, double, double)                                                 \
  X(cairo_paint, void, cairo_t*)                                                                 \
  X(cairo_paint_with_alpha, void, cairo_t*, double)                                              \
  X(cairo_new_path, void, cairo_t*)                                                              \
  X(cairo_new_sub_path, void, cairo_t*)                                                          \
  X(cairo_close_path, void, cairo_t*)                                                            \
  X(cairo_move_to, void, cairo_t*, double, double)                                               \
  X(cairo_rectangle, void, cairo_t*, double, double, double, double)                             \
  X(cairo_arc, void, cairo_t*, double, double, double, double, double)                           \
  X(cairo_fill, void, cairo_t*)                                                                  \
  X(cairo_stroke, void, cairo_t*)                                                                \
  X(cairo_clip, void, cairo_t*)                                                                  \
  X(cairo_reset_clip, void, cairo_t*)                                                            \
  X(cairo_set_line_width, void, cairo_t*, double)                                                \
  X(cairo_set_line_join, void, cairo_t*, int)                                                    \
  X(cairo_set_font_face, void, cairo_t*, cairo_font_face_t*)                                     \
  X(cairo_set_font_size, void, cairo_t*, double)                                                 \
  X(cairo_font_extents, void, cairo_t*, CairoFontExtents*)                                       \
  X(cairo_show_glyphs, void, cairo_t*, const CairoGlyph*, int)                                  \
  X(cairo_glyph_path, void, cairo_t*, const CairoGlyph*, int)                                    \
  X(cairo_ft_font_face_create_for_pattern, cairo_font_face_t*, FcPattern*)                       \
  X(cairo_font_face_destroy, void, cairo_font_face_t*)

// Kept apart from Cairo's list because these names are looked up in the fontconfig handle.
#define VESPERINE_FONTCONFIG_CALLS(X)                                \
  X(FcPatternCreate, FcPattern*)                                     \
  X(FcPatternAddString, int, FcPattern*, const char*, const unsigned char*) \
  X(FcPatternAddInteger, int, FcPattern*, const char*, int)         \
  X(FcPatternDestroy, void, FcPattern*)

// The pointers start null and are filled by the loader, which discards the table if a lookup
// fails. A table obtained from cairo_library() therefore needs no check before each call.
struct CairoLibrary {
// Turns X(cairo_status, int, cairo_t*) into int (*cairo_status)(cairo_t*) = nullptr. An entry
// without parameter types, such as FcPatternCreate, gets an empty list, which in C++ means no
// arguments.
#define VESPERINE_CAIRO_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  VESPERINE_CAIRO_CALLS(VESPERINE_CAIRO_MEMBER)
  VESPERINE_FONTCONFIG_CALLS(VESPERINE_CAIRO_MEMBER)
#undef VESPERINE_CAIRO_MEMBER
};

// The library, loaded on first use; null when libcairo.so.2 (or one of its calls) is missing.
const CairoLibrary* cairo_library();

}  // namespace vesperine::bench
