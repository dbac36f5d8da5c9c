#include "console/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Typed bytes in bursts: the bursts follow each other with a pause longer
// than any timeout, so a read with a timeout at the end of a burst gives
// kTimeout (once) and a read without one goes on with the next burst.  After
// the last burst the input has ended.
class BurstSource : public ByteSource {
 public:
  explicit BurstSource(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

  int readByte(int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    while (burst_ < bursts_.size() && pos_ == bursts_[burst_].size()) {
      if (timeoutMs >= 0 && !paused_) {
        paused_ = true;  // the pause at the end of a burst
        return kTimeout;
      }
      ++burst_;
      pos_ = 0;
      paused_ = false;
    }
    if (burst_ == bursts_.size()) return kEnd;
    paused_ = false;
    return static_cast<unsigned char>(bursts_[burst_][pos_++]);
  }

  std::vector<int> timeouts;  // the timeout of every read, in order

 private:
  std::vector<std::string> bursts_;
  size_t burst_ = 0;
  size_t pos_ = 0;
  bool paused_ = false;
};

// Keys as a readable text: printable ASCII as itself, other characters as
// <hex>, extended keys as <X>.
std::string describe(const Key& key) {
  if (key.kind == Key::Kind::Extended) return "<X>";
  if (key.code > 0x20 && key.code < 0x7F) return std::string(1, static_cast<char>(key.code));
  char text[8];
  std::snprintf(text, sizeof text, "<%02x>", key.code);
  return text;
}

std::string visible(const std::vector<std::string>& bursts) {
  std::string text;
  for (size_t i = 0; i < bursts.size(); ++i) {
    if (i > 0) text += " | ";
    for (unsigned char c : bursts[i]) {
      if (c > 0x20 && c < 0x7F) {
        text.push_back(static_cast<char>(c));
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        text += hex;
      }
    }
  }
  return text;
}

// Every key that next() gives until the input ends.
std::string readAll(KeyReader& reader) {
  std::string keys;
  for (int guard = 0; guard < 1000; ++guard) {
    try {
      keys += describe(reader.next());
    } catch (const InputEnded&) {
      return keys;
    }
  }
  return keys + "(no end)";
}

struct KeyCase {
  std::vector<std::string> bursts;
  std::string keys;
};

TEST(KeyReaderTest, DecodesByteSequencesIntoKeys) {
  // clang-format off
  const KeyCase cases[] = {
      // Plain characters, controls included, pass unchanged.
      {{"Aq 1"}, "Aq<20>1"},
      {{"\r\n\x7f\x08\x03"}, "<0d><0a><7f><08><03>"},
      // Cursor keys: one extended key, never the letter of the sequence.
      {{"\x1b[A"}, "<X>"},
      {{"\x1b[Aa\x1b[B"}, "<X>a<X>"},
      {{"\x1b[1;5C"}, "<X>"},       // Ctrl+Right with parameters
      {{"\x1b[15~q"}, "<X>q"},      // F5
      {{"\x1b[200~"}, "<X>"},       // bracketed paste marker
      {{"\x1b[?1;2c"}, "<X>"},      // private parameters
      {{"\x1b[ q"}, "<X>"},         // intermediate byte
      {{"\x1b[[A" "E"}, "<X>E"},    // Linux console F1
      {{"\x1bOP"}, "<X>"},          // SS3 F1
      {{"\x1bOA" "A"}, "<X>A"},     // application cursor Up, then a real A
      {{"\x1bO2P"}, "<X>"},         // SS3 with a modifier
      {{"\x1b\x1b[A"}, "<X>"},      // Alt+Up as ESC ESC [ A
      // Alt+letter and Alt with anything else.
      {{"\x1bx"}, "<X>"},
      {{"\x1bq" "q"}, "<X>q"},
      {{"\x1b\x7f"}, "<X>"},
      {{"\x1b\xc3\xa9" "e"}, "<X>e"},  // Alt+é takes its whole character
      // The Esc key alone: nothing follows in time, or the input ends.
      {{"\x1b", "q"}, "<1b>q"},
      {{"\x1b", "[A"}, "<1b>[A"},
      {{"\x1b"}, "<1b>"},
      // A pause inside a sequence ends it as an extended key.
      {{"\x1b[", "A"}, "<X>A"},
      {{"\x1b[1", "5~"}, "<X>5~"},
      {{"\x1bO", "P"}, "<X>P"},
      {{"\x1b["}, "<X>"},
      // A byte that cannot belong to a sequence ends it and starts afresh.
      {{"\x1b[1\x1b[A"}, "<X><X>"},
      {{"\x1b[1\rq"}, "<X><0d>q"},
      // UTF-8 from the terminal becomes code page 437.
      {{"\xc3\xa9"}, "<82>"},          // é
      {{"\xc3\xbc\xc3\x9c"}, "<81><9a>"},  // ü Ü
      {{"\xe2\x96\x91"}, "<b0>"},      // ░
      {{"\xe2\x82\xac"}, "?"},         // € has no code
      {{"\xf0\x9f\x98\x80" "a"}, "?a"},  // an emoji
      // Pictures of control bytes must not act as controls (♪ is 13).
      {{"\xe2\x99\xaa\xe2\x97\x98"}, "??"},
      {{"\xe2\x8c\x82"}, "?"},         // ⌂, byte 127
      // Invalid UTF-8.
      {{"\xff"}, "?"},
      {{"\x80" "a"}, "?a"},
      {{"\xc0\xaf"}, "??"},            // overlong "/"
      {{"\xed\xa0\x80"}, "???"},       // a surrogate
      {{"\xf4\x90\x80\x80"}, "????"},  // beyond U+10FFFF
      {{"\xc3" "a"}, "?a"},
      {{"\xc3\x1b[A"}, "?<X>"},        // the cut-short character does not eat the arrow
      {{"\xe2\x82", "\xac"}, "??"},    // a pause inside a character
      {{"\xe2\x82"}, "?"},             // the input ends inside a character
  };
  // clang-format on
  for (const auto& c : cases) {
    BurstSource source(c.bursts);
    KeyReader reader(source);
    EXPECT_EQ(readAll(reader), c.keys) << "input: " << visible(c.bursts);
  }
}

TEST(KeyReaderTest, WaitsWithoutLimitForAKeyAndBrieflyInsideASequence) {
  BurstSource source({"\x1b[A", "q"});
  KeyReader reader(source);
  EXPECT_EQ(describe(reader.next()), "<X>");
  EXPECT_EQ(describe(reader.next()), "q");
  const std::vector<int> expected = {-1, KeyReader::kEscapeTimeoutMs, KeyReader::kEscapeTimeoutMs,
                                     -1};
  EXPECT_EQ(std::vector<int>(source.timeouts.begin(), source.timeouts.begin() + 4), expected);
}

TEST(KeyReaderTest, PollReturnsOnlyWhatIsWaiting) {
  BurstSource source({"a\x1b[A", "\x1b", "b"});
  KeyReader reader(source);
  EXPECT_EQ(describe(*reader.poll()), "a");
  // A sequence that has begun is completed.
  EXPECT_EQ(describe(*reader.poll()), "<X>");
  // Nothing waiting: nothing returned, without waiting.
  EXPECT_FALSE(reader.poll().has_value());
  EXPECT_EQ(source.timeouts.back(), 0);
  EXPECT_EQ(describe(*reader.poll()), "<1b>");  // the pause after it made it the Esc key
  EXPECT_EQ(describe(*reader.poll()), "b");
  // At the end of input poll has nothing and next() reports the end.
  EXPECT_FALSE(reader.poll().has_value());
  EXPECT_THROW(reader.next(), InputEnded);
  EXPECT_THROW(reader.next(), InputEnded);
}

TEST(KeyReaderTest, DropsOneLineFeedWaitingRightAfterAnAnswer) {
  struct DropCase {
    std::vector<std::string> bursts;
    std::string keys;
  };
  const DropCase cases[] = {
      {{"\nq"}, "q"},            // the LF of a script's "E\n"
      {{"\n", "q"}, "q"},        // ... waiting on its own
      {{"", "\nq"}, "<0a>q"},    // a LF typed later is Enter
      {{"\n\n"}, "<0a>"},  // only one
      {{"q\n"}, "q<0a>"},  // any other byte clears the rule
      {{"\r\nq"}, "q"},        // a script's "E\r\n"
      {{"\rq"}, "<0d>q"},       // a CR alone is Enter
      {{"\r", "\n"}, "<0d><0a>"},  // ... and so is one whose LF came later
      {{"\x1b[A\n"}, "<X><0a>"},
  };
  for (const auto& c : cases) {
    BurstSource source(c.bursts);
    KeyReader reader(source);
    reader.dropNextLineFeed();
    EXPECT_EQ(readAll(reader), c.keys) << "input: " << visible(c.bursts);
  }

  // poll() looks behind a dropped line feed.
  BurstSource source({"\nq\n"});
  KeyReader reader(source);
  reader.dropNextLineFeed();
  EXPECT_EQ(describe(*reader.poll()), "q");
  EXPECT_EQ(describe(*reader.poll()), "<0a>");
}

}  // namespace
}  // namespace korvel
