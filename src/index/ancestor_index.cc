#include "index/ancestor_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "run/steps.h"
#include "paf/records.h"

namespace korvel {
namespace {

// Generations beyond this many doublings would leave the range in which a
// double counts every whole number exactly.
constexpr double kMaxGenerationBound = 52;

constexpr char kSpinner[4] = {'-', '\\', '|', '/'};

bool anyByteSet(const uint8_t* bytes, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (bytes[i] != 0) return true;
  }
  return false;
}

}  // namespace

bool holdsPerson(const IndividualRecord& record) {
  using R = IndividualRecord;
  const uint8_t* r = record.bytes();
  const uint8_t sex = r[R::kSex];
  return anyByteSet(r, R::kSurnamePiece, R::kGivenPiece2 + 2) || (sex != 0 && sex != ' ') ||
         anyByteSet(r, R::kBirthDate, R::kBirthPlace1 + 6) ||
         anyByteSet(r, R::kDeathDate, R::kDeathPlace1 + 6) ||
         anyByteSet(r, R::kOwnMarriage, R::kParentsMarriage + 2);
}

void encodeIndexEntry(const IndexEntry& entry, uint8_t* bytes) {
  uint64_t number;
  std::memcpy(&number, &entry.ahnentafelNumber, sizeof number);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * i));
  uint32_t rin;
  std::memcpy(&rin, &entry.rin, sizeof rin);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(rin >> (8 * i));
}

IndexEntry decodeIndexEntry(const uint8_t* bytes) {
  uint64_t number = 0;
  for (int i = 0; i < 8; ++i) number |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  uint32_t rin = 0;
  for (int i = 0; i < 4; ++i) rin |= static_cast<uint32_t>(bytes[8 + i]) << (8 * i);
  IndexEntry entry;
  std::memcpy(&entry.ahnentafelNumber, &number, sizeof number);
  std::memcpy(&entry.rin, &rin, sizeof rin);
  return entry;
}

IndexEntry readIndexEntry(Program& p, double n) {
  return decodeIndexEntry(p.files.readRecord(kIndexChannel, n));
}

namespace {

void writeIndexEntry(Program& p, double recordNumber, double number, float rin) {
  uint8_t bytes[kIndexEntryLength];
  encodeIndexEntry(IndexEntry{number, rin}, bytes);
  p.files.writeRecord(kIndexChannel, recordNumber, bytes);
}

// The last RIN a base person can have: highestRin from the header, but
// never past the last record that the file holds; the file's last record
// when the header gives no number of 1 or more (damaged).
double lastRinOf(Program& p) {
  const double highestRin = highestRinOf(p.files.readRecord(kIndividualsChannel, 1));
  const int64_t records = (p.files.length(kIndividualsChannel) + kIndividualRecordLength - 1) /
                          kIndividualRecordLength;
  const double inFile = static_cast<double>(records - 1);
  if (!(highestRin >= 1) || highestRin > inFile) return std::max(inFile, 0.0);
  return std::floor(highestRin);
}

// The base RIN question, asked until the answer names a person: Enter for
// RIN 1, else a whole number from 1 to highestRin whose record is in the
// file and holds a person.  Any other answer (0, a negative number, a
// fraction, a text, which reads as 0) gets the range line that the lookup
// screen shows, a RIN whose record is past the end of the file or unused a
// line saying that no one has it, and the question again.  Channel 1 holds
// the individuals file.
double askBaseRin(Program& p) {
  Console& c = p.console;
  for (;;) {
    p.step(step::kBaseRin);
    c.writeLine();
    c.moveToColumn(15);
    c.writePrompt({"Enter base ", "RIN", "  <ENTER> IF 1 : "});
    const std::string rinText = c.readLine();
    const double rin = rinText.empty() ? 1.0 : readNumberText(rinText);

    p.step(step::kBaseRinCheck);
    const double lastRin = lastRinOf(p);
    const bool inRange = rin >= 1 && rin <= lastRin && rin == std::floor(rin);
    if (inRange && holdsPerson(readIndividual(p, rin))) return rin;

    p.step(step::kBaseRinRefused);
    c.writeLine();
    c.setColour(kNormal);
    if (inRange) {
      c.moveToColumn(15);
      c.write("No one has ");
      c.setColour(kBright);
      c.write("RIN");
      c.writeNumber(rin);
      c.setColour(kNormal);
    } else {
      // The lookup screen's line, its leading blank in column 14.
      c.moveToColumn(14);
      c.write(" RIN must be between ");
      c.setColour(kBright);
      c.write("1 ");
      c.setColour(kNormal);
      c.write("and ");
      c.setColour(kBright);
      c.writeNumber(lastRin);
      c.setColour(kNormal);
    }
    c.writeLine();
  }
}

// Opens the files of a build; the new index has no name until it is
// complete.
void openBuild(Program& p) {
  Files& f = p.files;
  p.step(step::kBuildOpen);
  p.marriagesName = p.dataPathUtf8 + kMarriagesFileName;
  f.close(kIndividualsChannel);
  f.openRandom(kIndividualsChannel, p.individualsName, kIndividualRecordLength, Access::ReadOnly);
  f.close(kMarriagesChannel);
  f.openRandom(kMarriagesChannel, p.marriagesName, kMarriageRecordLength, Access::ReadOnly);
  // The new index takes the index name only when it is complete: a build
  // cut short (a signal, a failed write, the end of the input) leaves no
  // index.
  f.close(kIndexChannel);
  f.openReplacement(kIndexChannel, p.indexName, kIndexEntryLength);
}

// The number below which entries are expanded, for a typed number of
// generations.
double expandBelowFor(double generations) {
  double generationBound = generations - 1;
  if (generationBound > kMaxGenerationBound) generationBound = kMaxGenerationBound;
  return std::pow(2.0, generationBound);
}

// The entries, breadth first from the base, each expanded while its number
// is below `expandBelow`; the index takes its name at the end.
void writeEntries(Program& p, float baseRin, double expandBelow) {
  Console& c = p.console;
  Files& f = p.files;
  int spinner = 0;

  p.step(step::kFirstEntry);
  writeIndexEntry(p, 1, 1, baseRin);
  double nextRecord = 2;
  double first = 1;
  double last = 1;

  int untilSpinner = 10;
  for (;;) {
    p.step(step::kPass);
    for (double i = first; i <= last; ++i) {
      p.step(step::kReadEntry);
      const IndexEntry entry = readIndexEntry(p, i);
      p.step(step::kExpand);
      if (!(expandBelow > entry.ahnentafelNumber) || entry.rin == 0) {
        p.step(step::kBuildClose);
        f.commit(kIndexChannel);
        return;
      }
      const double father = entry.ahnentafelNumber * 2;
      p.step(step::kReadIndividual);
      const int marriage = readIndividual(p, entry.rin).parentsMarriage();
      if (marriage != 0) {
        p.step(step::kReadMarriage);
        const MarriageRecord parents = readMarriage(p, marriage);
        const unsigned husband = static_cast<uint16_t>(parents.husbandRin());
        const unsigned wife = static_cast<uint16_t>(parents.wifeRin());
        if (husband != 0) {
          p.step(step::kWriteFather);
          writeIndexEntry(p, nextRecord, father, static_cast<float>(husband));
          ++nextRecord;
        }
        if (wife != 0) {
          p.step(step::kWriteMother);
          writeIndexEntry(p, nextRecord, father + 1, static_cast<float>(wife));
          ++nextRecord;
        }
      }
      // Entry numbers count 1, 2, 3, ... across the passes: a countdown
      // meets every tenth without dividing a double.
      if (--untilSpinner == 0) {
        untilSpinner = 10;
        p.step(step::kSpinner);
        c.placeCursor(6, 38);
        c.writeLine(std::string(1, kSpinner[spinner]));
        spinner = (spinner + 1) % 4;
        c.screen().flushIfDue();
      }
    }
    first = last + 1;
    last = static_cast<double>(f.length(kIndexChannel) / kIndexEntryLength);
    if (first > last) {
      p.step(step::kBuildClose);
      f.commit(kIndexChannel);
      return;
    }
  }
}


void buildIndex(Program& p) {
  Console& c = p.console;
  openBuild(p);

  c.writeLine();
  const float baseRin = static_cast<float>(askBaseRin(p));

  p.step(step::kGenerations);
  c.writeLine();
  c.moveToColumn(15);
  c.write("Enter Number of Generations ");
  // An entry is expanded only while its number is below this.
  const double expandBelow = expandBelowFor(c.readNumber());

  p.step(step::kStandby);
  c.clear();
  c.moveToColumn(30);
  c.writeLine("***** STANDBY *****");
  c.writeLine();
  c.moveToColumn(30);
  c.writeLine("Creating Index File");
  c.placeCursor(4, 1);
  c.screen().flush();
  writeEntries(p, baseRin, expandBelow);
}

}  // namespace

void buildAncestorIndex(Program& p, float baseRin, double generations) {
  openBuild(p);
  writeEntries(p, baseRin, expandBelowFor(generations));
}

void runIndexStep(Program& p) {
  Console& c = p.console;
  Files& f = p.files;
  p.step(step::kIndexExists);
  p.indexName = p.dataPathUtf8 + kIndexFileName;
  // What a killed run left while it wrote the index or a report under a
  // temporary name goes first.
  for (const char* name : {kIndexFileName, kAhnentafelReportName, kDescentReportName}) {
    f.removeLeftovers(p.dataPathUtf8 + name);
  }
  // A missing index reads as empty; nothing is created to find that out.
  f.close(kIndividualsChannel);
  f.openRandom(kIndividualsChannel, p.indexName, 128, Access::ReadOnly);
  const int64_t length = f.length(kIndividualsChannel);
  f.close(kIndividualsChannel);
  if (length == 0) {
    // An empty index is no index: it is deleted (when it is there at all)
    // and a new one built.
    p.step(step::kIndexDeleteEmpty);
    f.remove(p.indexName);
    buildIndex(p);
    return;
  }
  p.step(step::kIndexDialogue);
  c.writeLine();
  c.moveToColumn(15);
  c.setColour(kNormal);
  c.write("There is an existing index file for ");
  c.setColour(kBright);
  c.writeLine(std::string_view(p.dataPath).substr(0, p.dataPath.size() - 1));
  c.setColour(kNormal);
  c.writeLine();
  c.moveToColumn(15);
  c.writePrompt({"Use <", "E", ">xisting Index file or <", "C", ">reate new one ?"});
  p.step(step::kIndexChoice);
  if (c.waitChoice("eECc") == 1) return;
  // Create: the existing index is deleted before the new one is built, so
  // that the disk needs room for one index, not two.  The new one takes the
  // name only when it is complete: a build cut short leaves no index.
  p.step(step::kIndexDelete);
  f.remove(p.indexName);
  buildIndex(p);
}

}  // namespace korvel
