// The console operations that every dialogue is written with: writing text
// and numbers, column moves, the cursor, colours, typed lines and single-key
// answers.
//
// Colours are the DOS ones: 7 (light grey) is normal text, 15 (bright white)
// the key letters of choices and values the user should notice, both on 0.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"

namespace korvel {

constexpr int kNormal = 7;
constexpr int kBright = 15;

class Console {
 public:
  static constexpr size_t kMaxLineLength = 255;

  Console(Screen& screen, KeyReader& keys) : screen_(screen), keys_(keys) {}

  Screen& screen() { return screen_; }

  void write(std::string_view text) { screen_.write(text); }
  void writeLine(std::string_view text = {});
  // A blank (or a minus sign), the digits and a blank: 162 as " 162 ".
  void writeNumber(double value);
  void moveToColumn(int column) { screen_.moveToColumn(column); }
  void placeCursor(int row, int column) { screen_.placeCursor(row, column); }
  void clear() { screen_.clear(); }
  void setColour(int fg, int bg = 0) { screen_.setColour(fg, bg); }
  int row() const { return screen_.row(); }
  int column() const { return screen_.column(); }

  // A key-choice prompt: pieces alternate between plain text and key
  // letters, starting with plain text ("Press <", "R", ">e-enter or <", ...).
  // The first piece is written in the colour in force, key letters in colour
  // 15, every later plain piece in colour 7; colour 7 is in force after it.
  void writePrompt(std::initializer_list<std::string_view> pieces);

  // Reads a typed line, echoed in the current colour; Backspace removes the
  // last character, Enter ends the line and is echoed as a line end.  At most
  // kMaxLineLength characters are taken; control keys and extended keys are
  // ignored.  Returns code page 437 bytes.
  std::string readLine();
  // The last line read, as UTF-8 (as typed), for use as a file name.
  const std::string& lastLineUtf8() const { return lastLineUtf8_; }
  // A typed line read as a number (readNumberText).
  double readNumber();

  // The key that is waiting, or nothing.
  std::optional<Key> pollKey();
  // Waits for any key (nothing echoed) and returns it.
  Key waitKey();
  // Waits until a key of `choices` (lower- and upper-case pairs) is pressed
  // and returns its 1-based choice number; other keys are ignored.
  int waitChoice(std::string_view choices);

 private:
  Screen& screen_;
  KeyReader& keys_;
  std::string lastLineUtf8_;
};

// Position (1-based) of a key in a choice string; 0 when it is not there or
// is an extended key.
int choicePosition(std::string_view choices, const Key& key);
// The choice number for a position: (position + 1) / 2, 0 for position 0.
inline int choiceNumber(int position) { return (position + 1) / 2; }

// The leading decimal number of a text: blanks skipped, optional sign,
// digits, decimal point, exponent (E or D); 0 when the text does not begin
// with a number.
double readNumberText(std::string_view text);

// The digits of a number as BASIC shows them, without the sign blank:
// 162 -> "162", -3 -> "-3", 2.5 -> "2.5", 0.5 -> ".5".  Whole numbers are
// written in full (up to 2^63).
std::string numberDigits(double value);
// The same digits appended to `out` (a chart writes two numbers a line).
void appendNumberDigits(std::string& out, double value);
// For a whole number from 0 to 2^32 (an Ahnentafel number, a RIN): writes
// its digits so that they end just before `end` and returns where they
// begin; for any other value writes nothing and returns nullptr.
char* putWholeDigitsBefore(char* end, double value);
// The text form of a number: a blank before a non-negative value, then
// numberDigits (" 1", "-3").
std::string numberText(double value);

}  // namespace korvel
