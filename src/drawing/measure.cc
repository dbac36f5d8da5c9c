#include "drawing/measure.h"

#include <algorithm>
#include <vector>

namespace korvel::drawing {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether a combining mark (U+0300 to U+036F, as an ANSEL file's accents
// come) begins at `i`: a cut there would leave its letter without it.
bool combiningMarkAt(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return false;
  const auto lead = static_cast<unsigned char>(s[i]);
  const auto next = static_cast<unsigned char>(s[i + 1]);
  return (lead == 0xCC && next >= 0x80) || (lead == 0xCD && next <= 0xAF);
}

}  // namespace

std::string fitText(TextMeasure& measure, std::string_view text, const TextStyle& style,
                    double room) {
  if (measure.width(text, style) <= room) return std::string(text);
  // Character boundaries, so that a cut never splits a character nor parts
  // a letter from its accents.
  std::vector<size_t> ends;
  for (size_t i = 1; i < text.size(); ++i)
    if (!continuationByte(text[i]) && !combiningMarkAt(text, i)) ends.push_back(i);
  auto candidate = [&](size_t count) {
    std::string_view head = text.substr(0, count == 0 ? 0 : ends[count - 1]);
    while (!head.empty() && (head.back() == ' ' || head.back() == ',')) head.remove_suffix(1);
    std::string s(head);
    s += kEllipsis;
    return s;
  };
  // The widest beginning that fits, found by halving: widths grow with the
  // number of characters.
  size_t lo = 0, hi = ends.size();
  if (measure.width(candidate(0), style) > room) return {};
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (measure.width(candidate(mid), style) <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  return candidate(lo);
}

FittedText fitShrinking(TextMeasure& measure, std::string_view text, const TextStyle& style,
                        double room, double smallest) {
  const double full = measure.width(text, style);
  if (full <= room) return {std::string(text), style};
  TextStyle smaller = style;
  // Widths are in proportion to the size: the size that makes it fit.
  smaller.size = std::max(style.size * smallest, style.size * room / full * 0.999);
  return {fitText(measure, text, smaller, room), smaller};
}

}  // namespace korvel::drawing
