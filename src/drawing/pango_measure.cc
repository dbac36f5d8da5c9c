/*
 * Measures text as the sum of its characters' advances, kept per point of size and multiplied by
 * the size asked for. The constructor loads the libraries, sets up one pango layout with hinting
 * and rounding off, and takes the heights of the regular and the bold font. width() then decodes
 * the text and goes to pango only for a character not yet met in that weight. It changes the
 * shared layout and the cache without a lock, so two threads must not use one object at once.
 */
#include "drawing/pango_measure.h"

#include "drawing/drawing_library.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace korvel::drawing {
namespace {

constexpr double kReferenceSize = 100;

// The code point of the UTF-8 character at `i`, and its length.
char32_t decode(std::string_view s, size_t i, size_t& length) {
  // C3 A9 gives extra = 1 and c = 3, then (3 << 6) | 0x29 = U+00E9 with length 2. A sequence cut
  // short ends early, but the length is at least 1, so the loop in width() moves on. `i` must lie
  // inside the text.
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
  length = 1;
  for (; extra > 0 && i + length < s.size(); --extra, ++length) {
    const auto n = static_cast<unsigned char>(s[i + length]);
    if ((n & 0xC0) != 0x80) break;
    c = (c << 6) | (n & 0x3F);
  }
  return c;
}

}  // namespace

struct PangoMeasure::State {
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  PangoFontDescription* font[2] = {nullptr, nullptr};
  double ascent[2] = {0, 0}, descent[2] = {0, 0};  // per point of size
  double xWidth[2] = {0, 0};
  std::unordered_map<char32_t, double> advance[2];  // per point of size

  double measure(const std::string& text, int bold) {
    dl().pango_layout_set_font_description(layout, font[bold]);
    dl().pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    dl().pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE / kReferenceSize;
  }
};

PangoMeasure::PangoMeasure() : state_(std::make_unique<State>()) {
  // Comes before the first dl(), which dereferences the pointer. No pango object exists yet, so a
  // throw here leaves none to release, though the destructor will not run.
  if (drawingLibrary() == nullptr)
    throw std::runtime_error(std::string(kDrawingLibraryName) + " cannot be loaded");
  State& s = *state_;
  s.context = dl().pango_font_map_create_context(dl().pango_cairo_font_map_get_default());
  cairo_font_options_t* options = dl().cairo_font_options_create();
  dl().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  dl().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  dl().pango_cairo_context_set_font_options(s.context, options);
  dl().cairo_font_options_destroy(options);
  // Rounded positions would give widths that do not scale with the size.
  dl().pango_context_set_round_glyph_positions(s.context, FALSE);
  s.layout = dl().pango_layout_new(s.context);
  PangoAttrList* attrs = dl().pango_attr_list_new();
  dl().pango_attr_list_insert(attrs, dl().pango_attr_font_features_new(kFontFeatures));
  dl().pango_layout_set_attributes(s.layout, attrs);
  dl().pango_attr_list_unref(attrs);
  for (int bold = 0; bold < 2; ++bold) {
    PangoFontDescription* d = dl().pango_font_description_new();
    dl().pango_font_description_set_family(d, kFontFamily);
    dl().pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    dl().pango_font_description_set_absolute_size(d, kReferenceSize * PANGO_SCALE);
    s.font[bold] = d;
    PangoFontMetrics* metrics = dl().pango_context_get_metrics(s.context, d, nullptr);
    // The metrics are whole numbers in pango units; the cast to double keeps their fractions.
    s.ascent[bold] = dl().pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE) / kReferenceSize;
    s.descent[bold] = dl().pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE) / kReferenceSize;
    dl().pango_font_metrics_unref(metrics);
    s.xWidth[bold] = s.measure("x", bold);
  }
}

PangoMeasure::~PangoMeasure() {
  State& s = *state_;
  for (PangoFontDescription* d : s.font) dl().pango_font_description_free(d);
  dl().g_object_unref(s.layout);
  dl().g_object_unref(s.context);
}

double PangoMeasure::width(std::string_view text, const TextStyle& style) {
  State& s = *state_;
  const int bold = style.bold ? 1 : 0;
  double total = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    const char32_t c = decode(text, i, length);
    auto it = s.advance[bold].find(c);
    if (it == s.advance[bold].end()) {
      // Measured after an "x", so that a combining mark counts as what it
      // adds to the letter before it.
      std::string probe = "x";
      probe.append(text.substr(i, length));
      // xWidth must come from the same weight as the probe. The floor of 0 stops a character that
      // narrows the probe from shortening the text.
      const double w = std::max(0.0, s.measure(probe, bold) - s.xWidth[bold]);
      it = s.advance[bold].emplace(c, w).first;
    }
    total += it->second;
    i += length;
  }
  return total * style.size;
}

double PangoMeasure::ascent(const TextStyle& style) {
  return state_->ascent[style.bold ? 1 : 0] * style.size;
}

double PangoMeasure::descent(const TextStyle& style) {
  return state_->descent[style.bold ? 1 : 0] * style.size;
}

}  // namespace korvel::drawing
