// GEDCOM lines: the tokenizer and the record builder above it.
#include "gedcom/lines.h"

#include <gtest/gtest.h>

#include <istream>
#include <streambuf>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/gedcom_error.h"

namespace korvel::gedcom {
namespace {

// Checks the two layers of GEDCOM reading on short literal texts. LineReader turns text into one
// GedcomLine per call, and readGedcomRecords builds from such lines a tree whose nodes are reached
// by integer index. Good input is compared field by field, while bad input must throw a
// GedcomError that carries the number of the offending line.
TEST(LineReaderTest, Tokens) {
  struct Case {
    std::string line;
    int level;
    std::string xref, tag, value;
  };
  const Case cases[] = {
      {"0 HEAD", 0, "", "HEAD", ""},
      {"0 @I12@ INDI", 0, "I12", "INDI", ""},
      {"1 NAME John /Smith/", 1, "", "NAME", "John /Smith/"},
      {"  2 DATE 1 JAN 1900", 2, "", "DATE", "1 JAN 1900"},  // blanks before the level
      {"3 CONC  two", 3, "", "CONC", " two"},  // the blank after the delimiter is the value's
      {"1 _MILT served", 1, "", "_MILT", "served"},
      {"0 @Some id 7@ _CUSTOM", 0, "Some id 7", "_CUSTOM", ""},
      {"1 FAMS @F3@", 1, "", "FAMS", "@F3@"},
      {"1 NOTE", 1, "", "NOTE", ""},
      {"1 NOTE ", 1, "", "NOTE", ""},
      {"12 X y", 12, "", "X", "y"},
  };
  for (const Case& c : cases) {
    LineReader reader(c.line);
    GedcomLine line;
    ASSERT_TRUE(reader.next(line)) << c.line;
    EXPECT_EQ(line.level, c.level) << c.line;
    EXPECT_EQ(line.xref, c.xref) << c.line;
    EXPECT_EQ(line.tag, c.tag) << c.line;
    EXPECT_EQ(line.value, c.value) << c.line;
    // The end of the text is reported as false, not thrown, so a plain while loop can read to the
    // end.
    EXPECT_FALSE(reader.next(line)) << c.line;
  }
}

TEST(LineReaderTest, LineEndsAndNumbers) {
  // CR LF, LF and a lone CR each end one line; blank lines are counted and
  // passed over.
  LineReader reader("0 A\r\n1 B\n\n1 C\r1 D\r\n\r\n  \n1 E");
  std::vector<std::pair<int, std::string>> lines;
  GedcomLine line;
  while (reader.next(line)) lines.emplace_back(line.number, std::string(line.tag));
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "A"}, {2, "B"}, {4, "C"}, {5, "D"}, {8, "E"}};
  EXPECT_EQ(lines, expected);
}

TEST(LineReaderTest, BadLinesNameTheirNumber) {
  const char* cases[] = {
      "NAME John",   // no level
      "1",           // no tag
      "1 ",          // no tag
      "1 @I1 INDI",  // an id that is not closed
      "1 @@ INDI",   // an empty id
      "1 @I1@",      // an id and no tag
      "1 NA-ME x",   // a tag of other characters
      "1NAME x",     // no delimiter after the level
      "100 NAME x",  // a level no program writes
  };
  for (const char* bad : cases) {
    // A good line and a blank one come first, so the bad line is number 3 and a count that missed
    // the blank would show.
    const std::string text = std::string("0 HEAD\n\n") + bad;
    LineReader reader(text);
    GedcomLine line;
    ASSERT_TRUE(reader.next(line));
    try {
      reader.next(line);
      ADD_FAILURE() << bad << ": no error";
    } catch (const GedcomError& e) {
      EXPECT_EQ(e.line(), 3) << bad;
      // With a start position of 0, rfind can match only at the very beginning, which makes this a
      // prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("line 3: ", 0), 0u) << e.what();
    }
  }
}

TEST(ReadGedcomRecordsTest, RecordsContinuationsAndPassedOver) {
  const std::string file =
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @S1@ SOUR\n1 TITL A book\n2 CONC  and more\n"
      "0 @I1@ INDI\n1 NAME John\n2 CONC ny /Smi\n2 CONC th/\n"
      "1 BIRT\n2 PLAC Dover\n3 CONT Kent\n"
      "1 _CUSTOM x\n2 _DEEPER y\n"
      "0 @N1@ NOTE a note\n1 CONT second line\n"
      "0 _PLAC private\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n"
      "0 TRLR\n"
      "0 @I2@ INDI\n";  // after the trailer: not read
  const GedcomRecords records = readGedcomRecords(file);
  // HEAD, INDI and FAM remain. The trailer ends the reading and is not a record itself.
  ASSERT_EQ(records.records().size(), 3u);
  const Node& head = records.node(records.records()[0]);
  EXPECT_EQ(head.tag, "HEAD");
  const int person = records.records()[1];
  EXPECT_EQ(records.node(person).xref, "I1");
  const int name = records.child(person, "NAME");
  ASSERT_GE(name, 0);
  // CONC joins with nothing in between: "John" + "ny /Smi" + "th/". The node keeps the number of
  // the line it began on, 7.
  EXPECT_EQ(records.node(name).value, "Johnny /Smith/");
  EXPECT_EQ(records.node(name).line, 7);
  // A continuation is folded into its parent's value and leaves no child node, hence -1.
  EXPECT_EQ(records.child(name, "CONC"), -1);
  const int birth = records.child(person, "BIRT");
  EXPECT_EQ(records.node(records.child(birth, "PLAC")).value, "Dover\nKent");
  // An unknown tag inside a kept record stays in the tree; at level 0, as with _PLAC, the whole
  // record is only counted.
  EXPECT_GE(records.child(person, "_CUSTOM"), 0);
  EXPECT_EQ(records.node(records.records()[2]).tag, "FAM");
  const std::map<std::string, int> passed = {{"NOTE", 1}, {"SOUR", 1}, {"_PLAC", 1}};
  EXPECT_EQ(records.passedOver(), passed);
}

TEST(ReadGedcomRecordsTest, ManyContinuationsWithEveryLineEnd) {
  // A note of thousands of CONT and CONC lines, as real files hold them,
  // under each kind of line end; the value is joined whole and in order.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    std::string file = std::string("0 HEAD") + end + "0 @I1@ INDI" + end + "1 NOTE start" + end;
    std::string expected = "start";
    for (int i = 0; i < 5000; ++i) {
      const std::string text = "line " + std::to_string(i);
      file += (i % 2 ? "2 CONC " : "2 CONT ") + text + end;
      expected += (i % 2 ? "" : "\n") + text;
    }
    file += std::string("1 NAME A /B/") + end + "0 TRLR" + end;
    const GedcomRecords records = readGedcomRecords(file);
    const int person = records.records()[1];
    EXPECT_EQ(records.node(records.child(person, "NOTE")).value, expected);
    EXPECT_EQ(records.node(records.child(person, "NAME")).line, 5004);
    EXPECT_EQ(records.lineCount(), 5005);
  }
}

TEST(ReadGedcomRecordsTest, SiblingsInOrder) {
  const GedcomRecords records = readGedcomRecords(
      "0 HEAD\n0 @F1@ FAM\n1 CHIL @I3@\n1 HUSB @I1@\n1 CHIL @I2@\n2 _FREL x\n1 CHIL @I4@\n0 "
      "TRLR\n");
  const int family = records.records()[1];
  std::vector<std::string> children;
  // nextSame steps over the HUSB between the first two children and the _FREL beneath the second,
  // and a negative index ends the walk.
  for (int c = records.child(family, "CHIL"); c >= 0; c = records.nextSame(c)) {
    children.emplace_back(records.node(c).value);
  }
  EXPECT_EQ(children, (std::vector<std::string>{"@I3@", "@I2@", "@I4@"}));
}

// What follows "0 TRLR" is not read, but the records there are counted:
// two files joined into one lose the second's people otherwise unsaid.
TEST(ReadGedcomRecordsTest, RecordsAfterTheEndAreCounted) {
  const std::string file = "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n";
  struct Case {
    std::string after;
    int records;
  };
  const Case cases[] = {
      {"", 0},
      {"\x1A", 0},  // the Ctrl-Z of DOS programs
      {"\n\n", 0},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n0 TRLR\n", 2},
      {"0 @I7@ INDI\n1 NAME C /D/\n", 1},
      {"0 @I7@ INDI\ngarbage\n0 @I8@ INDI\n", 1},  // counted up to what is no line
  };
  for (const Case& c : cases) {
    const GedcomRecords records = readGedcomRecords(file + c.after);
    EXPECT_EQ(records.records().size(), 2u) << c.after;
    EXPECT_EQ(records.recordsAfterEnd(), c.records) << c.after;
  }
}

TEST(ReadGedcomRecordsTest, BadFilesNameTheLine) {
  struct Case {
    std::string file;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"", 0, "empty"},
      {"\n\n", 0, "empty"},
      {"0 @I1@ INDI\n0 TRLR\n", 1, "0 HEAD"},
      {"1 HEAD\n", 1, "0 HEAD"},
      {"0 HEAD\n1 SOUR x\n3 VERS 1\n0 TRLR\n", 3, "level 3 follows level 1"},
      {"0 HEAD\n2 SOUR x\n0 TRLR\n", 2, "level 2 follows level 0"},
      {"0 HEAD\n0 CONC x\n0 TRLR\n", 2, "nothing to continue"},
      {"0 HEAD\n0 @I1@ INDI\n1 NAME John\n", 3, "TRLR"},  // cut short
      {"0 HEAD\n0 @I1@ INDI\n1 NAME \n\n", 3, "TRLR"},
  };
  for (const Case& c : cases) {
    try {
      readGedcomRecords(c.file);
      ADD_FAILURE() << c.file << ": no error";
    } catch (const GedcomError& e) {
      EXPECT_EQ(e.line(), c.line) << c.file << e.what();
      // Only a fragment of the message is compared, so the wording around it may change freely.
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}


// An input without end, as /dev/zero or a pipe from a runaway program:
// `fill` bytes for as long as it is read, up to a safety limit, counting
// what was served.
class EndlessInput : public std::streambuf {
 public:
  explicit EndlessInput(char fill) { block_.assign(1 << 16, fill); }
  size_t served = 0;

 protected:
  int_type underflow() override {
    if (served >= kLimit) return traits_type::eof();
    served += block_.size();
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  static constexpr size_t kLimit = 64u << 20;
  std::string block_;
};

TEST(ReadGedcomInputTest, StopsAtAFirstBlockThatCannotBeGedcom) {
  for (const char fill : {'\0', 'x', '\x1a'}) {
    EndlessInput endless(fill);
    std::istream in(&endless);
    std::string data;
    readGedcomInput(in, data);
    SCOPED_TRACE(static_cast<int>(fill));
    EXPECT_LE(endless.served, 4u * kGedcomReadBlock);
    EXPECT_FALSE(data.empty());
  }
}

TEST(ReadGedcomInputTest, WhatMayBeginAFile) {
  const std::pair<std::string, bool> cases[] = {
      {"0 HEAD\n", true},
      {"\n\n  \t\r\n0 HEAD", true},
      {"\xEF\xBB\xBF" "0 HEAD", true},
      {std::string("\xFF\xFE" "0\0 \0H\0", 8), true},   // UTF-16, little endian
      {std::string("\xFE\xFF\0" "0\0 \0H", 8), true},   // UTF-16, big endian
      {std::string("0\0 \0H\0", 6), true},               // UTF-16 without its mark
      {"   ", true},                                   // blanks alone: more may come
      {"1 HEAD", false},
      {"x", false},
      {"\x1a" "0 HEAD", false},
      {std::string(kGedcomReadBlock, '\0'), false},     // a whole block of zero bytes
  };
  for (const auto& [head, may] : cases) {
    SCOPED_TRACE(testing::PrintToString(head.substr(0, 16)));
    EXPECT_EQ(mayBeginGedcom(head), may);
  }
  // A whole file is read whatever its size.
  std::string file = "0 HEAD\n" + std::string(3 * kGedcomReadBlock, ' ') + "\n0 TRLR\n";
  std::istringstream in(file);
  std::string data;
  readGedcomInput(in, data);
  EXPECT_EQ(data, file);
}

}  // namespace
}  // namespace korvel::gedcom
