// Screen::repaint: what it sends, played on a terminal that shows something
// else, gives that terminal exactly the screen model (characters, colours,
// the cursor and the colour in force).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// A small terminal that understands the sequences the screen sends: cursor
// placement, clear, the colour sequences, CR, LF (scrolling at the bottom)
// and UTF-8 glyphs.  Cells hold code page 437 bytes and DOS colours.
class Terminal {
 public:
  explicit Terminal(int rows) : rows_(rows), cells_(static_cast<size_t>(rows) * 80) {
    // Something else on the screen: a shell's output in another colour.
    for (Cell& c : cells_) c = Cell{'#', 4, 1};
  }

  void play(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t j = i + 2;
        std::vector<int> params{0};
        while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                    bytes[j] == ';')) {
          if (bytes[j] == ';') {
            params.push_back(0);
          } else {
            params.back() = params.back() * 10 + (bytes[j] - '0');
          }
          ++j;
        }
        control(bytes[j], params);
        i = j + 1;
      } else if (b == '\r') {
        column_ = 1;
        ++i;
      } else if (b == '\n') {
        lineFeed();
        ++i;
      } else {
        if (b < 0x20) ADD_FAILURE() << "control byte " << int{b} << " sent as text";
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? b : b & (0x3F >> (length - 1));
        for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
        put(cp == cp437ToUnicode(0) ? uint8_t{0} : unicodeToCp437(cp));
        i += length;
      }
    }
  }

  const Cell& cell(int row, int column) const {
    return cells_[static_cast<size_t>(row - 1) * 80 + static_cast<size_t>(column - 1)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }

 private:
  static int dosOfAnsi(int ansi) {
    static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kDos[ansi];
  }

  void control(char final, const std::vector<int>& params) {
    switch (final) {
      case 'H':
        row_ = std::max(params[0], 1);
        column_ = params.size() > 1 ? std::max(params[1], 1) : 1;
        break;
      case 'J':
        ASSERT_EQ(params[0], 2);
        for (Cell& c : cells_) c = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
        break;
      case 'm': {
        bool bright = false;
        for (int p : params) {
          if (p == 0) {
            fg_ = 7;
            bg_ = 0;
          } else if (p == 1) {
            bright = true;
          } else if (p >= 30 && p <= 37) {
            fg_ = dosOfAnsi(p - 30);
          } else if (p >= 90 && p <= 97) {
            fg_ = 8 + dosOfAnsi(p - 90);
          } else if (p >= 40 && p <= 47) {
            bg_ = dosOfAnsi(p - 40);
          }
        }
        if (bright && fg_ < 8) ADD_FAILURE() << "bold without a bright colour";
        break;
      }
      default:
        ADD_FAILURE() << "unexpected sequence ending in " << final;
    }
  }

  void lineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + 80);
    cells_.resize(cells_.size() + 80, Cell{' ', static_cast<uint8_t>(fg_),
                                           static_cast<uint8_t>(bg_)});
  }

  void put(uint8_t ch) {
    if (column_ > 80) {  // the deferred wrap of xterm-like terminals
      column_ = 1;
      lineFeed();
    }
    cells_[static_cast<size_t>(row_ - 1) * 80 + static_cast<size_t>(column_ - 1)] =
        Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    ++column_;
  }

  int rows_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int column_ = 1;
  int fg_ = 7;
  int bg_ = 0;
};

// Every cell of the terminal shows the model's character on the model's
// background, in the model's colour where it is not a blank.
void expectSameScreen(const Terminal& t, const Screen& s) {
  for (int r = 1; r <= s.rows(); ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& want = s.cell(r, c);
      const Cell& got = t.cell(r, c);
      const bool blank = want.ch == ' ' || want.ch == 0;
      EXPECT_TRUE(got.ch == want.ch || (blank && (got.ch == ' ' || got.ch == 0)))
          << "row " << r << ", column " << c << ": '" << got.ch << "' for '" << want.ch << "'";
      EXPECT_EQ(got.bg, want.bg) << "background at row " << r << ", column " << c;
      if (!blank) {
        EXPECT_EQ(got.fg, want.fg) << "colour at row " << r << ", column " << c;
      }
    }
  }
}

TEST(RepaintTest, DrawsTheWholeModelOverAScreenThatShowsSomethingElse) {
  Harness h(6);
  Console& c = h.console;
  c.clear();
  c.writeLine("first line, scrolled away later");
  c.moveToColumn(15);
  c.writePrompt({"Press <", "R", ">e-enter or <", "Q", ">uit"});
  c.writeLine();
  c.write(std::string("glyphs \x81\x1b\x03\x7f\xdb end", 17));
  c.writeLine();
  c.setColour(kBright, 1);
  c.write("on blue   ");  // trailing blanks on blue are part of the row
  c.setColour(kNormal, 0);
  c.writeLine();
  c.write(std::string(80, 'w'));  // a full row
  c.writeLine();
  c.writeLine("scrolls the screen");
  c.write("cursor here");
  c.setColour(kBright, 0);
  c.placeCursor(2, 30);
  c.write("x");  // not flushed: the repaint covers it too
  ASSERT_NE(h.row(1), "first line, scrolled away later");  // the model has scrolled

  Terminal terminal(6);
  h.screen.flush();
  h.output.bytes_.clear();
  h.screen.repaint();
  h.screen.flush();
  terminal.play(h.output.bytes_);
  expectSameScreen(terminal, h.screen);
  EXPECT_EQ(terminal.row(), 2);
  EXPECT_EQ(terminal.column(), 31);
  EXPECT_EQ(terminal.fg(), kBright);
  EXPECT_EQ(terminal.bg(), 0);

  // Writing on after the repaint goes on in step with the model.
  h.output.bytes_.clear();
  c.setColour(kNormal, 0);
  c.write("yz");
  c.writeLine();
  c.writeLine("last");
  h.screen.flush();
  terminal.play(h.output.bytes_);
  expectSameScreen(terminal, h.screen);
}

TEST(RepaintTest, TheCursorPastTheEdgeStaysThere) {
  Harness h(4);
  h.console.write(std::string(80, 'a'));  // the cursor is past column 80
  h.screen.flush();
  Terminal terminal(4);
  h.output.bytes_.clear();
  h.screen.repaint();
  h.console.write("b");  // goes to column 1 of the next row
  h.screen.flush();
  terminal.play(h.output.bytes_);
  expectSameScreen(terminal, h.screen);
  EXPECT_EQ(terminal.cell(2, 1).ch, 'b');
  EXPECT_EQ(terminal.row(), 2);
  EXPECT_EQ(terminal.column(), 2);
}

}  // namespace
}  // namespace korvel::test
