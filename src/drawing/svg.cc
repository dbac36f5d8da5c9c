/*
 * Writes the first page of a drawing as SVG text, directly to the stream. A style sheet at the top
 * holds the looks that elements share, and the elements follow in painting order: segments, lines,
 * boxes, texts. Coordinates go through num, colours through hex, and the title and the texts
 * through escaped. Segment fills come from the same segmentFill that the cairo renderer uses.
 */
#include "drawing/svg.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "drawing/colours.h"
#include "drawing/pango_measure.h"

namespace korvel::drawing {
namespace {

// Two decimals with needless zeros removed: 12.50 gives "12.5" and 100.00 gives "100". The decimal
// point stops the loop before it reaches the zeros of the whole number. A tiny negative value
// would come out as "-0" and is written as "0".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// Components are expected from 0 to 1: 0.5 becomes 128, written 80. The buffer holds exactly the
// seven characters and the final null.
std::string hex(const Colour& c) {
  char buf[8];
  auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

// Works byte by byte, which keeps UTF-8 intact: bytes from 0x80 up pass unchanged. The cast to
// unsigned is needed for that, since as signed chars they would fall below 0x20 and turn into
// blanks.
void escaped(std::ostream& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out << "&amp;"; break;
      case '<': out << "&lt;"; break;
      case '>': out << "&gt;"; break;
      case '"': out << "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') out << ' ';
        else out << c;
    }
  }
}

// Angles run anticlockwise while y grows down the page, hence the minus: centre (100, 100), radius
// 50 and angle pi/2 give (100, 50), straight above.
Point at(const Segment& s, double r, double angle) {
  return {s.centre.x + r * std::cos(angle), s.centre.y - r * std::sin(angle)};
}

}  // namespace

bool writeSvg(const Drawing& drawing, std::ostream& out) {
  if (drawing.pages.empty()) return false;
  const Page& page = drawing.pages[0];
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(page.width) << "\" height=\""
      << num(page.height) << "\" viewBox=\"0 0 " << num(page.width) << ' ' << num(page.height)
      << "\">\n<title>";
  escaped(out, drawing.title);
  out << "</title>\n<style>\n"
      << "text{font-family:'" << kFontFamily
      << "',sans-serif;font-kerning:none;font-variant-ligatures:none;white-space:pre;fill:"
      << hex(kInk) << "}\n"
      << "text.b{font-weight:bold}\ntext.m{fill:" << hex(kMutedInk) << "}\n"
      << "rect.p{fill:" << hex(kPersonFill) << ";stroke:" << hex(kBoxEdge)
      << ";stroke-width:0.8}\n"
      << "rect.e{fill:" << hex(kEmptyFill) << ";stroke:" << hex(kBoxEdge)
      << ";stroke-width:0.5;stroke-dasharray:2 1.5}\n"
      << "rect.c{fill:" << hex(kTabFill) << ";stroke:" << hex(kBoxEdge) << ";stroke-width:0.5}\n"
      << "polyline{fill:none;stroke:" << hex(kLineInk) << ";stroke-width:0.6}\n"
      << "path{stroke:#ffffff;stroke-width:0.7}\npath.e{stroke:" << hex(kBoxEdge)
      << ";stroke-width:0.4}\n"
      << "</style>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (const Segment& s : page.segments) {
    out << "<path" << (s.empty ? " class=\"e\"" : "") << " id=\"n" << s.number << "\" fill=\""
        << hex(segmentFill(s)) << '"';
    if (const double w = segmentEdgeWidth(s); w < (s.empty ? 0.4 : 0.7))
      out << " stroke-width=\"" << num(w) << '"';
    out << " d=\"";
    // Two arcs of the same radius and direction choice can join two points, so SVG needs to be
    // told when the sweep is more than half a circle: 3pi/2 sets the flag, pi/2 does not.
    const int large = s.to - s.from > std::numbers::pi ? 1 : 0;
    const Point a = at(s, s.outer, s.from), b = at(s, s.outer, s.to);
    // Sweep flag 0 draws the outer arc anticlockwise; the inner arc below uses 1 to come back the
    // other way.
    out << 'M' << num(a.x) << ' ' << num(a.y) << 'A' << num(s.outer) << ' ' << num(s.outer)
        << " 0 " << large << " 0 " << num(b.x) << ' ' << num(b.y);
    if (s.inner > 0) {
      const Point c = at(s, s.inner, s.to), d = at(s, s.inner, s.from);
      out << 'L' << num(c.x) << ' ' << num(c.y) << 'A' << num(s.inner) << ' ' << num(s.inner)
          << " 0 " << large << " 1 " << num(d.x) << ' ' << num(d.y);
    } else {
      out << 'L' << num(s.centre.x) << ' ' << num(s.centre.y);
    }
    out << "Z\"/>\n";
  }
  for (const Polyline& l : page.lines) {
    out << "<polyline points=\"";
    for (size_t i = 0; i < l.points.size(); ++i)
      out << (i ? " " : "") << num(l.points[i].x) << ',' << num(l.points[i].y);
    out << "\"/>\n";
  }
  for (const Box& b : page.boxes) {
    const char* kind = b.kind == Box::Kind::kPerson ? "p" : b.kind == Box::Kind::kEmpty ? "e" : "c";
    out << "<rect class=\"" << kind << '"';
    // Ids must be unique in a document. The prefix "b" keeps boxes apart from segments, which use
    // "n", and a continuation box gets none.
    if (b.kind != Box::Kind::kContinuation) out << " id=\"b" << b.number << '"';
    out << " x=\"" << num(b.rect.x) << "\" y=\"" << num(b.rect.y)
        << "\" width=\"" << num(b.rect.width) << "\" height=\"" << num(b.rect.height) << "\"/>\n";
  }
  for (const Text& t : page.texts) {
    out << "<text";
    if (t.style.bold || t.muted)
      out << " class=\"" << (t.style.bold ? "b" : "") << (t.style.bold && t.muted ? " " : "")
          << (t.muted ? "m" : "") << '"';
    out << " x=\"" << num(t.origin.x) << "\" y=\"" << num(t.origin.y) << "\" font-size=\""
        << num(t.style.size) << '"';
    // The viewer fits the text to the measured width, even when it falls back to another font.
    // Unlike the cairo renderer, this can widen a text as well as narrow it.
    if (t.width > 0) out << " textLength=\"" << num(t.width) << "\" lengthAdjust=\"spacingAndGlyphs\"";
    // Radians become degrees, so pi/2 is written as 90, and the turn is around the text's own
    // origin.
    if (t.angle != 0)
      out << " transform=\"rotate(" << num(t.angle * 180 / std::numbers::pi) << ' ' << num(t.origin.x)
          << ' ' << num(t.origin.y) << ")\"";
    out << '>';
    escaped(out, t.text);
    out << "</text>\n";
  }
  out << "</svg>\n";
  return static_cast<bool>(out.flush());
}

}  // namespace korvel::drawing
