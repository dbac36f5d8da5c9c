// The 80-column text screen that every dialogue writes to.
//
// The program always knows where the cursor is: the Screen keeps its own
// model of the cells, the cursor and the colour, and sends the terminal only
// what keeps the real screen in step with the model.  Output is gathered in a
// buffer and handed to the Output when flush() is called (before every wait
// for a key) or when the buffer is full.
//
// Rules of the model:
//   - 80 columns, whatever the terminal's width; `rows` rows (the terminal's
//     height, 25 when it is unknown).
//   - Writing a character in column 80 leaves the cursor "past the edge"
//     (column 81); the next character goes to column 1 of the next line, and
//     a line end from there moves down one line only.
//   - A line end on the bottom row scrolls the screen up by one row.
//   - Every byte of a text is shown as its code page 437 glyph; only the
//     Screen's own line ends, cursor moves and colour changes reach the
//     terminal as controls.
//
// Sequences sent to the terminal:
//   ESC [ H ESC [ 2 J     clear: cursor home, erase the whole screen
//   ESC [ r ; c H         place the cursor at row r, column c
//   CR LF                 line end, and wrap past column 80 (explicit, so a
//                         wider terminal wraps at 80 too)
//   ESC [ 0 ; 37 ; 40 m   colour 7 on 0 (light grey on black)
//   ESC [ 0 ; 1 ; 97 ; 40 m   colour 15 on 0 (bright white on black)
//   (other DOS colours map to the 16 ANSI colours the same way)
//   ESC [ 0 m             (at the end) back to the terminal's own colours
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Where the screen's bytes go: the terminal, or nothing in tests.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
};

struct Cell {
  uint8_t ch = ' ';  // code page 437 byte
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kDefaultRows = 25;

  explicit Screen(Output& out, int rows = kDefaultRows);
  ~Screen();

  // Writes code page 437 text at the cursor, wrapping past column 80.
  void write(std::string_view text);
  // Ends the line: the cursor goes to column 1 of the next line.
  void newLine();
  // Writes blanks up to column `column`; when the cursor is already beyond
  // it, goes to that column of the next line.
  void moveToColumn(int column);
  // Places the cursor at row, column (clamped to the screen).
  void placeCursor(int row, int column);
  // Blanks the screen (in the current background) and homes the cursor.
  void clear();
  void setColour(int fg, int bg);
  // Moves the cursor one cell left and blanks that cell (line editing);
  // at column 1 it goes to column 80 of the row above.
  void eraseLeft();

  int row() const { return row_; }
  // 1 to 80, or 81 when a character has just been written in column 80.
  int column() const { return column_; }
  int rows() const { return rows_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // The row count to use from the next clear() on (the terminal was resized).
  void setRowsAtNextClear(int rows) { pendingRows_ = rows; }
  // Asked at every clear(): the terminal's new row count when it has been
  // resized, else 0.  The model takes a new size only on a cleared screen,
  // where nothing depends on the old one.
  void setResizeCheck(int (*check)()) { resizeCheck_ = check; }

  const Cell& cell(int row, int column) const;
  // The characters of a row, trailing blanks removed.
  std::string rowText(int row) const;

  // Hands the gathered bytes to the Output.
  void flush();
  // Flushes when the last flush is more than a few hundredths of a second
  // ago, so that a long-running step (a spinner, a chart) shows progress
  // without a system call per line.
  void flushIfDue();
  // Sends the terminal the whole screen model at the next flush: a clear,
  // every row with its colours, then the cursor's position and the colour in
  // force.  For a terminal whose screen someone else has written over (the
  // program was suspended).
  void repaint();
  // Sends the sequence that gives the terminal back its own colours.
  void resetTerminalColours();

 private:
  void emit(std::string_view bytes);
  void emitAttribute();
  void emitCursor();
  void lineFeed();
  void putChar(uint8_t ch);

  Output& out_;
  int rows_;
  int pendingRows_ = 0;
  int (*resizeCheck_)() = nullptr;
  // Index in cells_ of a cell; the rows are kept as a ring starting at top_.
  size_t at(int row, int column) const;
  std::vector<Cell> cells_;
  int top_ = 0;
  int row_ = 1;
  int column_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  std::string buffer_;
  int64_t lastFlushMs_ = 0;
  unsigned dueCalls_ = 0;
  int termFg_ = -1;  // attribute the terminal is known to have; -1 unknown
  int termBg_ = -1;
};

}  // namespace korvel
