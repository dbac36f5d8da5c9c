/*
 * Lays out a pedigree as columns of boxes, the root at the left and each person's parents to the
 * right, either on paper pages or as one picture. layOutPedigreePages() first plans all pages,
 * because the headings and the tab width need their number, and then draws them;
 * layOutPedigreePicture() makes a single page as large as its content. Both fill a Grid and pass
 * it to a PageBuilder, whose build() places boxes, connecting lines and continuation tabs. Person
 * n has the parents 2n and 2n + 1, so shifts and halvings lead from one generation to another.
 */
#include "drawing/pedigree_layout.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace korvel::drawing {
namespace {

constexpr double kMargin = 20;
constexpr double kHeaderHeight = 44;
constexpr double kColumnGap = 9;
constexpr double kPad = 2.5;
constexpr double kTabGap = 3;
constexpr double kLineSpacing = 1.22;

const TextStyle kTitleStyle{12, true};
const TextStyle kSubtitleStyle{8, false};
const TextStyle kNumberStyle{5.5, false};
const TextStyle kMarkStyle{5.5, true};
const TextStyle kNameStyle{7.5, true};
const TextStyle kEventStyle{6.5, false};
const TextStyle kTabStyle{6, false};

std::string numberText(uint64_t n) { return std::to_string(n); }

// The geometry shared by the boxes of one page.
struct Grid {
  double left = 0, top = 0, height = 0;  // the region the columns fill
  double boxWidth = 0, boxHeight = 0;
  // Stays 0 for the picture, which draws no tabs.
  double tabWidth = 0;
  int columns = 0;    // columns a page is made for
};

double lineHeight(TextMeasure& m, const TextStyle& s) {
  return (m.ascent(s) + m.descent(s)) * kLineSpacing;
}

double boxHeightFor(TextMeasure& m) {
  return 2 * kPad + lineHeight(m, kNumberStyle) + lineHeight(m, kNameStyle) +
         2 * lineHeight(m, kEventStyle);
}

class PageBuilder {
 public:
  PageBuilder(const Ancestry& a, const PedigreeStyle& style, TextMeasure& m, const Grid& g,
              Page& page)
      : a_(a), style_(style), m_(m), g_(g), page_(page) {}

  // Boxes of `depth` columns from `root` on; `continued` gives the page
  // number of each last-column person whose line goes on elsewhere.
  void build(uint64_t root, int depth, const std::unordered_map<uint64_t, int>& continued) {
    struct Placed {
      // Index into the page's boxes, good even as more are added; -1 when no box was drawn, which
      // also keeps that person's ancestors off the page.
      int box;
      double yCentre;
    };
    std::vector<Placed> previous, current;  // boxes of the column before, by local index
    for (int j = 0; j < depth; ++j) {
      const uint64_t count = uint64_t{1} << j;
      const double slot = g_.height / static_cast<double>(count);
      const double x = g_.left + j * (g_.boxWidth + kColumnGap);
      current.assign(count, Placed{-1, 0});
      for (uint64_t k = 0; k < count; ++k) {
        // Column j holds the numbers from root * 2^j on: root 5 gives 20 to 23 in column 2. Within
        // the page, the child of place k is at place k / 2 of the column before.
        const uint64_t n = (root << j) + k;
        const bool childDrawn = j == 0 || previous[k / 2].box >= 0;
        const ChartPerson* person = a_.at(n);
        if (!childDrawn || (person == nullptr && (!style_.emptyBoxes || j == 0))) continue;
        // Each box sits in the middle of its slot, which puts a child halfway between its parents:
        // with a height of 400 the root is at 200 and its parents at 100 and 300.
        const double yc = g_.top + (static_cast<double>(k) + 0.5) * slot;
        const int box = addBox(n, person, x, yc - g_.boxHeight / 2);
        current[k] = {box, yc};
        if (j > 0) {
          const Placed child = previous[k / 2];
          const double cx = page_.boxes[child.box].rect.right();
          const double mid = cx + kColumnGap / 2;
          page_.lines.push_back({{{cx, child.yCentre}, {mid, child.yCentre}, {mid, yc}, {x, yc}}});
        }
        if (j == depth - 1) {
          auto it = continued.find(n);
          if (it != continued.end()) addTab(n, it->second, x + g_.boxWidth, yc);
        }
      }
      previous.swap(current);
    }
  }

 private:
  // A text on one line of a box, in type down to `smallest` times its size
  // before it is cut.
  void addText(std::string_view text, double x, double baseline, const TextStyle& s,
               double room, int owner, bool muted = false, double smallest = 0.85) {
    FittedText fitted = fitShrinking(m_, text, s, room, smallest);
    if (fitted.text.empty()) return;
    Text t;
    t.width = m_.width(fitted.text, fitted.style);
    t.text = std::move(fitted.text);
    t.origin = {x, baseline};
    t.style = fitted.style;
    t.owner = owner;
    t.muted = muted;
    page_.texts.push_back(std::move(t));
  }

  int addBox(uint64_t n, const ChartPerson* person, double x, double y) {
    const int index = static_cast<int>(page_.boxes.size());
    page_.boxes.push_back(
        {{x, y, g_.boxWidth, g_.boxHeight}, person ? Box::Kind::kPerson : Box::Kind::kEmpty, n});
    const double room = g_.boxWidth - 2 * kPad;
    const double left = x + kPad;
    double top = y + kPad;
    // First line: the number, and for a person who stood earlier, "= " and
    // the number of that first appearance.
    double numberRoom = room;
    const uint64_t first = a_.firstNumber(n);
    if (person != nullptr && first != n) {
      // The mark is set flush right, and the number gets what remains: in a room of 145, a mark 20
      // wide starts at 125 and leaves 122 for the number. A mark wider than the room starts at the
      // left edge and is fitted by addText(), and the number is then left out.
      const std::string mark = "= " + numberText(first);
      const double w = m_.width(mark, kMarkStyle);
      addText(mark, left + room - std::min(w, room), top + m_.ascent(kMarkStyle), kMarkStyle,
              room, index);
      numberRoom = room - w - 3;
    }
    if (numberRoom > 0)
      addText(numberText(n), left, top + m_.ascent(kNumberStyle), kNumberStyle, numberRoom, index,
              true);
    top += lineHeight(m_, kNumberStyle);
    if (person == nullptr) return index;
    addText(person->name, left, top + m_.ascent(kNameStyle), kNameStyle, room, index, false, 0.75);
    top += lineHeight(m_, kNameStyle);
    for (const std::string& line :
         {eventLine("b:", person->birthDate, person->birthPlace),
          eventLine("d:", person->deathDate, person->deathPlace)}) {
      // An empty line takes no height, so a death without a birth moves up into its place.
      if (line.empty()) continue;
      // A smallest factor of 1.0 means that event lines are cut, not shrunk.
      addText(line, left, top + m_.ascent(kEventStyle), kEventStyle, room, index, false, 1.0);
      top += lineHeight(m_, kEventStyle);
    }
    return index;
  }

  // The tab is a box of its own with the person's number, centred on the same height. Its text
  // belongs to the tab, not to the person's box.
  void addTab(uint64_t n, int pageNumber, double x, double yc) {
    const double h = lineHeight(m_, kTabStyle) + 2 * kPad;
    const int index = static_cast<int>(page_.boxes.size());
    page_.boxes.push_back(
        {{x + kTabGap, yc - h / 2, g_.tabWidth, h}, Box::Kind::kContinuation, n});
    const std::string label = "p. " + std::to_string(pageNumber);
    addText(label, x + kTabGap + kPad, yc - h / 2 + kPad + m_.ascent(kTabStyle), kTabStyle,
            g_.tabWidth - 2 * kPad, index);
  }

  const Ancestry& a_;
  const PedigreeStyle& style_;
  TextMeasure& m_;
  const Grid& g_;
  Page& page_;
};

void addHeading(Page& page, TextMeasure& m, const std::string& title, const std::string& subtitle,
                double width) {
  const double room = width - 2 * kMargin;
  double baseline = kMargin + m.ascent(kTitleStyle);
  for (const auto& [text, style] : {std::pair{title, kTitleStyle}, std::pair{subtitle, kSubtitleStyle}}) {
    std::string fitted = fitText(m, text, style, room);
    Text t;
    t.width = m.width(fitted, style);
    t.text = std::move(fitted);
    t.origin = {kMargin, baseline};
    t.style = style;
    page.texts.push_back(std::move(t));
    baseline += lineHeight(m, style) + m.ascent(kSubtitleStyle);
  }
}

std::string generationsText(int n) {
  return std::to_string(n) + (n == 1 ? " generation" : " generations");
}

std::string nameOf(const Ancestry& a, uint64_t n) {
  const ChartPerson* p = a.at(n);
  return p ? p->name : std::string();
}

}  // namespace

Point paperSize(Paper paper) {
  return paper == Paper::kLetter ? Point{612, 792} : Point{595.276, 841.89};
}

// The position of the highest set bit: 1 gives 1, 2 and 3 give 2, 4 to 7 give 3.
int generationOf(uint64_t n) { return std::bit_width(n); }

Drawing layOutPedigreePages(const Ancestry& a, Paper paper, const PedigreeStyle& style,
                            TextMeasure& m) {
  const int total = a.generations();
  // The pages, level by level: each is the root it starts from.
  struct Plan {
    uint64_t root;
    int depth;
    int fromPage;  // 0 for the first page
  };
  std::vector<Plan> plans;
  std::vector<std::unordered_map<uint64_t, int>> continued;
  plans.push_back({1, std::min(kGenerationsPerPage, total), 0});
  for (size_t i = 0; i < plans.size(); ++i) {
    continued.emplace_back();
    // A copy, because the push_back below may move the plans. The loop goes by index for the same
    // reason, and runs on over the pages it adds.
    const Plan p = plans[i];
    const int lastGeneration = generationOf(p.root) + p.depth - 1;
    // Reached only after continued has its entry for this page, so both lists keep the same
    // length.
    if (lastGeneration >= total) continue;
    const uint64_t firstOfColumn = p.root << (p.depth - 1);
    for (uint64_t k = 0; k < (uint64_t{1} << (p.depth - 1)); ++k) {
      const uint64_t n = firstOfColumn + k;
      if (a.at(n) == nullptr || !a.hasKnownParent(n)) continue;
      // The person in the last column is drawn again as the root of the new page, hence the + 1.
      // With 4 generations to a page and 7 in all, the first page ends at generation 4 and the
      // next has 7 - 4 + 1 = 4 columns, generations 4 to 7.
      plans.push_back({n, std::min(kGenerationsPerPage, total - lastGeneration + 1),
                       static_cast<int>(i) + 1});
      // Read after the push_back, the size is the new page's number counted from 1.
      continued[i][n] = static_cast<int>(plans.size());
    }
  }

  const Point size = paperSize(paper);
  Grid g;
  g.columns = std::min(kGenerationsPerPage, total);
  g.tabWidth = 2 * kPad + m.width("p. " + std::to_string(plans.size()), kTabStyle);
  g.left = kMargin;
  g.top = kMargin + kHeaderHeight;
  g.height = size.y - kMargin - g.top;
  // With more than one page, all give up the room for a tab, even those that have none, so that
  // boxes are equally wide throughout.
  const double room = size.x - 2 * kMargin - (plans.size() > 1 ? g.tabWidth + kTabGap : 0);
  g.boxWidth = (room - (g.columns - 1) * kColumnGap) / g.columns;
  // The last column has the narrowest slots, and at least 3 points stay free between its boxes. On
  // the taller paper the height is 757.89, so 5 columns would make 16 slots of 47.4 and boxes of
  // at most 44.4.
  g.boxHeight = std::min(boxHeightFor(m), g.height / (1 << (g.columns - 1)) - 3);

  Drawing d;
  const std::string base = nameOf(a, 1);
  d.title = "Pedigree chart of " + base;
  const std::string count = std::to_string(plans.size());
  for (size_t i = 0; i < plans.size(); ++i) {
    Page& page = d.pages.emplace_back();
    page.width = size.x;
    page.height = size.y;
    const Plan& p = plans[i];
    const std::string pageText = "page " + std::to_string(i + 1) + " of " + count;
    if (i == 0) {
      addHeading(page, m, d.title, generationsText(total) + ", " + pageText, size.x);
    } else {
      addHeading(page, m, d.title + ", " + pageText,
                 "continued from page " + std::to_string(p.fromPage) + ": no. " +
                     numberText(p.root) + " " + nameOf(a, p.root),
                 size.x);
    }
    PageBuilder(a, style, m, g, page).build(p.root, p.depth, continued[i]);
  }
  return d;
}

Drawing layOutPedigreePicture(const Ancestry& a, const PedigreeStyle& style, TextMeasure& m) {
  const int total = a.generations();
  Grid g;
  g.columns = total;
  g.boxWidth = 150;
  g.boxHeight = boxHeightFor(m);
  g.left = kMargin;
  g.top = kMargin + kHeaderHeight;
  // Each box of the last column gets a slot 6 higher than itself, so the height doubles with each
  // generation. The total must be at least 1 for the shift to be valid.
  g.height = static_cast<double>(uint64_t{1} << (total - 1)) * (g.boxHeight + 6);
  Drawing d;
  d.title = "Pedigree chart of " + nameOf(a, 1);
  Page& page = d.pages.emplace_back();
  page.width = 2 * kMargin + total * g.boxWidth + (total - 1) * kColumnGap;
  // Leaves room for the heading on a small chart: 2 generations come to 349 and are widened to
  // 360, while 3 already need 508.
  page.width = std::max(page.width, 360.0);
  page.height = g.top + g.height + kMargin;
  addHeading(page, m, d.title, generationsText(total), page.width);
  PageBuilder(a, style, m, g, page).build(1, total, {});
  return d;
}

}  // namespace korvel::drawing
