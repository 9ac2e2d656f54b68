// Cairo's functions as the drawing family calls them: bound at run time by file name when the
// family first draws (qxvlatebind.h), so that keeping device contexts, regions of no drawing and
// font questions never load Cairo.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

// Every Cairo function the family calls, without the "cairo_" prefix.
#define QXV_CAIRO_FUNCTIONS(X)                                                                          \
  X(arc) X(close_path) X(create) X(destroy) X(fill) X(font_options_create) X(font_options_destroy)       \
  X(font_options_set_antialias) X(font_options_set_hint_metrics) X(font_options_set_hint_style)          \
  X(ft_font_face_create_for_pattern) X(ft_font_face_set_synthesize) X(format_stride_for_width)            \
  X(image_surface_create) X(image_surface_create_for_data)                                               \
  X(image_surface_get_data) X(image_surface_get_stride) X(line_to) X(matrix_init_rotate)                  \
  X(matrix_init_scale) X(matrix_multiply) X(move_to) X(new_sub_path) X(rectangle)                         \
  X(region_contains_point) X(region_contains_rectangle) X(region_copy) X(region_create)                   \
  X(region_create_rectangle) X(region_destroy) X(region_get_extents) X(region_get_rectangle)              \
  X(region_intersect) X(region_num_rectangles) X(region_subtract) X(region_translate) X(region_union)     \
  X(region_union_rectangle) X(region_xor) X(restore) X(save) X(scale) X(set_antialias) X(set_dash)        \
  X(set_fill_rule) X(set_font_face) X(set_font_matrix) X(set_font_options) X(set_line_cap)                \
  X(set_line_join) X(set_line_width) X(set_source_rgba) X(show_glyphs) X(stroke) X(surface_destroy)       \
  X(surface_flush) X(surface_mark_dirty) X(surface_status) X(surface_write_to_png) X(translate)

namespace qxvgdi {

struct CairoApi {
#define QXV_CAIRO_POINTER(name) decltype(&::cairo_##name) name;
  QXV_CAIRO_FUNCTIONS(QXV_CAIRO_POINTER)
#undef QXV_CAIRO_POINTER
};

// The bound functions; the first call loads Cairo.
const CairoApi& Cairo();

}  // namespace qxvgdi
