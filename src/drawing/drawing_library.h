// cairo and pango, loaded when a chart is first drawn.
//
// The program is not linked with them: their forty-odd libraries (glib,
// fontconfig, freetype, harfbuzz...) would be mapped by every run, and most
// runs draw nothing; they would add some megabytes to the memory of every
// chart of the dialogues.  The first call of drawingLibrary() loads
// libpangocairo (which brings pango, cairo and glib) with dlopen and finds
// the functions the drawing uses; a machine without them cannot draw,
// which the pedigree command reports.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

namespace korvel::drawing {

// Every function of cairo, pango and glib that the drawing calls.
#define KORVEL_DRAWING_FUNCTIONS(X) \
  X(cairo_arc) \
  X(cairo_arc_negative) \
  X(cairo_close_path) \
  X(cairo_create) \
  X(cairo_destroy) \
  X(cairo_fill_preserve) \
  X(cairo_font_options_create) \
  X(cairo_font_options_destroy) \
  X(cairo_font_options_set_hint_metrics) \
  X(cairo_font_options_set_hint_style) \
  X(cairo_image_surface_create) \
  X(cairo_line_to) \
  X(cairo_move_to) \
  X(cairo_new_path) \
  X(cairo_paint) \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata) \
  X(cairo_pdf_surface_set_size) \
  X(cairo_rectangle) \
  X(cairo_restore) \
  X(cairo_rotate) \
  X(cairo_save) \
  X(cairo_scale) \
  X(cairo_set_dash) \
  X(cairo_set_line_join) \
  X(cairo_set_line_width) \
  X(cairo_set_source_rgb) \
  X(cairo_show_page) \
  X(cairo_stroke) \
  X(cairo_surface_destroy) \
  X(cairo_surface_finish) \
  X(cairo_surface_status) \
  X(cairo_surface_write_to_png_stream) \
  X(cairo_translate) \
  X(g_object_unref) \
  X(pango_attr_font_features_new) \
  X(pango_attr_list_insert) \
  X(pango_attr_list_new) \
  X(pango_attr_list_unref) \
  X(pango_cairo_context_set_font_options) \
  X(pango_cairo_create_layout) \
  X(pango_cairo_font_map_get_default) \
  X(pango_cairo_show_layout) \
  X(pango_context_get_metrics) \
  X(pango_context_set_round_glyph_positions) \
  X(pango_font_description_free) \
  X(pango_font_description_new) \
  X(pango_font_description_set_absolute_size) \
  X(pango_font_description_set_family) \
  X(pango_font_description_set_weight) \
  X(pango_font_map_create_context) \
  X(pango_font_metrics_get_ascent) \
  X(pango_font_metrics_get_descent) \
  X(pango_font_metrics_unref) \
  X(pango_layout_get_baseline) \
  X(pango_layout_get_context) \
  X(pango_layout_get_extents) \
  X(pango_layout_new) \
  X(pango_layout_set_attributes) \
  X(pango_layout_set_font_description) \
  X(pango_layout_set_text)

struct DrawingLibrary {
#define KORVEL_DRAWING_MEMBER(name) decltype(&::name) name;
  KORVEL_DRAWING_FUNCTIONS(KORVEL_DRAWING_MEMBER)
#undef KORVEL_DRAWING_MEMBER
};

// The loaded libraries, or nullptr when they cannot be loaded (or lack a
// function).  Loaded once; the answer stays for the run.
const DrawingLibrary* drawingLibrary();

// The loaded libraries; only for code that runs once drawingLibrary() has
// given them (the measure and the renderers are made only then).
inline const DrawingLibrary& dl() { return *drawingLibrary(); }

// The library file that is loaded, for messages.
inline constexpr const char* kDrawingLibraryName = "libpangocairo-1.0.so.0";

}  // namespace korvel::drawing
