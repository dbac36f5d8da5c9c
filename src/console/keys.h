// Keys: the typed byte stream turned into single keys.
//
// A key is either a character of code page 437 (what the program compares
// with its choice strings and stores in typed lines) or an extended key: a
// key that the terminal reports with an escape sequence (arrows, function
// keys, Home/End, Alt+letter).  Extended keys match no choice string, as the
// DOS keyboard's zero-byte-plus-scan-code keys did.
//
// Decoding, in one place (KeyReader::next):
//   ESC alone (nothing follows within kEscapeTimeoutMs) -> character 27
//   ESC [ params... final (CSI, final byte 0x40-0x7E)   -> extended
//   ESC O x (SS3)                                        -> extended
//   ESC x (any other byte: Alt+x)                        -> extended
//   UTF-8 sequence                                       -> its code page 437
//                                                           byte, "?" when it
//                                                           has none or is
//                                                           invalid
//   any other byte                                       -> that character
// A sequence split across reads is completed by waiting up to the timeout for
// each further byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

struct Key {
  enum class Kind : uint8_t { Char, Extended };
  Kind kind = Kind::Char;
  uint8_t code = 0;  // the code page 437 byte of a Char
  // The character as typed, when it came as a UTF-8 sequence (0 for a
  // single byte); file names are formed from it, since the file system
  // speaks UTF-8 and not every character has a code page 437 byte.
  char32_t unicode = 0;

  static Key character(uint8_t c) { return Key{Kind::Char, c}; }
  static Key extended() { return Key{Kind::Extended, 0}; }
  bool isChar(uint8_t c) const { return kind == Kind::Char && code == c; }
  bool operator==(const Key& o) const { return kind == o.kind && code == o.code; }
};

// The raw bytes typed by the user.
class ByteSource {
 public:
  static constexpr int kTimeout = -1;
  static constexpr int kEnd = -2;
  virtual ~ByteSource() = default;
  // The next byte (0-255), waiting at most `timeoutMs` milliseconds (-1:
  // without limit).  kTimeout when none came in time, kEnd at the end of
  // input.
  virtual int readByte(int timeoutMs) = 0;
};

// Thrown when the input has ended while the program waits for a key.
struct InputEnded {};

class KeyReader {
 public:
  static constexpr int kEscapeTimeoutMs = 60;

  explicit KeyReader(ByteSource& source) : source_(source) {}

  // Waits for the next key.  Throws InputEnded at the end of input.
  Key next();
  // The key that is waiting, or nothing; does not wait (beyond completing a
  // sequence that has begun).
  std::optional<Key> poll();

  // After a single-key answer or a line ended by CR: a line feed (or, after
  // a key, a CR LF pair) that is already waiting right behind it is the end
  // of that answer's line (a script's "E\n" or "E\r\n", a terminal's CR LF)
  // and is dropped rather than taken as keys.  One that comes later is a key
  // of its own (Enter); so is a CR alone.
  void dropNextLineFeed(bool afterKey = true);

 private:
  std::optional<Key> decode(int first);
  int nextByte(int timeoutMs);
  // Gives back a byte that ended a sequence without belonging to it; the
  // next nextByte() returns it.
  void pushBack(int byte) { pushedBack_[pushedCount_++] = byte; }
  Key decodeEscape();
  void skipControlSequence();
  void skipSingleShift();
  // Sets lastCodePoint_ to the character decoded (0 when the sequence was
  // not valid UTF-8).
  uint8_t decodeUtf8(int lead);
  char32_t lastCodePoint_ = 0;

  ByteSource& source_;
  // Bytes given back, the last given back first out (at most two: a look
  // behind an answer for CR LF).
  int pushedBack_[2] = {-1, -1};
  int pushedCount_ = 0;
};

}  // namespace korvel
