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
//   - A cell can also show a character that code page 437 lacks (writeWide:
//     a letter typed by the user, shown back as typed); its byte in the model
//     is then "?", what code page 437 text has in its place.
//
// Two kinds of output:
//
// A terminal gets every change as it is made (the stream below) while the
// program writes at a pace that the eye can follow.  The screen is paced by
// time: once more rows have scrolled within one frame's time (kFrameMs)
// than the screen holds, and the stream since the last wait for a key has
// passed kStreamLines line ends, the program goes on in the model alone and
// sends the terminal, at most once a frame, the rows that differ between
// what it shows and the model (a frame), not the lines in between.  So a
// chart of some thousands of lines reaches the terminal's scroll-back whole,
// and a larger one costs the terminal a few kilobytes a frame, however fast
// it reads.  A terminal slower than the program falls behind to frames
// earlier: a short wait for it is allowed (kCatchUpBudgetMs in all between
// two waits for a key, the time of writes that it took only in part counted
// with the waits), no more.  Before every wait for a key (flush()) the
// program waits until the terminal shows exactly the model.
//
// A resize (resized()) draws the whole screen anew at the next frame, or at
// once at a wait for a key.  The model keeps its rows until the next
// clear(); a terminal of another height meanwhile gets frames only (a
// stream's line ends would scroll it elsewhere than the model): a taller
// one shows the model's rows at its top, a shorter one as many rows as it
// holds, down to the cursor's.
//
// A transcript (standard output is a file or a pipe) gets plain text: each
// row in UTF-8, trailing blanks removed, ended by LF, when it leaves the
// screen: scrolled off the top, or when the screen is cleared (the rows down
// to the last one that is not blank), or at the end of the run (finish()).
// No colours, no cursor moves: a log that a person can read and a script can
// grep.  A row shows its last state: text overwritten in place (a line
// edited, a counter) appears as it was when the row left.
//
// Sequences sent to a terminal:
//   ESC [ H ESC [ 2 J     clear: cursor home, erase the whole screen
//   ESC [ r ; c H         place the cursor at row r, column c
//   CR LF                 line end, and wrap past column 80 (explicit, so a
//                         wider terminal wraps at 80 too)
//   ESC [ 0 ; 37 ; 40 m   colour 7 on 0 (light grey on black)
//   ESC [ 0 ; 1 ; 97 ; 40 m   colour 15 on 0 (bright white on black)
//   (other DOS colours map to the 16 ANSI colours the same way)
//   ESC [ 0 m             (at the end) back to the terminal's own colours
// A frame uses the same sequences: a cursor placement before each changed
// stretch of a row, the colours and glyphs of its cells, and at its end the
// cursor and the colour in force.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Where the screen's bytes go: the terminal, or nothing in tests.
class Output {
 public:
  virtual ~Output() = default;
  // Hands over all the bytes, waiting as long as it takes.
  virtual void write(std::string_view bytes) = 0;
  // Hands over as many of the bytes as can go without waiting; returns how
  // many went (bytes that cannot be delivered at all count as gone).  An
  // output that never makes anyone wait takes them all.
  virtual size_t tryWrite(std::string_view bytes) {
    write(bytes);
    return bytes.size();
  }
  // Waits until bytes can go again, at most timeoutMs (-1: no limit);
  // false when the time ran out or a signal came first.
  virtual bool waitWritable(int /*timeoutMs*/) { return true; }
};

struct Cell {
  uint8_t ch = ' ';  // code page 437 byte
  uint8_t fg = 7;
  uint8_t bg = 0;
  char32_t wide = 0;  // the character shown when code page 437 lacks it, else 0
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kDefaultRows = 25;
  // The waiting allowed for a terminal that is slower than the program,
  // in all between two waits for a key.
  static constexpr int kCatchUpBudgetMs = 50;
  // The time of a frame: the terminal gets at most one every kFrameMs.
  static constexpr int kFrameMs = 20;
  // The line ends that are streamed whole between two waits for a key,
  // however fast they come.
  static constexpr int kStreamLines = 4000;

  // A terminal; a transcript (each row as a line when it leaves the
  // screen: a pipe or a file); or a screen that nobody sees (a command
  // writing its chart elsewhere), on which writing costs nothing and the
  // cursor stays where it is.
  enum class Kind { kTerminal, kTranscript, kUnseen };

  explicit Screen(Output& out, int rows = kDefaultRows, Kind kind = Kind::kTerminal);
  ~Screen();

  // Writes code page 437 text at the cursor, wrapping past column 80.
  void write(std::string_view text);
  // Writes one character that code page 437 lacks (a code point that a
  // terminal shows one column wide), as a cell of its own.
  void writeWide(char32_t character);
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
  Kind kind() const { return kind_; }

  // The terminal now has `rows` rows.  The model takes the new size at the
  // next clear() (on a cleared screen nothing depends on the old one); a
  // terminal is drawn anew from the model at the next frame, and at once
  // when the program waits for a key.
  void resized(int rows);

  Cell cell(int row, int column) const;
  // The characters of a row, trailing blanks removed (code page 437, "?"
  // for a character that it lacks).
  std::string rowText(int row) const;
  // The same row as it is shown, in UTF-8.
  std::string rowUtf8(int row) const;

  // Hands the gathered bytes to the Output and waits until a terminal shows
  // exactly the model (a frame first when it had fallen behind).
  void flush();
  // Called often by long-running steps (a spinner, a chart): hands on what
  // is gathered when the last hand-over is more than a few hundredths of a
  // second ago, so that progress shows without a system call per line; a
  // terminal that had fallen behind gets a frame when it can take one.
  void flushIfDue();
  // Sends the terminal the whole screen model (clear, every row with its
  // colours, then the cursor position and colour in force) at the next
  // flush: for a terminal that someone else has drawn on meanwhile.  No
  // effect on a transcript.
  void repaint() { repaintWanted_ = kind_ == Kind::kTerminal; }
  // The end of the run: a terminal gets its own colours back, a transcript
  // the rows still on the screen.  flush() hands them on.
  void finish();
  // Sends the sequence that gives the terminal back its own colours.
  void resetTerminalColours();

 private:
  // The attribute byte of a cell: foreground in the low four bits,
  // background above.
  static uint8_t attribute(int fg, int bg) { return static_cast<uint8_t>(fg | (bg << 4)); }
  uint8_t attribute() const { return attribute(fg_, bg_); }

  // Whether changes go into buffer_ as they are made (a live terminal).
  bool streaming() const;
  void emit(std::string_view bytes);
  void emitAttribute();
  void emitCursor();
  void lineFeed();
  void putChar(uint8_t ch);
  void blankRow(size_t start);
  // The cells from `start` on lose the characters of writeWide.
  void dropWide(size_t start, size_t count);
  char32_t wideAt(size_t i) const { return wideCells_ == 0 ? 0 : wide_[i]; }
  // A row's glyphs, with the characters of writeWide, as UTF-8.
  void appendRowGlyphs(std::string& out, size_t start, size_t count) const;
  // Appends a row's text as a transcript line; transcribeScreen() the rows
  // down to the last one that is not blank.
  void transcribeRow(int row);
  void transcribeScreen();

  // At the end of every operation: hands on a full buffer.
  void handOnIfFull();
  // Hands on what is gathered: a transcript's lines, a live terminal's
  // stream (deliverLive), a frame for a terminal that is behind (catchUp).
  void handOn();
  // After more than a screen of line ends in the stream: whether they came
  // within one frame's time, once the stream's allowance is spent; then the
  // terminal gets frames from here on.
  void pace();
  // The stream stops: what is gathered and not yet sent is kept in
  // pending_, and the model as it stands is what the terminal will show.
  void fallBehind();
  // Hands buffer_ to the terminal while it is live; when the terminal makes
  // the program wait beyond the allowance, what is left is kept in pending_
  // and the terminal is no longer live.
  void deliverLive();
  // While the terminal is behind: what it can take of pending_, and a new
  // frame once pending_ is out.  With `wait`, until it shows the model,
  // after which it is live again.
  void catchUp(bool wait);
  // Writes bytes to the terminal and removes them from `bytes`: all of
  // them when `wait`, else what goes; returns whether all went.
  bool send(std::string& bytes, bool wait);
  // Appends the bytes that make a terminal showing shown*_ show the model
  // (with `full`, from a cleared screen), and takes the model as shown.
  void renderFrame(std::string& out, bool full);
  void snapshotShown();
  // The rows of the model that the terminal shows, and the first of them
  // less one.
  int visibleRows() const { return std::min(rows_, terminalRows_); }
  int viewTop() const;

  Output& out_;
  Kind kind_;
  int rows_;
  int pendingRows_ = 0;
  int terminalRows_;  // the terminal's height as last known
  // Index in chars_ and attrs_ of a cell; the rows are kept as a ring
  // starting at top_.
  size_t at(int row, int column) const;
  std::vector<uint8_t> chars_;
  std::vector<uint8_t> attrs_;
  // The characters of writeWide, parallel to chars_ (0 elsewhere); empty
  // until one is written, and not looked at while wideCells_ is 0, so that
  // ordinary text costs nothing more.
  std::vector<char32_t> wide_;
  size_t wideCells_ = 0;
  int top_ = 0;
  int row_ = 1;
  int column_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  std::string buffer_;
  int64_t lastFlushMs_ = 0;
  unsigned dueCalls_ = 0;
  int termAttr_ = -1;  // attribute the terminal is known to have; -1 unknown

  // The terminal's side.  live_: every change goes into buffer_ as it is
  // made.  Otherwise the terminal shows (or will show, once pending_ is
  // out) shown*_, rows in order from the top.
  bool live_ = true;
  bool repaintWanted_ = false;
  // Set by finish(): what is left to send goes out even when a signal ends
  // the program, waiting for the terminal until endDeadlineUs_ at most.
  bool ending_ = false;
  int64_t endDeadlineUs_ = 0;
  std::string pending_;
  std::vector<uint8_t> shownChars_;
  std::vector<uint8_t> shownAttrs_;
  std::vector<char32_t> shownWide_;
  int shownRow_ = 1;
  int shownColumn_ = 1;
  int shownTop_ = 0;  // viewTop() of what the terminal shows
  int64_t waitedUs_ = 0;  // waited for the terminal since the last wait for a key
  // The pace of the stream: line ends streamed since the last wait for a
  // key (up to the last pace()), those since the window began, and when.
  int streamedLines_ = 0;
  int windowLines_ = 0;
  int64_t windowStartUs_ = 0;
  // Nothing has changed since the terminal was last shown the exact model
  // (flush()): the program waits for a key, or is about to.
  bool settled_ = false;
};

}  // namespace korvel
