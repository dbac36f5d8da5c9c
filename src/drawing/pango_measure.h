// Text widths measured with pango in DejaVu Sans, the font the renderer
// draws with.  Type is set without kerning or ligatures and without hinted
// metrics, so that a text's width is the sum of its characters' advances at
// any size; each character is measured once, at a reference size.
#pragma once

#include <memory>
#include <string_view>

#include "drawing/measure.h"

namespace korvel::drawing {

// The font family of every chart text, and the pango font features that
// the measure and the renderer share.
inline constexpr const char* kFontFamily = "DejaVu Sans";
inline constexpr const char* kFontFeatures = "kern 0, liga 0, clig 0";

class PangoMeasure : public TextMeasure {
 public:
  // Throws std::runtime_error when cairo and pango cannot be loaded.
  PangoMeasure();
  ~PangoMeasure() override;
  PangoMeasure(const PangoMeasure&) = delete;
  PangoMeasure& operator=(const PangoMeasure&) = delete;

  double width(std::string_view text, const TextStyle& style) override;
  double ascent(const TextStyle& style) override;
  double descent(const TextStyle& style) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace korvel::drawing
