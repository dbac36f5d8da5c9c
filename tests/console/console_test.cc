// Console operations: numbers as the program reads and writes them, the
// key-choice rule, line editing, and prompts.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/harness.h"

namespace korvel::test {
namespace {

// Reading skips leading blanks, takes the longest number at the start and ignores the rest, so
// "12abc" is 12 and "1e" is 1. Without a number there the value is 0: a blank after the sign ends
// the attempt ("- 3"), and a tab is not skipped ("\t5"). D marks an exponent as E does, and an
// overflowing value becomes the largest double.
TEST(ConsoleTest, ReadNumberText) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"", 0},          {"abc", 0},      {"-", 0},        {"12abc", 12},   {" 7", 7},
      {"  -3", -3},     {"+4", 4},       {"0.5", 0.5},    {".5", 0.5},     {"2.5x", 2.5},
      {"3.5", 3.5},     {"1E3", 1000},   {"1D2", 100},    {"1e", 1},       {"1.5e-1", 0.15},
      {"- 3", 0},       {"007", 7},      {"65535", 65535}, {"1e999", 1.7976931348623157e308},
      {" 123      ", 123}, {"2nd", 2},   {"\t5", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(readNumberText(c.text), c.value) << c.text;
}

// The text is the digits with a blank in the sign's place when the value is not negative. Whole
// numbers here appear in full, while 4294967296.5 is rounded to seven significant digits and gets
// an exponent.
TEST(ConsoleTest, NumberTexts) {
  struct Case {
    double value;
    std::string digits;
    std::string text;
  } cases[] = {{162, "162", " 162"},
               {-3, "-3", "-3"},
               {0, "0", " 0"},
               {2.5, "2.5", " 2.5"},
               {0.5, ".5", " .5"},
               {-0.25, "-.25", "-.25"},
               {4503599627370496.0, "4503599627370496", " 4503599627370496"},
               // Around the whole numbers that are written by hand.
               {9, "9", " 9"},
               {10, "10", " 10"},
               {4294967295.0, "4294967295", " 4294967295"},
               {4294967296.0, "4294967296", " 4294967296"},
               {4294967297.0, "4294967297", " 4294967297"},
               {4294967296.5, "4.294967e+09", " 4.294967e+09"}};
  for (const Case& c : cases) {
    EXPECT_EQ(numberDigits(c.value), c.digits) << c.value;
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
    std::string line = "(";
    appendNumberDigits(line, c.value);
    EXPECT_EQ(line, "(" + c.digits) << c.value;
    char room[32];
    char* const end = room + sizeof room;
    // The digits are placed so that the last one ends just before `end`, and the result points at
    // the first: for 162 that is `end - 3`. Null means that the value is not written this way.
    const char* digits = putWholeDigitsBefore(end, c.value);
    // The upper limit is inclusive: 4294967296 is still written by hand, while 4294967297 has the
    // same kind of text but must give null here.
    const bool handWritten =
        c.value >= 0 && c.value <= 4294967296.0 && c.value == std::floor(c.value);
    ASSERT_EQ(digits != nullptr, handWritten) << c.value;
    if (digits != nullptr) {
      EXPECT_EQ(std::string(digits, static_cast<size_t>(end - digits)), c.digits) << c.value;
    }
  }
  Harness h;
  // The number is followed by a blank of its own, which is why one stands before the bar.
  h.console.writeNumber(162);
  h.console.write("|");
  EXPECT_EQ(h.row(1), " 162 |");
}

// Positions count from 1 and are case-sensitive, with 0 for no match. Each choice takes two
// neighbouring positions, so 'q' at position 4 of "RrQq" is choice 2.
TEST(ConsoleTest, ChoicePositions) {
  EXPECT_EQ(choicePosition("RrQq", Key::character('R')), 1);
  EXPECT_EQ(choicePosition("RrQq", Key::character('q')), 4);
  EXPECT_EQ(choicePosition("RrQq", Key::character('x')), 0);
  EXPECT_EQ(choicePosition("RrQq", Key::character('\r')), 0);
  EXPECT_EQ(choicePosition("RrQq", Key::extended()), 0);
  EXPECT_EQ(choiceNumber(1), 1);
  EXPECT_EQ(choiceNumber(2), 1);
  EXPECT_EQ(choiceNumber(3), 2);
  EXPECT_EQ(choiceNumber(6), 3);
}

TEST(ConsoleTest, WaitChoiceIgnoresOtherKeysAndArrows) {
  Harness h;
  h.key("x1 \r\x1b[Aq");
  int choice = 0;
  h.runPart([&](Program& p) { choice = p.console.waitChoice("RrQq"); });
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(h.screenText(), "");  // nothing echoed
}

TEST(ConsoleTest, ReadLineEditsAndTranslates) {
  Harness h;
  // DEL takes back "b", then the two backspaces take back "c" and "a", leaving "xé"; the control
  // byte and the arrow add nothing. The literal is split because "c" would otherwise be read as
  // part of the hex escape.
  h.key("ab\x7f" "c\x08\x08xé\x01\x1b[D");
  h.line("!");
  std::string line;
  h.runPart([&](Program& p) {
    p.console.write("> ");
    line = p.console.readLine();
  });
  // The returned line holds é as its one code page 437 byte, while the screen and lastLineUtf8()
  // keep it as UTF-8.
  EXPECT_EQ(line, "x\x82!");
  EXPECT_EQ(h.row(1), "> xé!");
  EXPECT_EQ(h.console.lastLineUtf8(), "xé!");
  EXPECT_EQ(h.screen.row(), 2);
  EXPECT_EQ(h.screen.column(), 1);
}

// A character that code page 437 lacks is "?" in the line, but echoed as
// typed (one cell, which Backspace removes); a wide or combining character
// cannot stand in one cell and is echoed as "?".
TEST(ConsoleTest, ReadLineEchoesWhatCodePage437LacksAsTyped) {
  struct Case {
    std::string typed, line, echo;
  };
  const Case cases[] = {
      {"GARC\xC3\x8D" "A", "GARC?A", "GARC\xC3\x8D" "A"},  // Í
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xA2" "d?", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},  // Łódź
      {"a\xC3\x8D\x7f" "b", "ab", "ab"},          // Í typed and taken back
      {"a\xE4\xB8\xAD" "b", "a?b", "a?b"},         // 中 is two columns wide
      {"a\xCC\x81" "b", "a?b", "a?b"},              // a combining accent
      {"?", "?", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Harness h;
    h.line(c.typed);
    std::string line;
    h.runPart([&](Program& p) { line = p.console.readLine(); });
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(h.row(1), c.echo);
  }
}

TEST(ConsoleTest, ReadLineIsCutAtItsLongestLength) {
  Harness h;
  h.line(std::string(400, 'a'));
  std::string line;
  h.runPart([&](Program& p) { line = p.console.readLine(); });
  EXPECT_EQ(line, std::string(Console::kMaxLineLength, 'a'));
}

TEST(ConsoleTest, LineFeedAfterAKeyAnswerEndsThatAnswer) {
  Harness h;
  // The line feed right after "r" must be swallowed with that answer, or readLine() would return
  // an empty line instead of "5".
  h.key("r\n5\n");
  int choice = 0;
  std::string line;
  h.runPart([&](Program& p) {
    choice = p.console.waitChoice("RrQq");
    line = p.console.readLine();
  });
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(line, "5");
}

TEST(ScreenTest, WrapAndColumnMoves) {
  Harness h;
  Console& c = h.console;
  c.write(std::string(80, 'x'));
  // Column 81 means the row is full but the wrap is still pending; the next character, or the line
  // end, moves to row 2 just once.
  EXPECT_EQ(h.screen.column(), 81);
  c.writeLine();  // an exactly full line ends once
  EXPECT_EQ(h.screen.row(), 2);
  c.write(std::string(85, 'y'));
  EXPECT_EQ(h.row(2), std::string(80, 'y'));
  EXPECT_EQ(h.row(3), "yyyyy");
  c.moveToColumn(3);  // left of the cursor: the next line
  EXPECT_EQ(h.screen.row(), 4);
  EXPECT_EQ(h.screen.column(), 3);
  c.moveToColumn(15);
  EXPECT_EQ(h.screen.column(), 15);
}

TEST(ScreenTest, ScrollsAtTheBottomRow) {
  Harness h(5);
  for (int i = 1; i <= 7; ++i) h.console.writeLine("line " + std::to_string(i));
  EXPECT_EQ(h.row(1), "line 4");
  EXPECT_EQ(h.row(4), "line 7");
  EXPECT_EQ(h.row(5), "");
  EXPECT_EQ(h.screen.row(), 5);
}

TEST(ScreenTest, DataBytesNeverReachTheTerminalAsControls) {
  Harness h;
  h.console.write(std::string("a\x1b[2J\x03\x07\x7f\x81", 9));
  h.screen.flush();
  const std::string& out = h.output.bytes_;
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("a←[2J♥•⌂ü"), std::string::npos);
}

TEST(ScreenTest, ColoursAsSentToTheTerminal) {
  Harness h;
  h.console.writePrompt({"Press <", "R", ">"});
  h.screen.flush();
  // Every colour change starts with a reset (0), so the bold of the highlighted key does not carry
  // over to the ">" after it.
  EXPECT_EQ(h.output.bytes_, "\x1b[0;37;40mPress <\x1b[0;1;97;40mR\x1b[0;37;40m>");
}

}  // namespace
}  // namespace korvel::test
