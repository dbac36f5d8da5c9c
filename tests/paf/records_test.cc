// Record layouts: 16-bit fields, the record that a stored number designates,
// and highestRin from the individuals header.
#include "paf/records.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/harness.h"
#include "support/paf_builder.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

// Both decoders read the same two bytes, so the rows with the top bit set matter most: 00 80 gives
// -32768 signed and 32768 unsigned, FF FF gives -1 and 65535. The row 34 12 would show swapped
// bytes.
TEST(DecodeInt16Test, LowByteFirstTwosComplement) {
  struct Case {
    uint8_t low, high;
    int16_t value;
    uint16_t unsignedValue;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, 0},         {0x01, 0x00, 1, 1},          {0x34, 0x12, 0x1234, 0x1234},
      {0xFF, 0x7F, 32767, 32767}, {0x00, 0x80, -32768, 32768}, {0xFF, 0xFF, -1, 65535},
      {0x00, 0x01, 256, 256},
  };
  for (const Case& c : cases) {
    const uint8_t bytes[] = {c.low, c.high};
    EXPECT_EQ(decodeInt16(bytes), c.value) << int(c.low) << " " << int(c.high);
    EXPECT_EQ(decodeUint16(bytes), c.unsignedValue) << int(c.low) << " " << int(c.high);
  }
}

// Each field is read from its own bytes: a record with a distinct value in
// every field gives each value back.
TEST(IndividualRecordTest, FieldsAtTheirOffsets) {
  uint8_t bytes[kIndividualRecordLength];
  // Byte i holds i + 1, so an expected value tells its own offset: 11 for the sex means offset 10,
  // and 0x1110 for birthPlace(1) means 0x10 at offset 15 and 0x11 at offset 16.
  for (int i = 0; i < kIndividualRecordLength; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  const IndividualRecord r(bytes);
  EXPECT_EQ(r.surnamePiece(), 0x0201);
  EXPECT_EQ(r.givenPiece1(), 0x0403);
  EXPECT_EQ(r.givenPiece2(), 0x0605);
  EXPECT_EQ(r.sex(), 11);
  EXPECT_EQ(r.birthDate()[0], 12);
  EXPECT_EQ(r.birthPlace(1), 0x1110);
  EXPECT_EQ(r.birthPlace(2), 0x1312);
  EXPECT_EQ(r.birthPlace(3), 0x1514);
  EXPECT_EQ(r.secondDate()[0], 24);
  EXPECT_EQ(r.deathDate()[0], 36);
  EXPECT_EQ(r.deathPlace(1), 0x2928);
  EXPECT_EQ(r.deathPlace(2), 0x2B2A);
  EXPECT_EQ(r.deathPlace(3), 0x2D2C);
  EXPECT_EQ(r.ownMarriage(), 0x4E4D);
  EXPECT_EQ(r.parentsMarriage(), 0x504F);
}

TEST(MarriageAndPieceRecordTest, FieldsAtTheirOffsets) {
  uint8_t bytes[kMarriageRecordLength];
  for (int i = 0; i < kMarriageRecordLength; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  const MarriageRecord m(bytes);
  EXPECT_EQ(m.husbandRin(), 0x0201);
  EXPECT_EQ(m.wifeRin(), 0x0403);
  // RINs reach 65535: spouse links are unsigned.
  const uint8_t high[4] = {0x40, 0x9C, 0xFF, 0xFF};
  // 40 9C is 0x9C40, or 40000, which a signed read would turn into -25536. The array holds just
  // the two spouse fields, so no later field may be read through this record.
  EXPECT_EQ(MarriageRecord(high).husbandRin(), 40000);
  EXPECT_EQ(MarriageRecord(high).wifeRin(), 65535);
  EXPECT_EQ(m.marriageDate()[0], 7);
  EXPECT_EQ(m.marriagePlace(1), 0x0C0B);
  EXPECT_EQ(m.marriagePlace(2), 0x0E0D);
  EXPECT_EQ(m.marriagePlace(3), 0x100F);

  uint8_t piece[kNamePieceRecordLength];
  for (int i = 0; i < kNamePieceRecordLength; ++i) piece[i] = static_cast<uint8_t>('a' + i);
  const NamePieceRecord n(piece);
  // The shift binds tighter than the or, so this is 0x6261. The letters c to s, at offsets 2 to
  // 18, are the 17 text bytes between the two links.
  EXPECT_EQ(n.leftLink(), 'a' | 'b' << 8);
  EXPECT_EQ(n.pieceText(), "cdefghijklmnopqrs");
  EXPECT_EQ(n.rightLink(), 't' | 'u' << 8);
}

// Piece links, tree links and MRINs are 16-bit numbers read unsigned, so
// that databases of more than 32,767 pieces or marriages reach their later
// records: 0x8000 is 32768 and 0xFFFF is 65535, in every such field.
TEST(RecordFieldsTest, LinksAndMrinsAreUnsigned) {
  for (const auto& [low, high, value] :
       {std::tuple<uint8_t, uint8_t, int>{0x00, 0x80, 32768}, {0x40, 0x9C, 40000},
        {0xFF, 0xFF, 65535}}) {
    SCOPED_TRACE(value);
    uint8_t individual[kIndividualRecordLength];
    for (int i = 0; i < kIndividualRecordLength; i += 2) {
      individual[i] = low;
      individual[i + 1] = high;
    }
    const IndividualRecord r(individual);
    const int fields[] = {r.surnamePiece(), r.givenPiece1(), r.givenPiece2(), r.ownMarriage(),
                          r.parentsMarriage()};
    for (const int field : fields) EXPECT_EQ(field, value);
    // The place links begin at odd offsets.
    uint8_t shifted[kIndividualRecordLength + 1];
    for (int i = 0; i <= kIndividualRecordLength; i += 2) {
      shifted[i] = high;
      if (i + 1 <= kIndividualRecordLength) shifted[i + 1] = low;
    }
    const IndividualRecord odd(shifted);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(odd.birthPlace(i), value);
      EXPECT_EQ(odd.deathPlace(i), value);
    }
    uint8_t marriage[kMarriageRecordLength];
    for (int i = 0; i < kMarriageRecordLength; i += 2) {
      marriage[i] = low;
      marriage[i + 1] = high;
    }
    EXPECT_EQ(MarriageRecord(marriage).marriagePlace(1), value);
    EXPECT_EQ(MarriageRecord(marriage).marriagePlace(3), value);
    uint8_t piece[kNamePieceRecordLength + 1];
    piece[0] = low;
    piece[1] = high;
    piece[19] = low;
    piece[20] = high;
    EXPECT_EQ(NamePieceRecord(piece).leftLink(), value);
    EXPECT_EQ(NamePieceRecord(piece).rightLink(), value);
  }
}

TEST(HighestRinOfTest, Table) {
  // Each text starts at byte 0 of the header; the rest is blanks.
  const std::pair<std::string, double> cases[] = {
      {"  12", 12},
      {" 12", 12},
      {std::string(10, ' ') + "7", 7},  // the last byte of the number
      {std::string(11, ' ') + "7", 0},
      {" 1234567890", 1234567890},
      {" 12345678901", 1234567890},  // byte 11 is not part of the number
      {"9 ", 0},                     // nor is byte 0
      {"95", 5},
      {"", 0},
      {" abc", 0},
      {" 250x", 250},
  };
  for (const auto& [text, value] : cases) {
    std::string header(kIndividualRecordLength, ' ');
    // Replaces as many blanks as the text is long, so the header keeps its record length. The
    // number is taken from bytes 1 to 10, which is why "95" gives 5.
    header.replace(0, text.size(), text);
    EXPECT_EQ(highestRinOf(reinterpret_cast<const uint8_t*>(header.data())), value)
        << "\"" << text << "\"";
  }
}

// Reads through the channels: a stored number n designates record n + 1.
class RecordFileTest : public ::testing::Test {
 protected:
  // Tests fill db before calling this, since the files are written from it here and opened at
  // once.
  void open() {
    db.write(dir.path());
    openPafFiles(h.files, dir.path());
  }
  // Declared before h and so destroyed after it, because h has files open in this directory.
  TempDir dir;
  Harness h;
  PafBuilder db;
};

TEST_F(RecordFileTest, StoredNumberPlusOne) {
  db.person("Smith", "John", "", 'M');
  db.person("Jones", "Mary", "", 'F');
  db.person("Brown", "", "", 'X');
  db.marriage(1, 2);
  db.marriage(3, 0);
  open();

  EXPECT_EQ(highestRinOf(readIndividual(h.program, 0).bytes()), 3);  // RIN 0: the header
  EXPECT_EQ(readIndividual(h.program, 1).sex(), 'M');
  EXPECT_EQ(readIndividual(h.program, 2).sex(), 'F');
  EXPECT_EQ(readIndividual(h.program, 3).sex(), 'X');

  EXPECT_EQ(readMarriage(h.program, 1).husbandRin(), 1);
  EXPECT_EQ(readMarriage(h.program, 1).wifeRin(), 2);
  EXPECT_EQ(readMarriage(h.program, 2).husbandRin(), 3);
  EXPECT_EQ(readMarriage(h.program, 2).wifeRin(), 0);

  const int smith = readIndividual(h.program, 1).surnamePiece();
  // The text comes back with its padding: 5 letters and 12 blanks make up the 17 bytes.
  EXPECT_EQ(readPiece(h.program, smith).pieceText(), "Smith" + std::string(12, ' '));
}

TEST_F(RecordFileTest, RecordsBeyondTheEndReadAsZeros) {
  db.person("Smith");
  db.append(PafFile::kMarriages, "\x05\x00\x07"s);  // a partial record
  open();
  // RIN 500 designates record 501, while the file ends with record 2.
  const IndividualRecord far = readIndividual(h.program, 500);
  EXPECT_EQ(far.surnamePiece(), 0);
  EXPECT_EQ(far.parentsMarriage(), 0);
  // MRIN 1 is the record after the header, of which only three bytes exist. The wife's high byte
  // is missing and reads as 0, which leaves 7.
  const MarriageRecord partial = readMarriage(h.program, 1);
  EXPECT_EQ(partial.husbandRin(), 5);
  EXPECT_EQ(partial.wifeRin(), 7);
  EXPECT_EQ(partial.marriagePlace(3), 0);
  EXPECT_EQ(h.screenText(), "");
}

TEST_F(RecordFileTest, UpperCaseFileNamesAreFound) {
  db.person("Smith", "", "", 'F');
  db.write(dir.path(), NameCase::kUpper);
  EXPECT_TRUE(dir.exists("INDIV2.DAT"));
  // With no lower-case name present, the read below can only succeed through the upper-case one.
  EXPECT_FALSE(dir.exists("indiv2.dat"));
  openPafFiles(h.files, dir.path());
  EXPECT_EQ(readIndividual(h.program, 1).sex(), 'F');
}

}  // namespace
}  // namespace korvel::test
