// GEDCOM dates as PAF 2 dates, read back with the charts' own formatter.
#include "gedcom/gedcom_dates.h"

#include <gtest/gtest.h>

#include <string>

#include "paf/dates.h"

namespace korvel::gedcom {
namespace {

TEST(ConvertGedcomDateTest, HeldForms) {
  struct Case {
    const char* gedcom;
    const char* shown;  // formatPafDate of the stored bytes
  };
  const Case cases[] = {
      {"12 JAN 1890", " 12 Jan 1890"},
      {"JUN 1894", " Jun 1894"},
      {"1750", " 1750"},
      {"ABT 12 JAN 1890", " Abt  12 Jan 1890"},
      {"EST 1850", " Abt  1850"},
      {"CAL 1850", " Abt  1850"},
      {"Abt. 1850", " Abt  1850"},  // as some programs write it
      {"BEF 1890", " Bef  1890"},
      {"AFT 31 DEC 1901", " Aft  31 Dec 1901"},
      {"MAR 1750/51", " Mar 1750/1751"},
      {"2 FEB 1699/00", " 2 Feb 1699/1700"},
      {"1740/1741", " 1740/1741"},
      {"1850/1", " 1850/1851"},  // the last digit of the next year
      {"1699/700", " 1699/1700"},
      // The export's own phrase for a stored dual year further on than the
      // next year, read back as stored.
      {"(Abt 1056/1060)", " Abt  1056/1060"},
      {"(Bef 12 Mar 1647/1716)", " Bef  12 Mar 1647/1716"},
      {"(Jun 1700/1955)", " Jun 1700/1955"},
      {"(1750/1751)", " 1750/1751"},
      {"INT 1850 (from his age)", " 1850"},
      {"@#DGREGORIAN@ 5 JUN 1991", " 5 Jun 1991"},
      {"@#DJULIAN@ 24 APR 1827", " 24 Apr 1827"},
      {"  12  jan  1890 ", " 12 Jan 1890"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const ConvertedDate date = convertGedcomDate(c.gedcom);
    EXPECT_EQ(formatPafDate(date.bytes.data()), c.shown) << c.gedcom;
    const bool julian = std::string(c.gedcom).find("JULIAN") != std::string::npos;
    EXPECT_EQ(date.loss, julian ? DateLoss::kJulian : DateLoss::kNone) << c.gedcom;
  }
}

TEST(ConvertGedcomDateTest, StoredBytes) {
  // The layout the charts decode: 76 20 B2 00 is 12 Jan 1890; every year up
  // to 4095 is stored.
  EXPECT_EQ(convertGedcomDate("12 JAN 1890").bytes, (PafDateBytes{0x76, 0x20, 0xB2, 0x00}));
  EXPECT_EQ(convertGedcomDate("AFT 31 DEC 1901").bytes, (PafDateBytes{0x76, 0xD6, 0x7F, 0x00}));
  EXPECT_EQ(convertGedcomDate("MAR 1750/51").bytes, (PafDateBytes{0x6D, 0x61, 0x82, 0x01}));
  EXPECT_EQ(convertGedcomDate("29 AUG 1987").bytes, packPafDate(1987, 8, 29, kQualifierNone, 0));
  EXPECT_EQ(convertGedcomDate("2026").bytes, packPafDate(2026, 0, 0, kQualifierNone, 0));
  EXPECT_EQ(convertGedcomDate("BEF 4095").bytes, packPafDate(4095, 0, 0, kQualifierBefore, 0));
}

TEST(ConvertGedcomDateTest, OnlyTheNextYearIsADualYear) {
  // Any other second year keeps the first year alone, and says so.
  struct Case {
    const char* gedcom;
    const char* shown;
  };
  const Case cases[] = {
      {"1647/16", " 1647"},
      {"ABT 1056/1060", " Abt  1056"},
      {"3 MAR 1850/1849", " 3 Mar 1850"},
      {"1700/1999", " 1700"},
      {"1850/2", " 1850"},
      {"@#DJULIAN@ 1 JAN 1700/05", " 1 Jan 1700"},
  };
  for (const Case& c : cases) {
    const ConvertedDate date = convertGedcomDate(c.gedcom);
    EXPECT_EQ(formatPafDate(date.bytes.data()), c.shown) << c.gedcom;
    EXPECT_EQ(date.loss, DateLoss::kNotDualYear) << c.gedcom;
  }
  // The stored bytes of the export's phrase: a day without a month too.
  EXPECT_EQ(convertGedcomDate("(Aft 5 1750/1755)").bytes,
            packPafDate(1750, 0, 5, kQualifierAfter, 5));
}

TEST(ConvertGedcomDateTest, FormsNotHeld) {
  struct Case {
    const char* gedcom;
    DateLoss loss;
  };
  const Case cases[] = {
      {"BET 1746 AND 1755", DateLoss::kRange},
      {"FROM 1800 TO 1805", DateLoss::kRange},
      {"FROM 1800", DateLoss::kRange},
      {"TO 1805", DateLoss::kRange},
      {"(about the time of the war)", DateLoss::kText},
      {"(Abt 1750)", DateLoss::kText},  // a phrase that is no stored dual year
      {"(1750/1749)", DateLoss::kText},
      {"(1700/1999)", DateLoss::kText},  // further on than a stored offset reaches
      {"(Christmas 1750/1755)", DateLoss::kText},
      {"Christmas 1850", DateLoss::kText},
      {"12 1850", DateLoss::kText},  // a day with no month
      {"32 JAN 1850", DateLoss::kText},
      {"1850-06-21", DateLoss::kText},
      {"JAN", DateLoss::kText},
      {"ABT", DateLoss::kText},
      {"1 2 JAN 1850", DateLoss::kText},
      {"1850/", DateLoss::kText},
      {"1850/x", DateLoss::kText},
      {"1850/18510", DateLoss::kText},
      {"4096", DateLoss::kYearRange},
      {"12345", DateLoss::kYearRange},
      {"0", DateLoss::kYearRange},
      {"44 B.C.", DateLoss::kYearRange},
      {"@#DHEBREW@ 1 TSH 5600", DateLoss::kCalendar},
      {"@#DFRENCH R@ 1 VEND 8", DateLoss::kCalendar},
      {"@#DJULIAN", DateLoss::kText},
  };
  for (const Case& c : cases) {
    const ConvertedDate date = convertGedcomDate(c.gedcom);
    EXPECT_EQ(date.loss, c.loss) << c.gedcom;
    EXPECT_EQ(date.bytes, PafDateBytes{}) << c.gedcom << ": nothing is kept";
  }
}

}  // namespace
}  // namespace korvel::gedcom
