#include "charts/ahnentafel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/report.h"
#include "console/console.h"
#include "run/steps.h"
#include "index/ancestor_index.h"
#include "paf/person.h"
#include "paf/records.h"

namespace korvel {
namespace {

constexpr std::string_view kChartHeading = "                            AHNENTAFEL CHART";
constexpr int kBannerLead = 29;
constexpr int kBannerTail = 32;
constexpr size_t kGenerationField = 5;
constexpr std::string_view kEndBanner =
    "+++++++++++++++++++++++++++++++++++ THE END +++++++++++++++++++++++++++++++++++";
constexpr std::string_view kDeathLead = "                     d:";
constexpr std::string_view kSpouseLead = "    Spouse: ";
constexpr std::string_view kPageLead = "                                   Page ";

// A printed page is full once more lines than this stand on it.
constexpr int kPageLines = 56;

// Numbers from this on do not come from a sound index (the build never
// reaches them, and a double no longer counts every whole number there).
// Entries with such numbers, or with no number at all (NaN), are passed
// over, which keeps the generation number at 53 or below.
constexpr double kFirstUnsoundNumber = 9007199254740992.0;  // 2^53

// The largest record number the file layer can address.
constexpr int64_t kMaxEntries = static_cast<int64_t>(Files::kMaxRecordNumber);

// How many people's texts a chart keeps (a power of two).  A pedigree with
// collapse names the same few hundred people up to millions of times; a
// chart of tens of thousands of distinct people gains nothing from a larger
// store, which would only cost memory.
constexpr int kShownSlotBits = 11;
constexpr size_t kShownSlots = size_t{1} << kShownSlotBits;

// Room before a person's entry text for the number that leads the line: a
// blank and up to 19 digits (2^53 - 1 in full, or a number with a fraction
// or an exponent).
constexpr size_t kNumberRoom = 24;

// One person as the chart shows them: the entry line after the Ahnentafel
// number, with room before it where each entry puts its number, so that the
// line is written from here without being copied; and the death line (empty
// when there is none).  Kept under the bits of the RIN as the index stores
// it, so that a RIN with a fraction (which shows as such) is never taken
// for the whole one.
struct ShownPerson {
  bool filled = false;
  uint32_t rinBits = 0;
  uint8_t sex = 0;
  uint16_t ownMarriage = 0;
  std::string entry;  // kNumberRoom bytes of room, then the text
  std::string deathLine;
};

// The state of one chart.
struct Chart {
  explicit Chart(Program& program) : p(program), shown(kShownSlots) {}
  Program& p;
  PersonFields fields;
  int generation = 1;
  // The first Ahnentafel number of the next generation: 2 ^ generation.
  double nextGeneration = 2;
  int pageLineCount = 0;
  int pageNumber = 2;
  // Reused line buffers, so the loop allocates nothing once they have grown
  // (an ancestor's entry holds only the number that leads the line).
  std::string entry;
  std::string deathLine;
  // The people shown so far, one per slot (a later person whose RIN falls
  // in the same slot takes it over).  The database does not change during
  // a chart, so a person's texts are formed once from the records and
  // shown again from here.
  std::vector<ShownPerson> shown;
};

std::string generationText(int generation) { return numberText(generation); }

// 29 plus signs, " Generation ", the generation text padded to 5 characters
// and 32 plus signs: 78 characters.
std::string generationBanner(int generation) {
  std::string banner(kBannerLead, '+');
  banner += " Generation ";
  const std::string text = generationText(generation);
  banner += text;
  if (text.size() < kGenerationField) banner.append(kGenerationField - text.size(), ' ');
  banner.append(kBannerTail, '+');
  return banner;
}

// The file's first banner has the generation text without padding: 75
// characters.
std::string firstFileBanner(int generation) {
  std::string banner(kBannerLead, '+');
  banner += " Generation ";
  banner += generationText(generation);
  banner.append(kBannerTail, '+');
  return banner;
}

// The death line of the person in chart.fields, in `line`, or empty when
// there is nothing to show.
void buildDeathLine(const Chart& chart, std::string& line) {
  const PersonFields& f = chart.fields;
  line.clear();
  if (f.deathDateText.empty() && f.deathPlaceText.empty()) return;
  line += kDeathLead;
  line += f.deathDateText;
  line += ' ';
  line += f.deathPlaceText;
}

// One person's line and death line (none when empty) to every destination,
// in the order the chart prints them.
void writePersonLines(Chart& chart, std::string_view entry, std::string_view deathLine) {
  Program& p = chart.p;
  Console& c = p.console;
  const bool hasDeath = !deathLine.empty();
  c.writeLine(entry);
  writeFileLine(p, entry);
  if (hasDeath) writeFileLine(p, deathLine);
  if (hasDeath) c.writeLine(deathLine);
  if (p.destination.printerOn) {
    writePrinterLine(p, entry);
    ++chart.pageLineCount;
    if (hasDeath) {
      writePrinterLine(p, deathLine);
      ++chart.pageLineCount;
    }
  }
}

void pageCheck(Chart& chart) {
  Program& p = chart.p;
  if (!p.destination.printerOn || chart.pageLineCount <= kPageLines) return;
  p.step(step::kAhnenPageCheck);
  writePrinterFormFeed(p);
  writePrinterLine(p, "");
  std::string header(kPageLead);
  header += ' ';
  header += numberDigits(chart.pageNumber);
  header += ' ';
  writePrinterLine(p, header);
  writePrinterLine(p, "");
  chart.pageLineCount = 3;
  ++chart.pageNumber;
}

void generationChange(Chart& chart) {
  Program& p = chart.p;
  Console& c = p.console;
  p.step(step::kAhnenGeneration);
  ++chart.generation;
  chart.nextGeneration = std::ldexp(1.0, chart.generation);
  const std::string banner = generationBanner(chart.generation);
  c.writeLine();
  c.writeLine(banner);
  if (p.destination.printerOn) {
    writePrinterLine(p, "");
    writePrinterLine(p, banner);
    // Two lines printed, one counted.
    ++chart.pageLineCount;
  }
  writeFileLine(p, "");
  writeFileLine(p, banner);
}

// The spouse of the base person, from the base person's own marriage: the
// partner who is not the base person (a sex byte may be wrong); only a
// marriage that names the base person as neither partner is read by the sex
// byte.  Returns whether a spouse line was written.
bool writeSpouse(Chart& chart, float rin, uint8_t sex, uint16_t ownMarriage) {
  Program& p = chart.p;
  p.step(step::kAhnenSpouse);
  p.files.close(kMarriagesChannel);
  p.files.openRandom(kMarriagesChannel, p.marriagesName, kMarriageRecordLength, Access::ReadOnly);
  const MarriageRecord marriage = readMarriage(p, ownMarriage);
  const int spouseRin = partnerIn(marriage, rin).value_or(sex == 'M' ? marriage.wifeRin()
                                                                     : marriage.husbandRin());
  if (spouseRin == 0) return false;
  readPersonFields(p, chart.fields, spouseRin);
  const PersonFields& f = chart.fields;
  chart.entry.clear();
  chart.entry += kSpouseLead;
  chart.entry += f.surnameText;
  chart.entry += f.givenText1;
  chart.entry += " (";
  appendNumberDigits(chart.entry, spouseRin);
  chart.entry += ")  b:";
  chart.entry += f.birthDateText;
  chart.entry += ' ';
  chart.entry += f.birthPlaceText;
  buildDeathLine(chart, chart.deathLine);
  p.step(step::kAhnenSpousePrint);
  writePersonLines(chart, chart.entry, chart.deathLine);
  return true;
}

// The texts of individual `rin`: from the chart's store when they are there,
// else read and formed, and kept unless a read failed (a failure that lets
// the chart go on leaves zeros in place of the record, which must not be
// shown again as if they were the person).
ShownPerson& shownPerson(Chart& chart, float rin) {
  Program& p = chart.p;
  uint32_t bits;
  std::memcpy(&bits, &rin, sizeof bits);
  // Whole RINs, the usual case, take consecutive slots; others spread by
  // their bits.
  const size_t slot = rin >= 0 && rin < 16777216.0f && rin == std::floor(rin)
                          ? static_cast<size_t>(rin) & (kShownSlots - 1)
                          : (bits * uint32_t{2654435761u}) >> (32 - kShownSlotBits);
  ShownPerson& person = chart.shown[slot];
  if (person.filled && person.rinBits == bits) return person;

  person.filled = false;
  const uint64_t faultsBefore = p.files.faultCount();
  const IndividualRecord record = readIndividual(p, rin);
  // The record view lives in the channel's buffer; take what is needed
  // before anything else is read on that channel.
  person.sex = record.sex();
  person.ownMarriage = record.ownMarriage();
  fillPersonFields(p, chart.fields, record);
  const PersonFields& f = chart.fields;
  std::string& tail = person.entry;
  tail.assign(kNumberRoom, ' ');
  tail += "  ";
  tail += f.surnameText;
  tail += f.givenText1;
  tail += f.givenText2;
  tail += " (";
  appendNumberDigits(tail, rin);
  tail += ") b:";
  tail += f.birthDateText;
  tail += ' ';
  tail += f.birthPlaceText;
  buildDeathLine(chart, person.deathLine);
  person.rinBits = bits;
  person.filled = p.files.faultCount() == faultsBefore;
  return person;
}

void writeAncestor(Chart& chart, double number, float rin) {
  Program& p = chart.p;
  p.step(step::kAhnenEntry);
  ShownPerson& person = shownPerson(chart, rin);
  // The number goes into the room before the text, a blank before it.
  char* const room = person.entry.data();
  std::string_view line;
  if (char* digits = putWholeDigitsBefore(room + kNumberRoom, number)) {
    *--digits = ' ';
    line = std::string_view(person.entry).substr(static_cast<size_t>(digits - room));
  } else {
    std::string& lead = chart.entry;
    lead.clear();
    lead += ' ';
    appendNumberDigits(lead, number);
    if (lead.size() <= kNumberRoom) {
      const size_t from = kNumberRoom - lead.size();
      std::memcpy(room + from, lead.data(), lead.size());
      line = std::string_view(person.entry).substr(from);
    } else {
      lead.append(person.entry, kNumberRoom);
      line = lead;
    }
  }
  p.step(step::kAhnenEntryPrint);
  writePersonLines(chart, line, person.deathLine);
  // A base person whose marriage names no spouse is finished without a
  // page check.
  if (number == 1 && person.ownMarriage > 0 &&
      !writeSpouse(chart, rin, person.sex, person.ownMarriage)) {
    return;
  }
  pageCheck(chart);
}

void writeHeading(Chart& chart) {
  Program& p = chart.p;
  Console& c = p.console;
  if (p.destination.printerOn) {
    p.step(step::kAhnenHeadingPrinter);
    sendPrinterSetup(p);
    writePrinterLine(p, "");
    writePrinterLine(p, "");
    writePrinterLine(p, "");
    writePrinterLine(p, kChartHeading);
    writePrinterLine(p, "");
    writePrinterLine(p, generationBanner(chart.generation));
    chart.pageLineCount = 6;
  }
  if (p.destination.diskOn) {
    p.step(step::kAhnenHeadingDisk);
    writeFileLine(p, kChartHeading);
    writeFileLine(p, "");
    writeFileLine(p, firstFileBanner(chart.generation));
  }
  p.step(step::kAhnenHeadingScreen);
  c.writeLine(kChartHeading);
  c.writeLine();
  c.writeLine(generationBanner(chart.generation));
}

void writeEnd(Program& p) {
  p.step(step::kAhnenEnd);
  p.console.writeLine();
  p.console.writeLine(kEndBanner);
  writeFileLine(p, "");
  writeFileLine(p, kEndBanner);
  writePrinterLine(p, "");
  writePrinterLine(p, kEndBanner);
}

}  // namespace

void runAhnentafelChart(Program& p) {
  chooseAhnentafelDestination(p);
  writeAhnentafelChart(p);
}

namespace {

// The index file on channel 4, entry by entry; whole records only (a
// partial record at the end is not read).
class IndexFileEntries : public AhnentafelEntries {
 public:
  explicit IndexFileEntries(Program& p) : p_(p) {
    entries_ = p.files.length(kIndexChannel) / kIndexEntryLength;
    if (entries_ > kMaxEntries) entries_ = kMaxEntries;
  }
  bool next(IndexEntry& entry) override {
    if (read_ >= entries_) return false;
    ++read_;
    entry = readIndexEntry(p_, static_cast<double>(read_));
    return true;
  }

 private:
  Program& p_;
  int64_t entries_ = 0;
  int64_t read_ = 0;
};

}  // namespace

void writeAhnentafelChart(Program& p, AhnentafelEntries* entries) {
  p.step(step::kAhnenOpen);
  Files& files = p.files;
  files.close(kIndividualsChannel);
  files.openRandom(kIndividualsChannel, p.individualsName, kIndividualRecordLength,
                   Access::ReadOnly);
  files.close(kNamesChannel);
  files.openRandom(kNamesChannel, p.namesName, kNamePieceRecordLength, Access::ReadOnly);
  if (entries == nullptr) {
    files.close(kIndexChannel);
    files.openRandom(kIndexChannel, p.indexName, kIndexEntryLength, Access::ReadOnly);
  }

  if (p.destination.diskOn && p.reportLines == nullptr) {
    p.step(step::kAhnenReportFile);
    openReportFile(p, kAhnentafelReportName);
  }

  p.console.clear();
  Chart chart(p);
  writeHeading(chart);

  std::optional<IndexFileEntries> indexFile;
  if (entries == nullptr) entries = &indexFile.emplace(p);
  IndexEntry entry;
  for (;;) {
    p.step(step::kAhnenReadEntry);
    if (!entries->next(entry)) break;
    const double number = entry.ahnentafelNumber;
    if (!(number < kFirstUnsoundNumber)) continue;
    if (number >= chart.nextGeneration) generationChange(chart);
    if (number < chart.nextGeneration) writeAncestor(chart, number, entry.rin);
    p.console.screen().flushIfDue();
  }

  writeEnd(p);
  finishReport(p);
}

}  // namespace korvel
