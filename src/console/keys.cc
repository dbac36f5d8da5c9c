#include "console/keys.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace korvel {
namespace {

constexpr int kEscape = 0x1B;
constexpr int kLineFeed = 0x0A;
constexpr int kCarriageReturn = 0x0D;

bool isFinalByte(int b) { return b >= 0x40 && b <= 0x7E; }
// Parameter (0x30-0x3F) and intermediate (0x20-0x2F) bytes of a sequence.
bool isInnerByte(int b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

int KeyReader::nextByte(int timeoutMs) {
  if (pushedCount_ > 0) return pushedBack_[--pushedCount_];
  return source_.readByte(timeoutMs);
}

Key KeyReader::next() {
  for (;;) {
    const int b = nextByte(-1);
    if (b == ByteSource::kEnd) throw InputEnded{};
    if (b < 0) continue;  // woken without a byte; wait again
    if (auto key = decode(b)) return *key;
  }
}

std::optional<Key> KeyReader::poll() {
  for (;;) {
    const int b = nextByte(0);
    if (b < 0) return std::nullopt;
    if (auto key = decode(b)) return key;
    // A dropped line feed: look for a key behind it.
  }
}

void KeyReader::dropNextLineFeed(bool afterKey) {
  const int b = nextByte(0);
  if (b == kLineFeed || b < 0) return;
  if (afterKey && b == kCarriageReturn) {
    const int after = nextByte(0);
    if (after == kLineFeed) return;
    if (after >= 0) pushBack(after);
  }
  pushBack(b);
}

std::optional<Key> KeyReader::decode(int first) {
  if (first == kEscape) return decodeEscape();
  if (first < 0x80) return Key::character(static_cast<uint8_t>(first));
  Key key = Key::character(decodeUtf8(first));
  key.unicode = lastCodePoint_;
  return key;
}

Key KeyReader::decodeEscape() {
  const int b = nextByte(kEscapeTimeoutMs);
  if (b < 0) return Key::character(kEscape);  // the Esc key itself
  if (b == '[') {
    skipControlSequence();
  } else if (b == 'O') {
    skipSingleShift();
  } else if (b == kEscape) {
    // Alt with a key that itself begins with ESC (some terminals send Alt+Up
    // as ESC ESC [ A), or Alt+Esc: all of it is one key.
    const int c = nextByte(kEscapeTimeoutMs);
    if (c == '[') {
      skipControlSequence();
    } else if (c == 'O') {
      skipSingleShift();
    } else if (c >= 0x80) {
      decodeUtf8(c);
    } else if (c >= 0) {
      pushBack(c);
    }
  } else if (b >= 0x80) {
    decodeUtf8(b);  // Alt with a non-ASCII character
  }
  // Any other byte: Alt+that key.
  return Key::extended();
}

// After ESC [: parameters and intermediates up to the final byte.  A byte
// that cannot belong to the sequence ends it and is given back, so that an
// ESC in its place starts the next key.
void KeyReader::skipControlSequence() {
  int b = nextByte(kEscapeTimeoutMs);
  if (b < 0) return;  // Alt+[
  if (b == '[') {
    // The Linux console's function keys: ESC [ [ A to ESC [ [ E.
    const int c = nextByte(kEscapeTimeoutMs);
    if (c >= 0 && !isFinalByte(c)) pushBack(c);
    return;
  }
  while (isInnerByte(b)) {
    b = nextByte(kEscapeTimeoutMs);
    if (b < 0) return;
  }
  if (!isFinalByte(b)) pushBack(b);
}

// After ESC O: the key letter, possibly preceded by modifier digits
// (ESC O 2 P from some terminals for Shift+F1).
void KeyReader::skipSingleShift() {
  int b = nextByte(kEscapeTimeoutMs);
  while (isInnerByte(b)) b = nextByte(kEscapeTimeoutMs);
  if (b >= 0 && !isFinalByte(b)) pushBack(b);
}

// The rest of a UTF-8 sequence that begins with `lead`.  A sequence cut short
// by a foreign byte gives that byte back.
uint8_t KeyReader::decodeUtf8(int lead) {
  lastCodePoint_ = 0;
  uint8_t low, high;
  const int count = utf8Continuations(static_cast<uint8_t>(lead), low, high);
  if (count < 0) return '?';
  char32_t cp = utf8LeadBits(static_cast<uint8_t>(lead), count);
  for (int k = 0; k < count; ++k) {
    const int b = nextByte(kEscapeTimeoutMs);
    if (b < 0) return '?';
    if (b < low || b > high) {
      pushBack(b);
      return '?';
    }
    cp = (cp << 6) | static_cast<char32_t>(b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  lastCodePoint_ = cp;
  const uint8_t code = unicodeToCp437(cp);
  // A typed picture of a control byte ("♪" is 13) must not act as that
  // control (Enter, Backspace, ...).
  if (code < 0x20 || code == 0x7F) return '?';
  return code;
}

}  // namespace korvel
