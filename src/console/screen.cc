#include "console/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "console/cp437.h"
#include "console/ending.h"

namespace korvel {
namespace {

// Beyond this many gathered bytes the buffer is handed on without waiting
// for the next flush, so a long chart streams at a steady pace.
constexpr size_t kFlushThreshold = 1 << 16;

// ANSI colour numbers (0-7) of the DOS colours 0-7; DOS 8-15 are the bright
// forms of the same.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Screen::Screen(Output& out, int rows)
    : out_(out), rows_(std::max(rows, 1)), cells_(static_cast<size_t>(rows_) * kColumns) {}

Screen::~Screen() = default;

const Cell& Screen::cell(int row, int column) const {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, kColumns);
  return cells_[at(row, column)];
}

size_t Screen::at(int row, int column) const {
  const int physical = (top_ + row - 1) % rows_;
  return static_cast<size_t>(physical) * kColumns + static_cast<size_t>(column - 1);
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text.push_back(static_cast<char>(cell(row, c).ch));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Screen::emit(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushThreshold) flush();
}

namespace {
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void Screen::flush() {
  if (!buffer_.empty()) {
    out_.write(buffer_);
    buffer_.clear();
  }
  lastFlushMs_ = nowMs();
  checkInterrupt();
}

void Screen::flushIfDue() {
  // Reading the clock is not free on every system: look at it only now and
  // then (a chart calls this once per entry).
  if (++dueCalls_ % 32 != 0) return;
  if (nowMs() - lastFlushMs_ >= 40) flush();
}

namespace {
// The sequence that sets a DOS colour pair.
void appendAttribute(std::string& out, int fg, int bg) {
  char seq[32];
  fg &= 15;
  bg &= 7;
  if (fg >= 8) {
    std::snprintf(seq, sizeof seq, "\x1b[0;1;%d;%dm", 90 + kAnsiOfDos[fg - 8], 40 + kAnsiOfDos[bg]);
  } else {
    std::snprintf(seq, sizeof seq, "\x1b[0;%d;%dm", 30 + kAnsiOfDos[fg], 40 + kAnsiOfDos[bg]);
  }
  out.append(seq);
}
}  // namespace

void Screen::emitAttribute() {
  if (termFg_ == fg_ && termBg_ == bg_) return;
  std::string seq;
  appendAttribute(seq, fg_, bg_);
  emit(seq);
  termFg_ = fg_;
  termBg_ = bg_;
}

void Screen::emitCursor() {
  char seq[32];
  // Formatted by hand: the index build places the cursor for its spinner
  // on every tenth entry.
  char* p = seq;
  auto digits = [&p](int v) {
    char reversed[8];
    int n = 0;
    do {
      reversed[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (n > 0) *p++ = reversed[--n];
  };
  *p++ = '\x1b';
  *p++ = '[';
  digits(row_);
  *p++ = ';';
  digits(std::min(column_, kColumns));
  *p++ = 'H';
  emit(std::string_view(seq, static_cast<size_t>(p - seq)));
}

void Screen::lineFeed() {
  column_ = 1;
  emit("\r\n");
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // Scroll the model up by one row (the rows are a ring, so this costs one
  // row, not the screen); the terminal scrolls by itself.
  top_ = (top_ + 1) % rows_;
  const auto bottom = cells_.begin() + static_cast<std::ptrdiff_t>(at(rows_, 1));
  std::fill(bottom, bottom + kColumns,
            Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
}

void Screen::putChar(uint8_t ch) {
  if (column_ > kColumns) lineFeed();
  emitAttribute();
  cells_[at(row_, column_)] = Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  if (ch >= 32 && ch < 127) {
    buffer_.push_back(static_cast<char>(ch));
  } else {
    appendGlyphUtf8(buffer_, ch);
  }
  ++column_;
}

void Screen::write(std::string_view text) {
  const uint8_t fg = static_cast<uint8_t>(fg_);
  const uint8_t bg = static_cast<uint8_t>(bg_);
  size_t i = 0;
  while (i < text.size()) {
    if (column_ > kColumns) lineFeed();
    emitAttribute();
    // The part of the text that fits on the cursor's row.
    const size_t n = std::min(static_cast<size_t>(kColumns - column_ + 1), text.size() - i);
    Cell* cell = &cells_[at(row_, column_)];
    size_t plainFrom = 0;  // start of the run of plain ASCII not yet sent
    for (size_t k = 0; k < n; ++k) {
      const auto ch = static_cast<uint8_t>(text[i + k]);
      cell[k] = Cell{ch, fg, bg};
      if (ch < 32 || ch >= 127) {
        buffer_.append(text.data() + i + plainFrom, k - plainFrom);
        appendGlyphUtf8(buffer_, ch);
        plainFrom = k + 1;
      }
    }
    buffer_.append(text.data() + i + plainFrom, n - plainFrom);
    column_ += static_cast<int>(n);
    i += n;
  }
  if (buffer_.size() >= kFlushThreshold) flush();
}

void Screen::newLine() { lineFeed(); }

void Screen::moveToColumn(int column) {
  column = std::clamp(column, 1, kColumns);
  if (column_ > column) lineFeed();
  while (column_ < column) putChar(' ');
}

void Screen::placeCursor(int row, int column) {
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, kColumns);
  emitCursor();
}

void Screen::clear() {
  if (resizeCheck_ != nullptr) {
    const int rows = resizeCheck_();
    if (rows > 0) pendingRows_ = rows;
  }
  if (pendingRows_ > 0 && pendingRows_ != rows_) {
    rows_ = pendingRows_;
    cells_.assign(static_cast<size_t>(rows_) * kColumns, Cell{});
  }
  top_ = 0;
  pendingRows_ = 0;
  std::fill(cells_.begin(), cells_.end(),
            Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  emitAttribute();
  emit("\x1b[H\x1b[2J");
  row_ = 1;
  column_ = 1;
}

void Screen::setColour(int fg, int bg) {
  fg_ = fg & 15;
  bg_ = bg & 7;
}

void Screen::eraseLeft() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  } else {
    return;
  }
  emitCursor();
  emitAttribute();
  cells_[at(row_, column_)] =
      Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  emit(" ");
  emitCursor();
}

void Screen::repaint() {
  // What was gathered and not yet sent only brought the terminal up to the
  // model: the whole model replaces it.
  buffer_.clear();
  appendAttribute(buffer_, 7, 0);  // light grey on black, the blank cell
  buffer_.append("\x1b[H\x1b[2J");
  int fg = 7;
  int bg = 0;
  for (int r = 1; r <= rows_; ++r) {
    // Blanks on black at the end of a row are what the clear left there.
    int last = kColumns;
    while (last >= 1 && cell(r, last).ch == ' ' && cell(r, last).bg == 0) --last;
    if (last == 0) continue;
    char seq[16];
    std::snprintf(seq, sizeof seq, "\x1b[%d;1H", r);
    buffer_.append(seq);
    for (int c = 1; c <= last; ++c) {
      const Cell& cl = cell(r, c);
      if (cl.fg != fg || cl.bg != bg) {
        fg = cl.fg;
        bg = cl.bg;
        appendAttribute(buffer_, fg, bg);
      }
      if (cl.ch >= 32 && cl.ch < 127) {
        buffer_.push_back(static_cast<char>(cl.ch));
      } else {
        appendGlyphUtf8(buffer_, cl.ch);
      }
    }
  }
  termFg_ = fg;
  termBg_ = bg;
  emitCursor();
  emitAttribute();
}

void Screen::resetTerminalColours() {
  emit("\x1b[0m");
  termFg_ = termBg_ = -1;
}

}  // namespace korvel
