// Text widths for the layout: the layout asks how wide a text is in a given
// type, and cuts texts that do not fit.  The drawing program measures with
// the real font (pango_measure.h); tests may use a fixed-width stand-in.
#pragma once

#include <string>
#include <string_view>

namespace korvel::drawing {

struct TextStyle {
  double size = 8;  // points
  bool bold = false;
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Advance width of the UTF-8 text, in points.
  virtual double width(std::string_view text, const TextStyle& style) = 0;
  // Height above and below the baseline of any text of the style, in points.
  virtual double ascent(const TextStyle& style) = 0;
  virtual double descent(const TextStyle& style) = 0;
};

// `text` when it is at most `room` wide; otherwise its longest beginning
// (whole characters, trailing blanks and commas dropped) followed by "…"
// that is; empty when not even "…" fits.
std::string fitText(TextMeasure& measure, std::string_view text, const TextStyle& style,
                    double room);

// A text set to fit `room`: whole in the style's size when it fits, else
// whole in a smaller size down to `smallest` times it, else cut (fitText)
// in that smallest size.  A smaller size stays inside the room that the
// larger one was given, on the same baseline.
struct FittedText {
  std::string text;
  TextStyle style;
};
FittedText fitShrinking(TextMeasure& measure, std::string_view text, const TextStyle& style,
                        double room, double smallest = 0.8);

}  // namespace korvel::drawing
