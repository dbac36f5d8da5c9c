// GEDCOM lines and records: a line tokenizer (level, cross-reference id,
// tag, value) under a small record builder.
//
// A GEDCOM line is
//     LEVEL [@XREF@] TAG [VALUE]
// e.g. "0 @I12@ INDI", "1 NAME John /Smith/", "2 DATE ABT 1850".  A line
// whose level is one more than the line before belongs to it; CONC and
// CONT lines continue the value of the line they belong to (CONT with a
// line break in between).  The tokenizer takes the lines as real programs
// write them: CR LF, LF or CR line ends, blanks before the level, blank
// lines, any cross-reference id between two "@".
//
// The builder keeps the records that the import reads (HEAD, INDI, FAM),
// each line of them a Node joined to its parent; every other record (SOUR,
// NOTE, OBJE, REPO, SUBM, custom _TAGs ...) is passed over by level and
// counted by its tag.  Reading stops at "0 TRLR".
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel::gedcom {

struct GedcomLine {
  int number = 0;  // line number in the file, from 1
  int level = 0;
  std::string_view xref;  // without the "@"s; empty when there is none
  std::string_view tag;
  std::string_view value;  // after the one blank that follows the tag
};

// Reads the lines of a decoded (UTF-8) file one by one; blank lines are
// passed over.  Throws GedcomError naming the line for a line that is not
// LEVEL [@XREF@] TAG [VALUE].
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // The next line; false at the end of the text.
  bool next(GedcomLine& line);

 private:
  // The position of the first `c` from the reader's position on, or the
  // text's size.
  size_t find(char c) const;
  std::string_view text_;
  size_t position_ = 0;
  int lineNumber_ = 0;
  // The next LF and CR at or after the position, as last found (the text's
  // size when there is none).
  static constexpr size_t kNotLooked = static_cast<size_t>(-1);
  size_t nextLf_ = kNotLooked;
  size_t nextCr_ = kNotLooked;
};

// The block in which inputs are read.
constexpr size_t kGedcomReadBlock = 1 << 16;

// Whether `head`, the first bytes of an input, can begin a GEDCOM file:
// after byte-order marks, blanks, line ends and the zero bytes of UTF-16,
// the first byte must be the "0" of "0 HEAD" (a head of blanks alone may
// still go on to one, unless it is a whole block of zero bytes).
bool mayBeginGedcom(std::string_view head);

// Appends the whole of `in` to `data`, in blocks.  When the first block
// cannot begin a GEDCOM file, reading stops there: that block is enough for
// the reader's message about line 1, and an input without end (/dev/zero)
// or a large file that is something else is not held in memory.
void readGedcomInput(std::istream& in, std::string& data);

// One line of a kept record, as the import reads it.
struct Node {
  std::string_view tag;
  std::string_view xref;
  std::string_view value;  // CONC and CONT already joined in
  int line = 0;
  int firstChild = -1;
  int nextSibling = -1;
};

// The kept lines of a file.  The lines are held as positions in the file's
// text (which must outlive them), and a value continued by CONC or CONT
// lines is joined only when it is asked for: a file of long notes, which
// the import passes over, costs little more than its text.
class GedcomRecords {
 public:
  // The kept records (HEAD, INDI, FAM) in file order, as node numbers.
  const std::vector<int>& records() const { return records_; }
  Node node(int n) const;
  // The first child of `n` with `tag`, or -1.
  int child(int n, std::string_view tag) const;
  // The next sibling after `n` with the same tag, or -1.
  int nextSame(int n) const;
  // The number of lines read.
  int lineCount() const { return lineCount_; }
  // Level-0 records passed over, by tag.
  const std::map<std::string, int>& passedOver() const { return passedOver_; }
  // INDI and FAM records after "0 TRLR", which are not read (a second file
  // joined onto the first, say).
  int recordsAfterEnd() const { return recordsAfterEnd_; }

  // How a line is kept: 32 bytes.  The value begins one character after the tag.
  struct Stored {
    uint32_t tagAt = 0;
    uint32_t xrefAt = 0;
    uint32_t valueLength = 0;
    int32_t line = 0;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t lastContinuation = -1;  // the continuations run back from it
    uint16_t tagLength = 0;
    uint16_t xrefLength = 0;
  };
  // A CONC or CONT line: its value, and the one before it of the same node.
  struct Continuation {
    uint32_t at = 0;
    uint32_t length = 0;
    int32_t previous = -1;
    bool lineBreak = false;  // CONT: a line break before the value
  };

 private:
  friend GedcomRecords readGedcomRecords(std::string_view text);
  std::string_view tagOf(const Stored& s) const { return text_.substr(s.tagAt, s.tagLength); }
  std::string_view text_;
  std::vector<Stored> nodes_;
  std::vector<Continuation> continuations_;
  std::vector<int> records_;
  // Joined values, made on first request (node-based, so the strings stay
  // where they are while others are added).
  mutable std::unordered_map<int, std::string> joined_;
  std::map<std::string, int> passedOver_;
  int lineCount_ = 0;
  int recordsAfterEnd_ = 0;
};

// Reads a whole decoded file, up to "0 TRLR"; what follows is only looked
// at for INDI and FAM records (recordsAfterEnd), and may be anything, such
// as the Ctrl-Z that DOS programs end a file with.  Throws GedcomError
// naming the line when the
// file does not begin with "0 HEAD", when a line's level is more than one
// above the line before it, when CONC or CONT stand at level 0, when the
// file ends without "0 TRLR" (it has been cut short), and for a text of
// 4 GB or more or a tag or id of more than 65,535 characters, which no
// genealogy file holds.
GedcomRecords readGedcomRecords(std::string_view text);

}  // namespace korvel::gedcom
