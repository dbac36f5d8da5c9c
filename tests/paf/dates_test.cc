// Packed dates and their display text.
#include "paf/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/paf_builder.h"

namespace korvel::test {
namespace {

std::string hex(const DateBytes& b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
  return text;
}

std::string format(const DateBytes& b) { return formatPafDate(b.data()); }

TEST(FormatPafDateTest, Table) {
  struct Case {
    DateBytes bytes;
    std::string text;
  };
  const Case cases[] = {
      {rawDate(0x76, 0x20, 0xB2, 0x00), " 12 Jan 1890"},
      {rawDate(0x76, 0x20, 0xB1, 0x00), " Abt  12 Jan 1890"},
      {rawDate(0x76, 0xD6, 0x7F, 0x00), " Aft  31 Dec 1901"},
      {rawDate(0x6D, 0x61, 0x82, 0x01), " Mar 1750/1751"},
      {rawDate(0x76, 0x20, 0x00, 0x00), " Bef  1890"},
      {rawDate(0x7C, 0x73, 0x16, 0x00), " 5 Jun 1991"},
      // Years after 1991 are shown, up to the field's last.
      {rawDate(0x7C, 0x80, 0x86, 0x00), " 1 Jan 1992"},
      {date(1995, 4, 3), " 3 Apr 1995"},
      {date(2026, 0, 0, Qualifier::kAbout), " Abt  2026"},
      {rawDate(0xFF, 0xFF, 0xFF, 0xFF), " Aft  31 4095/4350"},
      {rawDate(0x00, 0x00, 0x00, 0x00), ""},
      {rawDate(0x00, 0x00, 0x86, 0x00), ""},  // year 0 with month and day
      // Year and qualifier alone, every qualifier.
      {date(1890, 0, 0, Qualifier::kNone), " 1890"},
      {date(1890, 0, 0, Qualifier::kAbout), " Abt  1890"},
      {date(1890, 0, 0, Qualifier::kAfter), " Aft  1890"},
      {date(1, 0, 0, Qualifier::kNone), " 1"},
      // Month without day, day without month (day shown, no month text).
      {date(1890, 2), " Feb 1890"},
      {date(1890, 0, 7), " 7 1890"},
      // Day not checked against the month.
      {date(1900, 2, 31), " 31 Feb 1900"},
      // Months 1 to 12 are all named; month bit 0 lives in byte 3.
      {date(1800, 1), " Jan 1800"},
      {date(1800, 3), " Mar 1800"},
      {date(1800, 4), " Apr 1800"},
      {date(1800, 5), " May 1800"},
      {date(1800, 7), " Jul 1800"},
      {date(1800, 8), " Aug 1800"},
      {date(1800, 9), " Sep 1800"},
      {date(1800, 10), " Oct 1800"},
      {date(1800, 11), " Nov 1800"},
      // Months beyond the table show no month text.
      {date(1800, 13, 2), " 2 1800"},
      {date(1800, 31, 2, Qualifier::kBefore), " Bef  2 1800"},
      // The dual year is written in full.
      {date(1991, 0, 0, Qualifier::kNone, 255), " 1991/2246"},
      {date(1699, 12, 25, Qualifier::kAbout, 1), " Abt  25 Dec 1699/1700"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.bytes), c.text) << hex(c.bytes);
  }
}

// Only year 0 means no date, whatever the other fields hold; every other
// year is shown as stored.
TEST(FormatPafDateTest, OnlyYearZeroIsNoDate) {
  for (int qualifier = 0; qualifier < 4; ++qualifier) {
    const auto q = static_cast<Qualifier>(qualifier);
    EXPECT_EQ(format(date(0, 1, 1, q, 1)), "") << qualifier;
    for (const int year : {1, 1991, 1992, 2000, 4095}) {
      const std::string text = format(date(year, 1, 1, q, 0));
      EXPECT_EQ(text.substr(text.size() - std::to_string(year).size() - 1),
                " " + std::to_string(year))
          << qualifier << " " << year;
    }
  }
}

// Every value of the month, day and qualifier bits: the text is always
// built from the table's pieces and ends in the year.
TEST(FormatPafDateTest, EveryFieldValue) {
  for (int month = 0; month < 32; ++month) {
    for (int day = 0; day < 32; ++day) {
      for (int qualifier = 0; qualifier < 4; ++qualifier) {
        const DateBytes b = date(1850, month, day, static_cast<Qualifier>(qualifier));
        const std::string text = format(b);
        ASSERT_FALSE(text.empty()) << hex(b);
        EXPECT_EQ(text.substr(text.size() - 5), " 1850") << hex(b);
        EXPECT_EQ(text[0], ' ') << hex(b);
      }
    }
  }
}

// The helper that tests write dates with must produce the stored layout.
TEST(DateHelperTest, EncodesTheStoredBytes) {
  EXPECT_EQ(hex(date(1890, 1, 12)), "76 20 B2 00");
  EXPECT_EQ(hex(date(1890, 1, 12, Qualifier::kAbout)), "76 20 B1 00");
  EXPECT_EQ(hex(date(1901, 12, 31, Qualifier::kAfter)), "76 D6 7F 00");
  EXPECT_EQ(hex(date(1750, 3, 0, Qualifier::kNone, 1)), "6D 61 82 01");
  EXPECT_EQ(hex(date(1890, 0, 0, Qualifier::kBefore)), "76 20 00 00");
  EXPECT_EQ(hex(date(1991, 6, 5)), "7C 73 16 00");
  EXPECT_EQ(hex(date(4095, 31, 31, Qualifier::kAfter, 255)), "FF FF FF FF");
}

}  // namespace
}  // namespace korvel::test
