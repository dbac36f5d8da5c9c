// The test database builder must lay out the files exactly as PAF does,
// since every reader test trusts it.
#include "support/paf_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "paf/records.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

std::string record(const std::string& file, int number, int length) {
  return file.substr(static_cast<size_t>(number - 1) * length, length);
}

TEST(PafBuilderTest, Layout) {
  PafBuilder db;
  const int john =
      db.person("Smith", "John", "", 'M').born(date(1890, 1, 12), {"Dover", "", "Kent"}).rin();
  const int mary = db.person("Jones", "Mary", "", 'F').rin();
  const int ann = db.person("Smith", "Ann", "", 'F').rin();
  const int m = db.marriage(john, mary).on(date(1912)).at({"Dover"}).mrin();
  db.parents(ann, m);
  const PafDatabase files = db.build();

  ASSERT_EQ(files.individuals.size(), 4u * kIndividualRecordLength);
  EXPECT_EQ(record(files.individuals, 1, kIndividualRecordLength),
            "  3" + std::string(kIndividualRecordLength - 3, ' '));
  const std::string johnRecord = record(files.individuals, john + 1, kIndividualRecordLength);
  const IndividualRecord j(reinterpret_cast<const uint8_t*>(johnRecord.data()));
  EXPECT_EQ(j.sex(), 'M');
  EXPECT_EQ(j.ownMarriage(), m);
  EXPECT_EQ(j.parentsMarriage(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(j.birthDate()), 4), "\x76\x20\xB2\x00"s);
  EXPECT_EQ(j.birthPlace(2), 0);

  // Pieces in order of first use, from record 3 (link 2), each stored once.
  ASSERT_EQ(files.names.size(), 9u * kNamePieceRecordLength);
  EXPECT_EQ(record(files.names, 1, kNamePieceRecordLength), "  9" + std::string(18, ' '));
  EXPECT_EQ(record(files.names, 2, kNamePieceRecordLength).substr(2, 17),
            "NAME" + std::string(13, ' '));
  const char* order[] = {"Smith", "John", "Dover", "Kent", "Jones", "Mary", "Ann"};
  for (int i = 0; i < 7; ++i) {
    const std::string text = std::string(order[i]) + std::string(17 - strlen(order[i]), ' ');
    EXPECT_EQ(record(files.names, 3 + i, kNamePieceRecordLength).substr(2, 17), text) << order[i];
    EXPECT_EQ(db.linkOf(order[i]), 2 + i) << order[i];
  }
  EXPECT_EQ(j.surnamePiece(), db.linkOf("Smith"));
  EXPECT_EQ(j.birthPlace(3), db.linkOf("Kent"));

  // The tree: each text below the root's left or right by comparison with
  // "NAME", then with each text on the way down.
  auto links = [&](int link) {
    const std::string r = record(files.names, link + 1, kNamePieceRecordLength);
    const NamePieceRecord n(reinterpret_cast<const uint8_t*>(r.data()));
    return std::pair<int, int>(n.leftLink(), n.rightLink());
  };
  const int smith = db.linkOf("Smith"), johnLink = db.linkOf("John"), dover = db.linkOf("Dover"),
            kent = db.linkOf("Kent"), jones = db.linkOf("Jones"), maryLink = db.linkOf("Mary"),
            annLink = db.linkOf("Ann");
  EXPECT_EQ(links(1), std::pair(johnLink, smith));  // JOHN < NAME < SMITH
  EXPECT_EQ(links(johnLink), std::pair(dover, kent));
  EXPECT_EQ(links(dover), std::pair(annLink, 0));
  EXPECT_EQ(links(kent), std::pair(jones, maryLink));
  EXPECT_EQ(links(smith), std::pair(0, 0));

  ASSERT_EQ(files.marriages.size(), 2u * kMarriageRecordLength);
  const std::string mr = record(files.marriages, m + 1, kMarriageRecordLength);
  const MarriageRecord marriage(reinterpret_cast<const uint8_t*>(mr.data()));
  EXPECT_EQ(marriage.husbandRin(), john);
  EXPECT_EQ(marriage.wifeRin(), mary);
  EXPECT_EQ(marriage.marriagePlace(1), dover);
}

// Pieces are linked in as a walk down the tree would link them, equal
// comparison forms included.  Setting the root's links to what they are
// makes the builder walk; both ways must give the same file.
TEST(PafBuilderTest, TreeAsAWalkBuildsIt) {
  PafBuilder quick;
  PafBuilder walked;
  walked.setLinks(1, 0, 0);
  std::mt19937 random(7);
  const std::string letters = "aAnNmMeE z\x84";
  for (int i = 0; i < 3000; ++i) {
    std::string text(1 + random() % 5, ' ');
    for (char& c : text) c = letters[random() % letters.size()];
    EXPECT_EQ(quick.piece(text), walked.piece(text));
  }
  EXPECT_EQ(quick.bytes(PafFile::kNames), walked.bytes(PafFile::kNames));
}

TEST(PafBuilderTest, RawEditsApplyInOrder) {
  PafBuilder db;
  db.person("Smith");
  db.setByte(PafFile::kIndividuals, 2, IndividualRecord::kSex, 'Q')
      .setInt16(PafFile::kIndividuals, 2, IndividualRecord::kOwnMarriage, 65535)
      .append(PafFile::kIndividuals, "xyz")
      .setBytes(PafFile::kNames, 1, 1, "abc")
      .truncate(PafFile::kMarriages, 5)
      .setByte(PafFile::kMarriages, 1, 9, 7);
  const PafDatabase files = db.build();
  ASSERT_EQ(files.individuals.size(), 2u * kIndividualRecordLength + 3);
  EXPECT_EQ(files.individuals[kIndividualRecordLength + IndividualRecord::kSex], 'Q');
  EXPECT_EQ(files.individuals.substr(kIndividualRecordLength + IndividualRecord::kOwnMarriage, 2),
            "\xFF\xFF");
  EXPECT_EQ(files.individuals.substr(2 * kIndividualRecordLength), "xyz");
  EXPECT_EQ(files.names.substr(0, 5), " abc ");
  EXPECT_EQ(files.marriages, "  0  \0\0\0\0\x07"s);
}

TEST(PafBuilderTest, RefusesTextsThatDoNotFit) {
  PafBuilder db;
  EXPECT_NO_THROW(db.piece(std::string(17, 'a')));
  EXPECT_THROW(db.piece(std::string(18, 'a')), std::length_error);
}

}  // namespace
}  // namespace korvel::test
