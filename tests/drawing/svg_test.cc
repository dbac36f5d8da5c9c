// The SVG writer: texts as text elements, escaped for XML, in the layout's
// positions; boxes and segments with ids by Ahnentafel number.
#include <gtest/gtest.h>

#include <sstream>

#include "drawing/fan_layout.h"
#include "drawing/pedigree_layout.h"
#include "drawing/svg.h"
#include "drawing_fixtures.h"

namespace korvel::test {
namespace {

std::string svgOf(const drawing::Drawing& d) {
  std::ostringstream out;
  EXPECT_TRUE(drawing::writeSvg(d, out));
  return out.str();
}

TEST(Svg, NamesAreEscapedTextElements) {
  FixedMeasure m;
  Family f;
  f.add(1, "O'BRIEN & <SONS>, \"Pat\"", 2);
  f.add(2, "D\xC3\x9C" "BOIS, H\xC3\xA9l\xC3\xA8ne\x01");  // a control code from a damaged record
  const auto a = f.ancestry(1, 2);
  const std::string svg = svgOf(drawing::layOutPedigreePicture(a, {}, m));
  EXPECT_NE(svg.find(">O'BRIEN &amp; &lt;SONS&gt;, &quot;Pat&quot;</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">D\xC3\x9C" "BOIS, H\xC3\xA9l\xC3\xA8ne </text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>Pedigree chart of O'BRIEN &amp; &lt;SONS&gt;, &quot;Pat&quot;</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"p\" id=\"b1\""), std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"p\" id=\"b2\""), std::string::npos);
  EXPECT_EQ(svg.find("id=\"b3\""), std::string::npos);  // no box for the unknown mother
  EXPECT_EQ(svg.find("<path"), std::string::npos);
}

TEST(Svg, FanSegmentsArePathsAndRotatedTexts) {
  FixedMeasure m;
  const auto a = fullFamily(3).ancestry(1, 3);
  const std::string svg = svgOf(drawing::layOutFan(a, drawing::fanPictureSize(3), {}, m));
  for (int n = 1; n <= 7; ++n)
    EXPECT_NE(svg.find("id=\"n" + std::to_string(n) + "\""), std::string::npos) << n;
  EXPECT_NE(svg.find("transform=\"rotate("), std::string::npos);
  EXPECT_NE(svg.find(">SURNAME4, Given4</text>"), std::string::npos);
}

}  // namespace
}  // namespace korvel::test
