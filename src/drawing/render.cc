/*
 * Paints laid-out pages with cairo and pango, whose functions are all reached through dl().
 * renderPdf and renderPng each make a surface and a cairo context, let a PageRenderer paint on it,
 * and then check the surface and the stream for errors. The encoded bytes reach the caller's
 * stream through writeToStream. The renderer borrows the context, so it lives in an inner block
 * that ends before the context is destroyed.
 */
#include "drawing/render.h"

#include "drawing/drawing_library.h"

#include <algorithm>
#include <cmath>

#include "drawing/colours.h"
#include "drawing/pango_measure.h"

namespace korvel::drawing {
namespace {

// cairo calls this with each piece of encoded output. The error status returned here is how a full
// disk or a closed stream becomes a failed result in the two render functions.
cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::ostream*>(closure);
  out->write(reinterpret_cast<const char*>(data), length);
  return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void setColour(cairo_t* cr, const Colour& c) { dl().cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Holds one pango layout and one font description and reuses them for every text on every page.
// Copying is deleted because two copies would free the same objects twice.
class PageRenderer {
 public:
  explicit PageRenderer(cairo_t* cr) : cr_(cr) {
    layout_ = dl().pango_cairo_create_layout(cr);
    PangoContext* context = dl().pango_layout_get_context(layout_);
    // Hinting would fit shapes and widths to one size, and drawText scales from one size to all
    // others. The context copies the options, so they can be destroyed right after being set.
    cairo_font_options_t* options = dl().cairo_font_options_create();
    dl().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    dl().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    dl().pango_cairo_context_set_font_options(context, options);
    dl().cairo_font_options_destroy(options);
    // Glyph positions rounded to whole units at the set size would be scaled into visibly uneven
    // spacing.
    dl().pango_context_set_round_glyph_positions(context, FALSE);
    PangoAttrList* attrs = dl().pango_attr_list_new();
    // The list takes ownership of the attribute and the layout takes its own reference to the
    // list, so only the list is released here.
    dl().pango_attr_list_insert(attrs, dl().pango_attr_font_features_new(kFontFeatures));
    dl().pango_layout_set_attributes(layout_, attrs);
    dl().pango_attr_list_unref(attrs);
    font_ = dl().pango_font_description_new();
    dl().pango_font_description_set_family(font_, kFontFamily);
    // An absolute size does not depend on the context's resolution. Pango counts in 1/1024 units,
    // so 10 becomes 10240.
    dl().pango_font_description_set_absolute_size(font_, kSetSize * PANGO_SCALE);
    dl().pango_font_description_set_weight(font_, PANGO_WEIGHT_NORMAL);
    dl().pango_layout_set_font_description(layout_, font_);
  }
  ~PageRenderer() {
    dl().pango_font_description_free(font_);
    dl().g_object_unref(layout_);
  }
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // Later shapes cover earlier ones: the white ground, segments, connecting lines, boxes, then
  // texts. Lines that run under a box are hidden by its fill.
  void draw(const Page& page) {
    setColour(cr_, {1, 1, 1});
    dl().cairo_paint(cr_);
    dl().cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    for (const Segment& s : page.segments) drawSegment(s);
    // Set after the segments, since drawSegment leaves its own width and colour behind. All lines
    // form one path with a single stroke; each cairo_move_to starts a new piece, so separate lines
    // are not joined.
    dl().cairo_set_line_width(cr_, 0.6);
    setColour(cr_, kLineInk);
    for (const Polyline& l : page.lines) {
      if (l.points.empty()) continue;
      dl().cairo_move_to(cr_, l.points[0].x, l.points[0].y);
      for (size_t i = 1; i < l.points.size(); ++i) dl().cairo_line_to(cr_, l.points[i].x, l.points[i].y);
    }
    dl().cairo_stroke(cr_);
    for (const Box& b : page.boxes) drawBox(b);
    for (const Text& t : page.texts) drawText(t);
  }

 private:
  void drawSegment(const Segment& s) {
    const double cx = s.centre.x, cy = s.centre.y;
    // cairo's angles run clockwise on the page: the segment's are negated.
    dl().cairo_new_path(cr_);
    // The outer edge runs from `from` to `to`, and the inner edge back again. With from 0 and to
    // pi/2, cairo goes from 0 to -pi/2, which is from the right to the top of the page. Without an
    // inner radius the shape closes through the centre as a wedge.
    dl().cairo_arc_negative(cr_, cx, cy, s.outer, -s.from, -s.to);
    if (s.inner > 0)
      dl().cairo_arc(cr_, cx, cy, s.inner, -s.to, -s.from);
    else
      dl().cairo_line_to(cr_, cx, cy);
    dl().cairo_close_path(cr_);
    setColour(cr_, segmentFill(s));
    // The path is kept after filling so that the stroke below can use it again.
    dl().cairo_fill_preserve(cr_);
    setColour(cr_, s.empty ? kBoxEdge : Colour{1, 1, 1});
    dl().cairo_set_line_width(cr_, segmentEdgeWidth(s));
    dl().cairo_stroke(cr_);
  }

  void drawBox(const Box& b) {
    dl().cairo_rectangle(cr_, b.rect.x, b.rect.y, b.rect.width, b.rect.height);
    setColour(cr_, b.kind == Box::Kind::kPerson  ? kPersonFill
                   : b.kind == Box::Kind::kEmpty ? kEmptyFill
                                                 : kTabFill);
    dl().cairo_fill_preserve(cr_);
    setColour(cr_, kBoxEdge);
    dl().cairo_set_line_width(cr_, b.kind == Box::Kind::kPerson ? 0.8 : 0.5);
    if (b.kind == Box::Kind::kEmpty) {
      const double dash[] = {2, 1.5};
      dl().cairo_set_dash(cr_, dash, 2, 0);
    }
    dl().cairo_stroke(cr_);
    // The dash pattern is part of the context's state and would otherwise carry over to the boxes
    // drawn next.
    dl().cairo_set_dash(cr_, nullptr, 0, 0);
  }

  void drawText(const Text& t) {
    if (t.text.empty()) return;
    // Every text is set in one size of each weight and scaled to its own:
    // the fonts are looked up once, not for every size (the type is
    // unhinted, so scaling gives the same shapes and widths).
    const int weight = t.style.bold ? 1 : 0;
    // weight_ starts at 0 to match the normal weight set in the constructor. The layout keeps its
    // own copy of the description, so a changed font_ has to be handed over again.
    if (weight != weight_) {
      dl().pango_font_description_set_weight(font_, weight ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      dl().pango_layout_set_font_description(layout_, font_);
      weight_ = weight;
    }
    dl().pango_layout_set_text(layout_, t.text.data(), static_cast<int>(t.text.size()));
    dl().cairo_save(cr_);
    // Moving first makes the text's origin the zero point, so that turning and scaling both happen
    // around it.
    dl().cairo_translate(cr_, t.origin.x, t.origin.y);
    if (t.angle != 0) dl().cairo_rotate(cr_, t.angle);
    const double scale = t.style.size / kSetSize;
    dl().cairo_scale(cr_, scale, scale);
    PangoRectangle logical;
    dl().pango_layout_get_extents(layout_, nullptr, &logical);
    // Shaping may make a text a little wider than its characters' sum (a
    // script that joins its letters): it is narrowed to the width the
    // layout gave it, so that it never leaves its box.
    const double actual = static_cast<double>(logical.width) / PANGO_SCALE * scale;
    // Only the width shrinks: 40 points in a space of 38 are scaled by 0.95. The small tolerance
    // keeps rounding from triggering this, and a width of 0 sets no limit.
    if (t.width > 0 && actual > t.width * 1.0005) dl().cairo_scale(cr_, t.width / actual, 1);
    // Pango draws from the layout's top, but the origin is on the baseline, so the layout is
    // raised by that much. The value is in set-size units because the scale is already in force.
    const double baseline = static_cast<double>(dl().pango_layout_get_baseline(layout_)) / PANGO_SCALE;
    dl().cairo_move_to(cr_, 0, -baseline);
    setColour(cr_, t.muted ? kMutedInk : kInk);
    dl().pango_cairo_show_layout(cr_, layout_);
    dl().cairo_restore(cr_);
  }

  static constexpr double kSetSize = 10;

  cairo_t* cr_;
  PangoLayout* layout_;
  PangoFontDescription* font_;
  int weight_ = 0;
};

}  // namespace

bool renderPdf(const Drawing& drawing, std::ostream& out) {
  if (drawing.pages.empty()) return false;
  cairo_surface_t* surface = dl().cairo_pdf_surface_create_for_stream(
      writeToStream, &out, drawing.pages[0].width, drawing.pages[0].height);
  dl().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, drawing.title.c_str());
  dl().cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "KORVEL");
  cairo_t* cr = dl().cairo_create(surface);
  {
    PageRenderer renderer(cr);
    for (const Page& page : drawing.pages) {
      // cairo needs a page's size before anything is drawn on it, so this comes ahead of draw().
      dl().cairo_pdf_surface_set_size(surface, page.width, page.height);
      renderer.draw(page);
      dl().cairo_show_page(cr);
    }
  }
  dl().cairo_destroy(cr);
  // Finishing writes the rest of the PDF to the stream, so the status is read only afterwards,
  // while the surface still exists.
  dl().cairo_surface_finish(surface);
  const bool ok = dl().cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  dl().cairo_surface_destroy(surface);
  return ok && static_cast<bool>(out.flush());
}

bool renderPng(const Drawing& drawing, std::ostream& out, double scale) {
  if (drawing.pages.empty()) return false;
  const Page& page = drawing.pages[0];
  constexpr double kMaxPixels = 16000;
  // One factor serves both sides, so the proportions stay. A page 10000 points wide at scale 2
  // would need 20000 pixels; the scale drops to 1.6.
  scale = std::min({scale, kMaxPixels / page.width, kMaxPixels / page.height});
  // Rounded up so that a fraction of a pixel at the edge is not cut off: 595.3 points at scale 2
  // give 1191 pixels.
  const int w = std::max(1, static_cast<int>(std::ceil(page.width * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(page.height * scale)));
  cairo_surface_t* surface = dl().cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // cairo reports failure through an error surface rather than null, and that surface has to be
  // destroyed as well.
  if (dl().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    dl().cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = dl().cairo_create(surface);
  dl().cairo_scale(cr, scale, scale);
  {
    PageRenderer renderer(cr);
    renderer.draw(page);
  }
  dl().cairo_destroy(cr);
  const bool ok = dl().cairo_surface_write_to_png_stream(surface, writeToStream, &out) ==
                  CAIRO_STATUS_SUCCESS;
  dl().cairo_surface_destroy(surface);
  return ok && static_cast<bool>(out.flush());
}

}  // namespace korvel::drawing
