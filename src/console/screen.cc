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
  return cells_[static_cast<size_t>(row - 1) * kColumns + (column - 1)];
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
  if (nowMs() - lastFlushMs_ >= 40) flush();
}

void Screen::emitAttribute() {
  if (termFg_ == fg_ && termBg_ == bg_) return;
  char seq[32];
  const int fg = fg_ & 15;
  const int bg = bg_ & 7;
  if (fg >= 8) {
    std::snprintf(seq, sizeof seq, "\x1b[0;1;%d;%dm", 90 + kAnsiOfDos[fg - 8], 40 + kAnsiOfDos[bg]);
  } else {
    std::snprintf(seq, sizeof seq, "\x1b[0;%d;%dm", 30 + kAnsiOfDos[fg], 40 + kAnsiOfDos[bg]);
  }
  emit(seq);
  termFg_ = fg_;
  termBg_ = bg_;
}

void Screen::emitCursor() {
  char seq[32];
  std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row_, std::min(column_, kColumns));
  emit(seq);
}

void Screen::lineFeed() {
  column_ = 1;
  emit("\r\n");
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // Scroll the model up by one row; the terminal scrolls by itself.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', static_cast<uint8_t>(fg_),
                                                        static_cast<uint8_t>(bg_)});
}

void Screen::putChar(uint8_t ch) {
  if (column_ > kColumns) lineFeed();
  emitAttribute();
  cells_[static_cast<size_t>(row_ - 1) * kColumns + (column_ - 1)] =
      Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  appendGlyphUtf8(buffer_, ch);
  ++column_;
}

void Screen::write(std::string_view text) {
  for (char c : text) putChar(static_cast<uint8_t>(c));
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
  cells_[static_cast<size_t>(row_ - 1) * kColumns + (column_ - 1)] =
      Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  emit(" ");
  emitCursor();
}

void Screen::resetTerminalColours() {
  emit("\x1b[0m");
  termFg_ = termBg_ = -1;
}

}  // namespace korvel
