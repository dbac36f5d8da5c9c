// What the screen hands to its output: the stream to a terminal that keeps
// up, frames of the changed rows to one that cannot, the whole screen on
// repaint(), and the plain-text transcript for a file or a pipe.
//
// The terminal side is played by a small emulator of exactly the sequences
// the screen sends (CR, LF, cursor placement, clear, colours, UTF-8 glyphs),
// so the tests can say what a terminal would show, not which bytes came.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"

namespace korvel::test {
namespace {

// An 80-column terminal of `rows` rows that keeps the rows scrolled off its
// top (its scroll-back).
class MiniTerminal {
 public:
  explicit MiniTerminal(int rows) : rows_(rows), cells_(static_cast<size_t>(rows) * 80) {}

  void feed(std::string_view bytes) {
    for (char c : bytes) put(static_cast<uint8_t>(c));
  }
  // The row's glyphs as code page 437, trailing blanks removed.
  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>(at(r, c).ch));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  Cell cell(int r, int c) const { return at(r, c - 1); }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_ + 1; }
  int fg() const { return fg_; }
  // Garbage all over, as a shell would leave it.
  void scribble() {
    for (Cell& cell : cells_) cell = Cell{'#', 2, 0};
  }
  std::vector<std::string> scrollback;

 private:
  Cell& at(int r, int c) { return cells_[static_cast<size_t>(r - 1) * 80 + c]; }
  const Cell& at(int r, int c) const { return cells_[static_cast<size_t>(r - 1) * 80 + c]; }

  void put(uint8_t b) {
    if (!escape_.empty()) {
      escape_.push_back(static_cast<char>(b));
      if (escape_.size() >= 2 && b >= 0x40 && b <= 0x7e && escape_ != "\x1b[") runEscape();
      return;
    }
    if (utf8Left_ > 0) {
      cp_ = (cp_ << 6) | (b & 0x3F);
      if (--utf8Left_ == 0) glyph(unicodeToCp437(cp_));
      return;
    }
    if (b == 0x1b) {
      escape_ = "\x1b";
    } else if (b == '\r') {
      column_ = 0;
      wrapPending_ = false;
    } else if (b == '\n') {
      lineFeed();
      wrapPending_ = false;
    } else if (b >= 0xF0) {
      cp_ = b & 0x07;
      utf8Left_ = 3;
    } else if (b >= 0xE0) {
      cp_ = b & 0x0F;
      utf8Left_ = 2;
    } else if (b >= 0xC0) {
      cp_ = b & 0x1F;
      utf8Left_ = 1;
    } else {
      glyph(b);
    }
  }

  void glyph(uint8_t ch) {
    if (wrapPending_) {
      column_ = 0;
      lineFeed();
      wrapPending_ = false;
    }
    at(row_, column_) = Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    if (column_ == 79) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }

  void lineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    scrollback.push_back(row(1));
    cells_.erase(cells_.begin(), cells_.begin() + 80);
    cells_.insert(cells_.end(), 80, Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  }

  void runEscape() {
    const std::string seq = escape_;
    escape_.clear();
    std::vector<int> args;
    int value = 0;
    bool any = false;
    for (size_t i = 2; i + 1 < seq.size(); ++i) {
      if (seq[i] == ';') {
        args.push_back(value);
        value = 0;
        any = false;
      } else {
        value = value * 10 + (seq[i] - '0');
        any = true;
      }
    }
    if (any) args.push_back(value);
    wrapPending_ = false;
    switch (seq.back()) {
      case 'H':
        row_ = args.size() >= 1 ? args[0] : 1;
        column_ = (args.size() >= 2 ? args[1] : 1) - 1;
        break;
      case 'J':
        for (Cell& cell : cells_) cell = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
        break;
      case 'm': {
        bool bright = false;
        for (int a : args) {
          if (a == 0) {
            fg_ = 7;
            bg_ = 0;
          } else if (a == 1) {
            bright = true;
          } else if (a >= 30 && a <= 37) {
            fg_ = kDosOfAnsi[a - 30];
          } else if (a >= 90 && a <= 97) {
            fg_ = 8 + kDosOfAnsi[a - 90];
          } else if (a >= 40 && a <= 47) {
            bg_ = kDosOfAnsi[a - 40];
          }
        }
        (void)bright;
        break;
      }
      default:
        ADD_FAILURE() << "unexpected sequence ESC" << seq.substr(1);
    }
  }

  static constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int rows_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int column_ = 0;
  bool wrapPending_ = false;
  int fg_ = 7;
  int bg_ = 0;
  std::string escape_;
  int utf8Left_ = 0;
  char32_t cp_ = 0;
};

// An output that feeds a MiniTerminal and can be made to take nothing, as a
// terminal that has stopped reading.
class TerminalOutput : public Output {
 public:
  explicit TerminalOutput(MiniTerminal& terminal) : terminal_(&terminal) {}
  // The terminal is now another one (resized).
  void use(MiniTerminal& terminal) { terminal_ = &terminal; }
  void write(std::string_view bytes) override {
    EXPECT_TRUE(open) << "a write that would wait for a terminal that does not read";
    take(bytes);
  }
  size_t tryWrite(std::string_view bytes) override {
    if (!open) return 0;
    // A terminal that drains a little at a time, at a cost for each write.
    if (bytes.size() > takesAtMost) bytes = bytes.substr(0, takesAtMost);
    if (microsecondsPerWrite > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(microsecondsPerWrite));
    }
    ++writes;
    take(bytes);
    return bytes.size();
  }
  bool waitWritable(int timeoutMs) override {
    // Waiting without a limit for a terminal that never reads would hang
    // the test: the one who waits opens it (as the user comes back).
    if (!open && timeoutMs < 0) open = true;
    return open;
  }
  bool open = true;
  size_t takesAtMost = SIZE_MAX;
  int microsecondsPerWrite = 0;
  size_t bytes = 0;
  size_t writes = 0;  // the tryWrite calls that took bytes

 private:
  void take(std::string_view b) {
    bytes += b.size();
    terminal_->feed(b);
  }
  MiniTerminal* terminal_;
};

// The terminal shows the model's rows from `top` + 1 on (a terminal shorter
// than the model shows those down to the cursor's row).
void expectSameScreen(const Screen& screen, const MiniTerminal& terminal, int shownRows = 0,
                      int top = 0) {
  if (shownRows == 0) shownRows = screen.rows();
  for (int r = 1; r <= shownRows; ++r) {
    if (r + top > screen.rows()) {
      EXPECT_EQ(terminal.row(r), "") << "row " << r << " below the model's";
      continue;
    }
    EXPECT_EQ(terminal.row(r), screen.rowText(r + top)) << "row " << r;
    for (int c = 1; c <= Screen::kColumns; ++c) {
      if (screen.cell(r + top, c).ch == ' ') continue;
      EXPECT_EQ(terminal.cell(r, c).fg, screen.cell(r + top, c).fg)
          << "row " << r << ", column " << c;
    }
  }
  EXPECT_EQ(terminal.cursorRow(), screen.row() - top);
  EXPECT_EQ(terminal.cursorColumn(), std::min(screen.column(), Screen::kColumns));
  EXPECT_EQ(terminal.fg(), screen.foreground());
}

// A chart-like run of lines, some bright, some with accents and controls,
// one wider than the screen.
void writeChart(Screen& screen, int lines, int from = 1) {
  for (int i = from; i < from + lines; ++i) {
    screen.setColour(i % 7 == 0 ? 15 : 7, 0);
    std::string line = " " + std::to_string(i) + "  H\x82L\x8ANE, Ren\x82 (" + std::to_string(i % 380) + ")";
    if (i % 97 == 0) line += std::string(70, '+') + "\x1b[2J";
    screen.write(line);
    screen.newLine();
    screen.flushIfDue();
  }
}

TEST(ScreenOutputTest, ATerminalThatKeepsUpGetsEveryLine) {
  MiniTerminal terminal(25);
  TerminalOutput out(terminal);
  Screen screen(out, 25);
  screen.clear();
  writeChart(screen, 3000);
  screen.flush();
  expectSameScreen(screen, terminal);
  // Every line reached the scroll-back, in order; 3000 lines and the 31
  // continuation rows of the wide ones, less the 24 still on the screen.
  ASSERT_EQ(terminal.scrollback.size(), 3000u + 30u - 24u);
  EXPECT_EQ(terminal.scrollback[0], " 1  H\x82L\x8ANE, Ren\x82 (1)");
  EXPECT_EQ(terminal.scrollback.back().substr(0, 6), " 2976 ");
}

TEST(ScreenOutputTest, ATerminalThatReadsAnythingIsPacedByTime) {
  // The terminal takes every byte at once, but a chart written faster than
  // a screen a frame gets frames once kStreamLines lines have gone whole:
  // far fewer bytes than its lines, the first lines in the scroll-back in
  // order, and exactly the screen at the wait for a key.
  MiniTerminal terminal(25);
  TerminalOutput out(terminal);
  Screen screen(out, 25);
  screen.clear();
  const auto start = std::chrono::steady_clock::now();
  int lines = 0;
  // Long enough for some frames on any machine.
  while (lines < 100000 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
    writeChart(screen, 1000, lines + 1);
    lines += 1000;
  }
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  const size_t frameWrites = out.writes;
  screen.flush();
  expectSameScreen(screen, terminal);
  EXPECT_LT(out.bytes, static_cast<size_t>(lines) * 30 / 4);
  // The chart's lines in the scroll-back (the continuation rows of the
  // wide ones aside) run from 1 without a gap, nearly as far as the
  // stream's allowance of line ends (the wraps of the wide lines count
  // among them).
  int expected = 1;
  for (const std::string& line : terminal.scrollback) {
    if (line.substr(0, 2 + std::to_string(expected).size()) == " " + std::to_string(expected) + " ") {
      ++expected;
    }
  }
  EXPECT_GE(expected - 1, Screen::kStreamLines * 9 / 10);
  // No more than a frame each kFrameMs (and the stream's hand-overs).
  EXPECT_LE(frameWrites, static_cast<size_t>(elapsedMs / Screen::kFrameMs) + 8);
}

TEST(ScreenOutputTest, ATerminalThatFallsBehindGetsTheChangedRowsThenExactlyTheScreen) {
  MiniTerminal terminal(25);
  TerminalOutput out(terminal);
  Screen screen(out, 25);
  screen.clear();
  writeChart(screen, 100);
  screen.flush();
  const size_t before = out.bytes;
  // The terminal stops reading: once the allowance for waiting is spent the
  // chart goes on in the model alone.
  out.open = false;
  writeChart(screen, 20000, 101);
  EXPECT_EQ(out.bytes, before);
  // It reads again: it gets frames of the rows that changed, not the lines
  // missed (nor all those that follow).
  // (Frames go out some tens of times a second: the run is long enough
  // that a slow, loaded machine still sends far less than the stream.)
  out.open = true;
  writeChart(screen, 20000, 20101);
  const size_t stream = 20000 * 30;
  EXPECT_LT(out.bytes - before, stream / 4);
  // At the wait for a key it shows exactly the model, colours and cursor.
  screen.placeCursor(3, 40);
  screen.setColour(15, 0);
  screen.write("Press <");
  screen.flush();
  expectSameScreen(screen, terminal);
  // And changes stream again from there.
  const size_t caughtUp = out.bytes;
  screen.newLine();
  screen.write("next");
  screen.flush();
  expectSameScreen(screen, terminal);
  EXPECT_LT(out.bytes - caughtUp, 40u);
}

TEST(ScreenOutputTest, ATerminalThatTakesItsBytesSlowlyInPartsFallsBehindToo) {
  // It never makes the program wait for it, but takes 1 KiB a write, a
  // millisecond each: the writes it took only in part use up the allowance
  // as waits would, and the chart goes on in the model.
  MiniTerminal terminal(25);
  TerminalOutput out(terminal);
  out.takesAtMost = 1024;
  out.microsecondsPerWrite = 1000;
  Screen screen(out, 25);
  screen.clear();
  writeChart(screen, 20000);
  const size_t stream = 20000 * 30;
  EXPECT_LT(out.bytes, stream / 4);
  screen.flush();
  expectSameScreen(screen, terminal);
}

TEST(ScreenOutputTest, ACatchUpCanWaitForTheTerminal) {
  // The terminal reads again only when the program waits for it (the user
  // ends Ctrl-S, say): the wait for a key waits for it.
  MiniTerminal terminal(25);
  TerminalOutput out(terminal);
  Screen screen(out, 25);
  out.open = false;
  writeChart(screen, 20000);
  screen.clear();
  screen.write("Do you wish :");
  screen.flush();
  EXPECT_TRUE(out.open);
  expectSameScreen(screen, terminal);
  EXPECT_EQ(terminal.row(1), "Do you wish :");
  EXPECT_EQ(terminal.row(2), "");
}

TEST(ScreenOutputTest, RepaintDrawsTheWholeModelAtTheNextFlush) {
  for (bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "terminal behind" : "terminal live");
    MiniTerminal terminal(25);
    TerminalOutput out(terminal);
    Screen screen(out, 25);
    screen.clear();
    writeChart(screen, 40);
    screen.setColour(15, 0);
    screen.placeCursor(25, 10);
    screen.write("Q");
    if (behind) {
      out.open = false;
      writeChart(screen, 10000, 41);
      out.open = true;
    }
    screen.flush();
    // Someone else draws on the terminal (a shell while the program was
    // stopped); the repaint puts the program's screen back.
    terminal.scribble();
    terminal.feed("\x1b[0;32;40m\x1b[5;5H");
    const size_t before = out.bytes;
    screen.repaint();
    EXPECT_EQ(out.bytes, before);  // nothing is sent before the flush
    screen.flush();
    expectSameScreen(screen, terminal);
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(terminal.row(r).find('#'), std::string::npos) << "row " << r;
    }
  }
}

TEST(ScreenOutputTest, AResizeDrawsTheScreenAnewAtAPromptAndDuringAChart) {
  struct Case {
    const char* what;
    int rows;
    bool duringChart;
  };
  for (const Case& c : {Case{"shorter, at a prompt", 20, false},
                        Case{"taller, at a prompt", 30, false},
                        Case{"shorter, during a chart", 20, true},
                        Case{"taller, during a chart", 30, true}}) {
    SCOPED_TRACE(c.what);
    MiniTerminal before(25);
    TerminalOutput out(before);
    Screen screen(out, 25);
    screen.clear();
    writeChart(screen, 30);
    screen.placeCursor(24, 15);
    screen.write("Press <");
    screen.setColour(15, 0);
    screen.write("D");
    screen.setColour(7, 0);
    screen.write(">escendant chart");
    screen.flush();
    // The terminal takes its new size and shows nothing of the old screen.
    MiniTerminal after(c.rows);
    out.use(after);
    const int top = c.rows < 25 ? 24 - c.rows : 0;
    if (!c.duringChart) {
      screen.resized(c.rows);  // the program waits for a key: at once
      expectSameScreen(screen, after, c.rows, top);
      EXPECT_NE(after.row(24 - top).find("Press <D>escendant chart"), std::string::npos);
      continue;
    }
    screen.newLine();
    screen.resized(c.rows);
    writeChart(screen, 20000, 31);
    screen.flush();
    expectSameScreen(screen, after, c.rows, c.rows < 25 ? 25 - c.rows : 0);
    // From the next clear the model has the terminal's height, and
    // changes stream again.
    screen.clear();
    EXPECT_EQ(screen.rows(), c.rows);
    screen.write("Do you wish :");
    screen.flush();
    const size_t caughtUp = out.bytes;
    screen.newLine();
    screen.write("next");
    screen.flush();
    expectSameScreen(screen, after, c.rows);
    EXPECT_LT(out.bytes - caughtUp, 40u);
  }
}

// --- the transcript --------------------------------------------------------------

struct TranscriptCase {
  const char* what;
  void (*run)(Screen&);
  const char* expected;
};

TEST(ScreenOutputTest, TranscriptRowsAsTheyLeaveTheScreen) {
  const TranscriptCase cases[] = {
      {"rows scrolled off, then the rest at the end",
       [](Screen& s) {
         for (int i = 1; i <= 6; ++i) {
           s.write("line " + std::to_string(i) + "   ");
           s.newLine();
         }
       },
       "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n"},
      {"a clear writes the rows down to the last one not blank, blank rows within kept",
       [](Screen& s) {
         s.write("title");
         s.placeCursor(3, 15);
         s.write("prompt ?");
         s.clear();
         s.write("next");
       },
       "title\n\n              prompt ?\nnext\n"},
      {"a blank screen cleared writes nothing",
       [](Screen& s) {
         s.clear();
         s.newLine();
         s.clear();
         s.clear();
       },
       ""},
      {"a row shows its last state: overwritten, erased, in colour",
       [](Screen& s) {
         s.write("Creating Index File  |");
         s.placeCursor(1, 22);
         s.write("/");
         s.newLine();
         s.setColour(15, 0);
         s.write("Smitx");
         s.eraseLeft();
         s.write("h");
       },
       "Creating Index File  /\nSmith\n"},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    struct Collect : Output {
      explicit Collect(std::string& b) : b_(b) {}
      void write(std::string_view bytes) override { b_.append(bytes); }
      std::string& b_;
    } out(bytes);
    Screen screen(out, 5, Screen::Kind::kTranscript);
    c.run(screen);
    screen.finish();
    screen.flush();
    screen.finish();  // a second end writes nothing more
    screen.flush();
    EXPECT_EQ(bytes, c.expected);
  }
}

TEST(ScreenOutputTest, TranscriptHasGlyphsInUtf8AndNoControls) {
  std::string bytes;
  struct Collect : Output {
    explicit Collect(std::string& b) : b_(b) {}
    void write(std::string_view bytes) override { b_.append(bytes); }
    std::string& b_;
  } out(bytes);
  Screen screen(out, 25, Screen::Kind::kTranscript);
  screen.setColour(15, 0);
  screen.write("H\x82l\x8Ane D\x81rer \x1b\x03");
  screen.newLine();
  screen.setColour(7, 0);
  screen.write(std::string(80, 'x') + "yz");
  screen.placeCursor(10, 1);
  screen.finish();
  screen.flush();
  EXPECT_EQ(bytes, "H\xC3\xA9l\xC3\xA8ne D\xC3\xBCrer \xE2\x86\x90\xE2\x99\xA5\n" +
                       std::string(80, 'x') + "\nyz\n");
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(ScreenOutputTest, TranscriptFindsAGlyphAnywhereInARow) {
  // Plain rows are passed on as they are, in blocks; one byte outside the
  // printable codes, at any place of a row of any length, must still come
  // out as its glyph.
  const std::pair<uint8_t, std::string> glyphs[] = {
      {0x1F, "\xE2\x96\xBC"}, {0x7F, "\xE2\x8C\x82"}, {0x80, "\xC3\x87"}, {0xFF, "\xC2\xA0"}};
  for (const size_t length : {1, 2, 15, 16, 17, 31, 32, 33, 47, 64, 79, 80}) {
    // Codes next to the edges of the printable ones: 33 up, and 126.
    std::string plain;
    for (size_t i = 0; i < length; ++i) {
      plain.push_back(static_cast<char>(i % 2 ? 126 : 33 + i % 90));
    }
    for (const auto& [code, utf8] : glyphs) {
      for (size_t at = 0; at < length; ++at) {
        std::string row = plain;
        row[at] = static_cast<char>(code);
        std::string expected = plain;
        expected.replace(at, 1, utf8);
        std::string bytes;
        struct Collect : Output {
          explicit Collect(std::string& b) : b_(b) {}
          void write(std::string_view bytes) override { b_.append(bytes); }
          std::string& b_;
        } out(bytes);
        Screen screen(out, 2, Screen::Kind::kTranscript);
        screen.write(plain);
        screen.newLine();
        screen.write(row);
        screen.newLine();
        screen.finish();
        screen.flush();
        ASSERT_EQ(bytes, plain + "\n" + expected + "\n")
            << "length " << length << ", code " << int{code} << " at " << at;
      }
    }
  }
}

// --- characters that code page 437 lacks --------------------------------------

// A typed "Í" or "Ł" stands in a cell of its own and reaches every kind of
// output as itself; text written over it replaces it, and a row that
// scrolls off takes it along.
TEST(ScreenOutputTest, ACharacterThatCodePage437LacksIsShownAsItself) {
  const std::string kI = "\xC3\x8D";  // Í
  const std::string kL = "\xC5\x81";  // Ł
  auto draw = [](Screen& s) {
    s.write("GARC");
    s.writeWide(0xCD);
    s.write("A");
    s.newLine();
    s.writeWide(0x141);
    s.writeWide(0x141);
    s.placeCursor(2, 1);
    s.write("y");  // over the first Ł
  };
  {
    SCOPED_TRACE("transcript");
    std::string bytes;
    struct Collect : Output {
      explicit Collect(std::string& b) : b_(b) {}
      void write(std::string_view bytes) override { b_.append(bytes); }
      std::string& b_;
    } out(bytes);
    Screen screen(out, 3, Screen::Kind::kTranscript);
    draw(screen);
    EXPECT_EQ(screen.rowText(1), "GARC?A");
    EXPECT_EQ(screen.rowUtf8(1), "GARC" + kI + "A");
    EXPECT_EQ(screen.rowUtf8(2), "y" + kL);
    EXPECT_EQ(screen.cell(1, 5).wide, 0xCDu);
    EXPECT_EQ(screen.cell(2, 1).wide, 0u);
    // Scrolled off the top, then the rest at the end; the rows that come
    // in at the bottom hold none of it.
    for (int i = 0; i < 3; ++i) screen.newLine();
    EXPECT_EQ(screen.rowUtf8(3), "");
    screen.write("z");
    screen.finish();
    screen.flush();
    EXPECT_EQ(bytes, "GARC" + kI + "A\ny" + kL + "\n\n\nz\n");
  }
  for (bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "terminal behind: a frame" : "terminal live: the stream");
    std::string bytes;
    struct Collect : Output {
      explicit Collect(std::string& b) : b_(b) {}
      void write(std::string_view bytes) override { b_.append(bytes); }
      size_t tryWrite(std::string_view bytes) override {
        if (closed) return 0;
        b_.append(bytes);
        return bytes.size();
      }
      bool waitWritable(int timeoutMs) override {
        if (closed && timeoutMs < 0) closed = false;
        return !closed;
      }
      std::string& b_;
      bool closed = false;
    } out(bytes);
    Screen screen(out, 25);
    screen.clear();
    screen.flush();
    if (behind) {
      out.closed = true;
      for (int i = 0; i < 20000; ++i) {
        screen.write("filler line");
        screen.newLine();
        screen.flushIfDue();
      }
      screen.clear();
    }
    draw(screen);
    out.closed = false;
    screen.flush();
    const std::string sent = bytes;
    EXPECT_NE(sent.find("GARC" + kI + "A"), std::string::npos);
    EXPECT_NE(sent.find(kL), std::string::npos);
    // Drawn anew, the whole screen shows the same.
    bytes.clear();
    screen.repaint();
    screen.flush();
    EXPECT_NE(bytes.find("GARC" + kI + "A"), std::string::npos);
    EXPECT_NE(bytes.find("y" + kL), std::string::npos);
  }
}

}  // namespace
}  // namespace korvel::test
