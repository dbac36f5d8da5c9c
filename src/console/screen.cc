#include "console/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/ending.h"

namespace korvel {
namespace {

// Beyond this many gathered bytes the buffer is handed on without waiting
// for the next flush, so a long chart streams at a steady pace.
constexpr size_t kFlushThreshold = 1 << 16;

// How often a long-running step hands on what it has gathered to a
// terminal that is live or to a transcript (a terminal that has fallen
// behind is offered a frame every Screen::kFrameMs).
constexpr int64_t kDueMs = 40;

// ANSI colour numbers (0-7) of the DOS colours 0-7; DOS 8-15 are the bright
// forms of the same.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kBlanks[Screen::kColumns + 1] =
    "                                                                                ";

int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t nowMs() { return nowUs() / 1000; }

// How long the end of the run waits at most for a terminal to take its last
// bytes.
constexpr int kEndWaitMs = 2000;

// Byte 0 shows as a blank too.
bool isBlank(uint8_t ch) { return ch == ' ' || ch == 0; }

// Appends the glyphs of code page 437 bytes: plain ASCII as it is, every
// other byte (controls included) as the UTF-8 form of its glyph.
// Whether every byte is printable ASCII (32 to 126), sixteen bytes at a
// time in the compiler's vector types (plain code where the machine has no
// vector unit); the last sixteen overlap those before them rather than
// being taken one by one.  As signed bytes, the codes from 128 up are below
// 32 too.
bool allPrintable(const uint8_t* bytes, size_t count) {
  if (count < 16) {
    unsigned found = 0;
    for (size_t k = 0; k < count; ++k) found |= static_cast<uint8_t>(bytes[k] - 32) >= 95;
    return found == 0;
  }
  using Bytes16 = signed char __attribute__((vector_size(16)));
  Bytes16 outside{};
  auto check = [&](size_t k) {
    Bytes16 v;
    std::memcpy(&v, bytes + k, sizeof v);
    outside |= (v < 32) | (v == 127);
  };
  for (size_t k = 0; k + 16 <= count; k += 16) check(k);
  check(count - 16);
  uint64_t halves[2];
  std::memcpy(halves, &outside, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

void appendGlyphs(std::string& out, const uint8_t* bytes, size_t count) {
  // Nearly every row is plain ASCII: one pass without branches finds that
  // out.
  if (allPrintable(bytes, count)) {
    out.append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  size_t plainFrom = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t ch = bytes[k];
    if (ch < 32 || ch >= 127) {
      out.append(reinterpret_cast<const char*>(bytes) + plainFrom, k - plainFrom);
      appendGlyphUtf8(out, ch);
      plainFrom = k + 1;
    }
  }
  out.append(reinterpret_cast<const char*>(bytes) + plainFrom, count - plainFrom);
}

void appendDigits(std::string& out, int v) {
  char reversed[8];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) out.push_back(reversed[--n]);
}

// ESC [ r ; c H, formatted by hand: the index build places the cursor for
// its spinner on every tenth entry.
void appendCursor(std::string& out, int row, int column) {
  out.append("\x1b[");
  appendDigits(out, row);
  out.push_back(';');
  appendDigits(out, std::min(column, Screen::kColumns));
  out.push_back('H');
}

void appendSgr(std::string& out, uint8_t attr) {
  char seq[32];
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  if (fg >= 8) {
    std::snprintf(seq, sizeof seq, "\x1b[0;1;%d;%dm", 90 + kAnsiOfDos[fg - 8], 40 + kAnsiOfDos[bg]);
  } else {
    std::snprintf(seq, sizeof seq, "\x1b[0;%d;%dm", 30 + kAnsiOfDos[fg], 40 + kAnsiOfDos[bg]);
  }
  out.append(seq);
}

}  // namespace

Screen::Screen(Output& out, int rows, Kind kind)
    : out_(out),
      kind_(kind),
      rows_(std::max(rows, 1)),
      terminalRows_(rows_),
      chars_(static_cast<size_t>(rows_) * kColumns, ' '),
      attrs_(static_cast<size_t>(rows_) * kColumns, attribute(7, 0)) {}

Screen::~Screen() = default;

Cell Screen::cell(int row, int column) const {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, kColumns);
  const size_t i = at(row, column);
  return Cell{chars_[i], static_cast<uint8_t>(attrs_[i] & 15), static_cast<uint8_t>(attrs_[i] >> 4),
              wideAt(i)};
}

size_t Screen::at(int row, int column) const {
  int physical = top_ + row - 1;
  if (physical >= rows_) physical -= rows_;
  return static_cast<size_t>(physical) * kColumns + static_cast<size_t>(column - 1);
}

std::string Screen::rowText(int row) const {
  row = std::clamp(row, 1, rows_);
  const char* first = reinterpret_cast<const char*>(&chars_[at(row, 1)]);
  std::string text(first, kColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Screen::rowUtf8(int row) const {
  row = std::clamp(row, 1, rows_);
  std::string out;
  appendRowGlyphs(out, at(row, 1), rowText(row).size());
  return out;
}

void Screen::appendRowGlyphs(std::string& out, size_t start, size_t count) const {
  if (wideCells_ == 0) {
    appendGlyphs(out, &chars_[start], count);
    return;
  }
  size_t plainFrom = start;
  for (size_t k = start; k < start + count; ++k) {
    if (wide_[k] == 0) continue;
    appendGlyphs(out, &chars_[plainFrom], k - plainFrom);
    appendUtf8(out, wide_[k]);
    plainFrom = k + 1;
  }
  appendGlyphs(out, &chars_[plainFrom], start + count - plainFrom);
}

void Screen::dropWide(size_t start, size_t count) {
  if (wideCells_ == 0) return;
  for (size_t k = start; k < start + count; ++k) {
    if (wide_[k] != 0) {
      wide_[k] = 0;
      --wideCells_;
    }
  }
}

// --- the model and the stream --------------------------------------------------

bool Screen::streaming() const { return kind_ == Kind::kTerminal && live_; }

void Screen::emit(std::string_view bytes) { buffer_.append(bytes); }

void Screen::emitAttribute() {
  const uint8_t attr = attribute();
  if (termAttr_ == attr) return;
  appendSgr(buffer_, attr);
  termAttr_ = attr;
}

void Screen::emitCursor() { appendCursor(buffer_, row_, column_); }

void Screen::blankRow(size_t start) {
  dropWide(start, kColumns);
  std::memset(&chars_[start], ' ', kColumns);
  std::memset(&attrs_[start], attribute(), kColumns);
}

void Screen::transcribeRow(int row) {
  const uint8_t* c = &chars_[at(row, 1)];
  size_t n = kColumns;
  // Most rows are short: skip the blank tail eight cells at a time.
  while (n >= 8 && std::memcmp(c + n - 8, kBlanks, 8) == 0) n -= 8;
  while (n > 0 && isBlank(c[n - 1])) --n;
  appendRowGlyphs(buffer_, at(row, 1), n);
  buffer_.push_back('\n');
}

void Screen::transcribeScreen() {
  int last = 0;
  for (int r = 1; r <= rows_; ++r) {
    const uint8_t* c = &chars_[at(r, 1)];
    if (!std::all_of(c, c + kColumns, isBlank)) last = r;
  }
  for (int r = 1; r <= last; ++r) transcribeRow(r);
}

void Screen::lineFeed() {
  column_ = 1;
  if (streaming()) {
    emit("\r\n");
    ++windowLines_;
  }
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // The top row leaves the screen.  The rows are a ring, so scrolling costs
  // one row, not the screen; a terminal scrolls by itself.
  if (kind_ == Kind::kTranscript) transcribeRow(1);
  top_ = top_ + 1 == rows_ ? 0 : top_ + 1;
  blankRow(at(rows_, 1));
}

void Screen::putChar(uint8_t ch) {
  if (column_ > kColumns) lineFeed();
  const size_t i = at(row_, column_);
  dropWide(i, 1);
  chars_[i] = ch;
  attrs_[i] = attribute();
  if (streaming()) {
    emitAttribute();
    appendGlyphs(buffer_, &ch, 1);
  }
  ++column_;
}

void Screen::writeWide(char32_t character) {
  if (kind_ == Kind::kUnseen) return;
  if (column_ > kColumns) lineFeed();
  const size_t i = at(row_, column_);
  putChar('?');
  if (wide_.empty()) wide_.assign(chars_.size(), 0);
  wide_[i] = character;
  ++wideCells_;
  if (streaming()) {
    // The "?" that putChar sent is replaced by the character itself.
    buffer_.pop_back();
    appendUtf8(buffer_, character);
  }
  handOnIfFull();
}

void Screen::write(std::string_view text) {
  if (kind_ == Kind::kUnseen) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t attr = attribute();
  size_t i = 0;
  while (i < text.size()) {
    if (column_ > kColumns) lineFeed();
    // The part of the text that fits on the cursor's row.
    const size_t n = std::min(static_cast<size_t>(kColumns - column_ + 1), text.size() - i);
    const size_t cell = at(row_, column_);
    dropWide(cell, n);
    std::memcpy(&chars_[cell], bytes + i, n);
    std::memset(&attrs_[cell], attr, n);
    if (streaming()) {
      emitAttribute();
      appendGlyphs(buffer_, bytes + i, n);
    }
    column_ += static_cast<int>(n);
    i += n;
  }
  handOnIfFull();
}

void Screen::newLine() {
  if (kind_ == Kind::kUnseen) return;
  lineFeed();
  handOnIfFull();
}

void Screen::moveToColumn(int column) {
  if (kind_ == Kind::kUnseen) return;
  column = std::clamp(column, 1, kColumns);
  if (column_ > column) lineFeed();
  if (column_ < column) {
    write(std::string_view(kBlanks, static_cast<size_t>(column - column_)));
  } else {
    handOnIfFull();
  }
}

void Screen::placeCursor(int row, int column) {
  if (kind_ == Kind::kUnseen) return;
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, kColumns);
  if (streaming()) emitCursor();
  handOnIfFull();
}

void Screen::clear() {
  if (kind_ == Kind::kUnseen) return;
  if (kind_ == Kind::kTranscript) transcribeScreen();
  if (pendingRows_ > 0 && pendingRows_ != rows_) {
    rows_ = pendingRows_;
    chars_.assign(static_cast<size_t>(rows_) * kColumns, ' ');
    attrs_.assign(static_cast<size_t>(rows_) * kColumns, attribute());
    wide_.clear();
    // What a terminal that has fallen behind shows no longer has the
    // model's shape: it is drawn anew.
    if (!live_) repaintWanted_ = kind_ == Kind::kTerminal;
  }
  top_ = 0;
  pendingRows_ = 0;
  if (wideCells_ != 0) std::fill(wide_.begin(), wide_.end(), 0);
  wideCells_ = 0;
  std::fill(chars_.begin(), chars_.end(), ' ');
  std::fill(attrs_.begin(), attrs_.end(), attribute());
  if (streaming()) {
    emitAttribute();
    emit("\x1b[H\x1b[2J");
  }
  row_ = 1;
  column_ = 1;
  handOnIfFull();
}

void Screen::setColour(int fg, int bg) {
  settled_ = false;
  fg_ = fg & 15;
  bg_ = bg & 7;
}

void Screen::eraseLeft() {
  if (kind_ == Kind::kUnseen) return;
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  } else {
    return;
  }
  const size_t i = at(row_, column_);
  dropWide(i, 1);
  chars_[i] = ' ';
  attrs_[i] = attribute();
  if (streaming()) {
    emitCursor();
    emitAttribute();
    emit(" ");
    emitCursor();
  }
  handOnIfFull();
}

void Screen::resetTerminalColours() {
  if (kind_ != Kind::kTerminal) return;
  // The reset must come after whatever the terminal still has to show.
  if (!live_) catchUp(/*wait=*/true);
  emit("\x1b[0m");
  termAttr_ = -1;
}

void Screen::finish() {
  if (kind_ == Kind::kTerminal) {
    // The terminal is shown the last screen and gets its colours back also
    // when a signal ends the run: the colours must not stay the program's.
    ending_ = true;
    endDeadlineUs_ = nowUs() + kEndWaitMs * int64_t{1000};
    resetTerminalColours();
    return;
  }
  // The rows still on the screen; the model is blanked so that a second
  // call writes nothing more.
  transcribeScreen();
  std::fill(chars_.begin(), chars_.end(), ' ');
  dropWide(0, chars_.size());
}

// --- handing the bytes on --------------------------------------------------------

void Screen::handOnIfFull() {
  settled_ = false;
  if (windowLines_ > rows_ && streaming()) pace();
  if (buffer_.size() >= kFlushThreshold) handOn();
}

void Screen::pace() {
  const int64_t now = nowUs();
  streamedLines_ += windowLines_;
  windowLines_ = 0;
  if (streamedLines_ > kStreamLines && now - windowStartUs_ < kFrameMs * int64_t{1000}) {
    // Faster than the eye can follow: frames from here on.
    fallBehind();
    lastFlushMs_ = now / 1000;
    return;
  }
  windowStartUs_ = now;
}

void Screen::fallBehind() {
  pending_.append(buffer_);
  buffer_.clear();
  snapshotShown();
  live_ = false;
}

void Screen::resized(int rows) {
  rows = std::max(rows, 1);
  pendingRows_ = rows;
  if (kind_ != Kind::kTerminal) return;
  terminalRows_ = rows;
  // The terminal may have cleared or moved what it showed: it is drawn
  // anew, and what was still to be sent is superseded.
  buffer_.clear();
  pending_.clear();
  live_ = false;
  repaintWanted_ = true;
  if (settled_) flush();
}

void Screen::handOn() {
  if (kind_ == Kind::kTranscript) {
    if (!buffer_.empty()) out_.write(buffer_);
    buffer_.clear();
  } else if (live_) {
    deliverLive();
  } else {
    catchUp(/*wait=*/false);
  }
}

void Screen::deliverLive() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const int64_t writeStart = nowUs();
    const size_t n = out_.tryWrite(std::string_view(buffer_).substr(done));
    done += n;
    if (done >= buffer_.size()) break;
    // A write that the terminal took only in part was spent on a terminal
    // that is not keeping up (a pseudo-terminal that a slow reader drains a
    // little at a time makes every such write costly): it counts as
    // waiting.
    waitedUs_ += nowUs() - writeStart;
    if (gPendingSignal != 0 && !ending_) break;  // the program ends: the rest can go
    const int64_t leftUs = kCatchUpBudgetMs * int64_t{1000} - waitedUs_;
    if (leftUs > 0) {
      const int64_t start = nowUs();
      out_.waitWritable(static_cast<int>((leftUs + 999) / 1000));
      // At least a microsecond per fruitless round, so the allowance runs
      // out even for an output that never waits.
      waitedUs_ += std::max<int64_t>(nowUs() - start, n == 0 ? 1 : 0);
      continue;
    }
    // The terminal cannot keep up: the program goes on in the model.  Once
    // the rest of the stream is out, the terminal shows the model as it is
    // now.
    buffer_.erase(0, done);
    fallBehind();
    return;
  }
  buffer_.clear();
}

bool Screen::send(std::string& bytes, bool wait) {
  size_t done = 0;
  while (done < bytes.size()) {
    done += out_.tryWrite(std::string_view(bytes).substr(done));
    if (done >= bytes.size()) break;
    if (gPendingSignal != 0 && !ending_) {
      done = bytes.size();
      break;
    }
    if (!wait) break;
    if (ending_) {
      // The last bytes of the run: a terminal that takes nothing for a
      // while does not keep the program from ending.
      const int64_t leftUs = endDeadlineUs_ - nowUs();
      if (leftUs <= 0) {
        done = bytes.size();
        break;
      }
      out_.waitWritable(static_cast<int>((leftUs + 999) / 1000));
      continue;
    }
    out_.waitWritable(-1);
  }
  bytes.erase(0, done);
  return bytes.empty();
}

void Screen::catchUp(bool wait) {
  if (live_) return;
  if (!pending_.empty() && !send(pending_, wait)) return;
  renderFrame(pending_, repaintWanted_);
  repaintWanted_ = false;
  if (!pending_.empty() && !send(pending_, wait)) return;
  if (wait) {
    // The terminal shows the model: changes stream again, unless the
    // terminal's height is not the model's.
    live_ = rows_ == terminalRows_;
    waitedUs_ = 0;
  }
}

int Screen::viewTop() const {
  if (terminalRows_ >= rows_) return 0;
  return std::clamp(row_ - terminalRows_, 0, rows_ - terminalRows_);
}

void Screen::snapshotShown() {
  // Taken while the stream is live, when the terminal has the model's rows.
  shownChars_.resize(chars_.size());
  shownAttrs_.resize(attrs_.size());
  shownTop_ = 0;
  shownWide_.assign(chars_.size(), 0);
  for (int r = 1; r <= rows_; ++r) {
    const size_t to = static_cast<size_t>(r - 1) * kColumns;
    std::memcpy(&shownChars_[to], &chars_[at(r, 1)], kColumns);
    std::memcpy(&shownAttrs_[to], &attrs_[at(r, 1)], kColumns);
    for (size_t k = 0; wideCells_ != 0 && k < kColumns; ++k) shownWide_[to + k] = wideAt(at(r, 1) + k);
  }
  shownRow_ = row_;
  shownColumn_ = column_;
}

void Screen::renderFrame(std::string& out, bool full) {
  bool cursorMoved = false;
  const int visible = visibleRows();
  const int top = viewTop();
  const size_t cells = static_cast<size_t>(visible) * kColumns;
  // Another height, or another part of the model in view: all of it anew.
  if (shownChars_.size() != cells || shownTop_ != top) full = true;
  if (full) {
    // Cleared in the colour in force, which the blank cells then have.
    termAttr_ = attribute();
    appendSgr(out, attribute());
    out.append("\x1b[H\x1b[2J");
    shownChars_.assign(cells, ' ');
    shownAttrs_.assign(cells, attribute());
    shownTop_ = top;
    cursorMoved = true;
  }
  // The model may have taken a new size since the terminal's side was
  // noted.
  shownWide_.resize(cells, 0);
  if (full) std::fill(shownWide_.begin(), shownWide_.end(), 0);
  for (int r = 1; r <= visible; ++r) {
    const uint8_t* modelChars = &chars_[at(r + top, 1)];
    const uint8_t* modelAttrs = &attrs_[at(r + top, 1)];
    uint8_t* shownChars = &shownChars_[static_cast<size_t>(r - 1) * kColumns];
    uint8_t* shownAttrs = &shownAttrs_[static_cast<size_t>(r - 1) * kColumns];
    char32_t* shownWide = &shownWide_[static_cast<size_t>(r - 1) * kColumns];
    const size_t modelStart = at(r + top, 1);
    auto same = [&](int c) {
      return modelChars[c] == shownChars[c] && modelAttrs[c] == shownAttrs[c] &&
             wideAt(modelStart + c) == shownWide[c];
    };
    int first = 0;
    while (first < kColumns && same(first)) ++first;
    if (first == kColumns) continue;
    int last = kColumns - 1;
    while (same(last)) --last;
    appendCursor(out, r, first + 1);
    cursorMoved = true;
    for (int c = first; c <= last; ++c) {
      if (modelAttrs[c] != termAttr_) {
        appendSgr(out, modelAttrs[c]);
        termAttr_ = modelAttrs[c];
      }
      appendRowGlyphs(out, modelStart + c, 1);
      shownWide[c] = wideAt(modelStart + c);
    }
    std::memcpy(shownChars + first, modelChars + first, static_cast<size_t>(last - first + 1));
    std::memcpy(shownAttrs + first, modelAttrs + first, static_cast<size_t>(last - first + 1));
  }
  if (cursorMoved || row_ != shownRow_ || column_ != shownColumn_) {
    appendCursor(out, row_ - top, column_);
    shownRow_ = row_;
    shownColumn_ = column_;
  }
  if (termAttr_ != attribute()) {
    appendSgr(out, attribute());
    termAttr_ = attribute();
  }
}

void Screen::flush() {
  if (kind_ == Kind::kUnseen) {
    checkInterrupt();
    return;
  }
  if (kind_ == Kind::kTranscript) {
    handOn();
  } else {
    if (repaintWanted_ && live_) {
      // The whole model follows: what was gathered for the terminal is
      // superseded by it.
      buffer_.clear();
      live_ = false;
    }
    if (live_) {
      send(buffer_, /*wait=*/true);
      buffer_.clear();
    } else {
      catchUp(/*wait=*/true);
    }
    waitedUs_ = 0;
    streamedLines_ = 0;
    windowLines_ = 0;
    windowStartUs_ = nowUs();
    settled_ = true;
  }
  lastFlushMs_ = nowMs();
  checkInterrupt();
}

void Screen::flushIfDue() {
  // Reading the clock is not free on every system: look at it only now and
  // then (a chart calls this once per entry).
  if (++dueCalls_ % 32 != 0) return;
  if (kind_ == Kind::kUnseen) {
    checkInterrupt();
    return;
  }
  const int64_t now = nowMs();
  if (now - lastFlushMs_ < (streaming() || kind_ == Kind::kTranscript ? kDueMs : kFrameMs)) return;
  handOn();
  lastFlushMs_ = now;
  checkInterrupt();
}

}  // namespace korvel
