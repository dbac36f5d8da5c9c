/*
 * Makes synthetic databases on disk when first asked for, runs the program over them, and does the
 * same index, chart and name-search work in plain loops. of() writes the files of one kind;
 * indexedDir() writes another copy and lets the program index it. The loops read through
 * BufferedFile, whose reads also see appends not yet on disk, and baselineIndexBuild() depends on
 * that to read back entries it has just added. PersonReader turns individual and name records into
 * text for baselineAhnentafel(), which needs a finished index and writes its lines through
 * TextSink.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "charts/report.h"
#include "console/ending.h"
#include "flow/main_flow.h"

namespace korvel::bench {

// --- the databases -----------------------------------------------------------

Databases& Databases::get() {
  static Databases databases;
  return databases;
}

// Each database is held by unique_ptr, so the references handed out stay good when made_ grows.
const BenchDatabase& Databases::of(test::SyntheticKind kind) {
  for (auto& [k, made] : made_) {
    if (k == kind) return *made;
  }
  auto made = std::make_unique<BenchDatabase>();
  made->db = test::makeSyntheticDatabase(kind);
  made->dir = root_.path() + test::syntheticKindName(kind) + "/";
  std::filesystem::create_directories(made->dir);
  made->db.builder.write(made->dir, test::NameCase::kUpper);
  made_.emplace_back(kind, std::move(made));
  return *made_.back().second;
}

const std::string& Databases::indexedDir(test::SyntheticKind kind, int generations) {
  // The key, the kind's name and the generation count joined by "-", is also the directory's name,
  // so each pair gets its own index.
  const std::string key =
      std::string(test::syntheticKindName(kind)) + "-" + std::to_string(generations);
  for (auto& [k, dir] : indexed_) {
    if (k == key) return dir;
  }
  const BenchDatabase& base = of(kind);
  const std::string dir = root_.path() + key + "/";
  std::filesystem::create_directories(dir);
  base.db.builder.write(dir, test::NameCase::kUpper);
  ScriptedRun run;
  // The answers must be queued before runMainFlow(), which consumes them in this order.
  run.line(dir).line("").line(std::to_string(generations)).key("Q");
  const int status = run.runMainFlow();
  const auto size = static_cast<int64_t>(std::filesystem::file_size(dir + "korvel.idx"));
  // The index must hold exactly the expected number of fixed-length entries; otherwise the run
  // stops here rather than time work on an incomplete index.
  if (status != kExitNormal || size != base.db.entriesFor(generations) * kIndexEntryLength) {
    std::fprintf(stderr, "index of %s: status %d, %lld bytes, %lld expected\n", key.c_str(), status,
                 static_cast<long long>(size),
                 static_cast<long long>(base.db.entriesFor(generations) * kIndexEntryLength));
    std::abort();
  }
  indexed_.emplace_back(key, dir);
  return indexed_.back().second;
}

// --- the scripted program ----------------------------------------------------

int ScriptedRun::runPart(const std::string& dir, const std::function<void(Program&)>& part) {
  // The file names are formed by plain joining, so `dir` must end in "/".
  Program& p = program;
  p.dataPath = dir;
  p.dataPathUtf8 = dir;
  p.individualsName = dir + kIndividualsFileName;
  p.marriagesName = dir + kMarriagesFileName;
  p.namesName = dir + kNamesFileName;
  p.indexName = dir + kIndexFileName;
  const int status = Harness::runPart(part);
  files.closeAllQuietly();
  return status;
}

// --- the baselines' file access ------------------------------------------------

namespace {

constexpr int64_t kBlockSize = 16 * 1024;
// 32 blocks of 16 KiB make a cache of 512 KiB for each open file.
constexpr size_t kBlockCount = 32;
constexpr size_t kWriteBufferSize = 64 * 1024;

// perror() reports errno, so this has to be called directly after the call that failed. abort()
// runs no destructors, so text still buffered is not written.
[[noreturn]] void failed(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

std::string resolved(const std::string& dir, const char* name) {
  return Files::resolve(dir + name);
}

// A file read in 16 KiB blocks through a direct-mapped cache of 32 blocks,
// with appends gathered in a 64 KiB buffer that reads see.
class BufferedFile {
 public:
  BufferedFile(const std::string& path, int recordLength, bool create)
      : recordLength_(recordLength), record_(static_cast<size_t>(recordLength)) {
    // With `create` an existing file is emptied; without it the file is read-only and append()
    // must not be used.
    fd_ = ::open(path.c_str(), create ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0666);
    if (fd_ < 0) failed(path);
    diskSize_ = ::lseek(fd_, 0, SEEK_END);
    for (Block& b : blocks_) b.data.resize(static_cast<size_t>(kBlockSize));
    writeBuffer_.reserve(kWriteBufferSize);
  }
  ~BufferedFile() {
    // Appends still in the buffer reach the disk only here, so the object must be gone before the
    // file is opened again by its path.
    flush();
    ::close(fd_);
  }

  int64_t records() const {
    // Buffered appends count as records; an incomplete record at the end is dropped by the
    // division.
    return (diskSize_ + static_cast<int64_t>(writeBuffer_.size())) / recordLength_;
  }

  // Record n (from 1); zeros beyond the end.
  const uint8_t* read(int64_t n) {
    const int64_t start = (n - 1) * recordLength_;
    // The one record buffer is reused, so the returned pointer is good only until the next read().
    std::fill(record_.begin(), record_.end(), 0);
    const int64_t end = std::min(start + recordLength_, diskSize_);
    // A record may straddle two blocks. With 12-byte records, record 1366 starts at 16380: 4 bytes
    // come from the first block and 8 from the next.
    for (int64_t pos = start; pos < end;) {
      const Block& b = block(pos / kBlockSize * kBlockSize);
      const int64_t take = std::min(end, b.start + b.size) - pos;
      // A block shorter than expected would otherwise keep the loop going forever; the rest of the
      // record stays zero.
      if (take <= 0) break;
      std::memcpy(record_.data() + (pos - start), b.data.data() + (pos - b.start),
                  static_cast<size_t>(take));
      pos += take;
    }
    // Only whole records are appended, so one that starts in the buffer is complete there and
    // needs nothing from the disk.
    if (start >= writeStart_ && start < writeStart_ + static_cast<int64_t>(writeBuffer_.size())) {
      std::memcpy(record_.data(), writeBuffer_.data() + (start - writeStart_),
                  static_cast<size_t>(recordLength_));
    }
    return record_.data();
  }

  void append(const uint8_t* bytes) {
    // Flushing before the insert keeps the buffer within its reserved 64 KiB: 5461 records of 12
    // bytes fill 65532 bytes, and the next one forces a write.
    if (writeBuffer_.size() + static_cast<size_t>(recordLength_) > kWriteBufferSize) flush();
    if (writeBuffer_.empty()) writeStart_ = diskSize_;
    writeBuffer_.insert(writeBuffer_.end(), bytes, bytes + recordLength_);
  }

  void flush() {
    if (writeBuffer_.empty()) return;
    if (::pwrite(fd_, writeBuffer_.data(), writeBuffer_.size(), writeStart_) !=
        static_cast<ssize_t>(writeBuffer_.size())) {
      failed("pwrite");
    }
    const int64_t end = writeStart_ + static_cast<int64_t>(writeBuffer_.size());
    // Cached blocks that overlap the written range are dropped. The block that held the old end of
    // the file was read short: after a first write of 65532 bytes, the block at 49152 may hold
    // only 16380 bytes, and the next write starts inside its range.
    for (Block& b : blocks_) {
      if (b.start >= 0 && b.start < end && b.start + kBlockSize > writeStart_) b.start = -1;
    }
    diskSize_ = std::max(diskSize_, end);
    writeBuffer_.clear();
  }

 private:
  struct Block {
    // The file offset of the cached block, or -1 when the slot is empty.
    int64_t start = -1;
    int64_t size = 0;
    std::vector<uint8_t> data;
  };

  const Block& block(int64_t start) {
    // Blocks 512 KiB apart share a slot: offsets 0 and 524288 both map to slot 0, and the later
    // one replaces the earlier.
    Block& b = blocks_[static_cast<size_t>(start / kBlockSize) % kBlockCount];
    if (b.start != start) {
      const ssize_t got = ::pread(fd_, b.data.data(), static_cast<size_t>(kBlockSize), start);
      if (got < 0) failed("pread");
      b.start = start;
      // The last block of the file comes back short, and read() uses this size to know where its
      // bytes end.
      b.size = got;
    }
    return b;
  }

  int fd_ = -1;
  int recordLength_;
  // Bytes on disk only; what waits in writeBuffer_ is not included.
  int64_t diskSize_ = 0;
  std::vector<uint8_t> record_;
  std::array<Block, kBlockCount> blocks_;
  // File offset of the buffer's first byte, meaningful only while the buffer is not empty.
  int64_t writeStart_ = 0;
  std::vector<uint8_t> writeBuffer_;
};

// Text written through a 64 KiB buffer, each line ended by `lineEnd`.
class TextSink {
 public:
  explicit TextSink(const std::string& path, std::string_view lineEnd = "\r\n")
      : lineEnd_(lineEnd) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd_ < 0) failed(path);
    buffer_.reserve(kWriteBufferSize);
  }
  ~TextSink() {
    flush();
    ::close(fd_);
  }
  void line(std::string_view text) {
    buffer_.append(text);
    buffer_.append(lineEnd_);
    // The check follows the append, so the buffer may pass 64 KiB by part of a line, and a line is
    // not split between two flushes.
    if (buffer_.size() >= kWriteBufferSize) flush();
  }
  void flush() {
    if (!buffer_.empty() && ::write(fd_, buffer_.data(), buffer_.size()) < 0) failed("write");
    buffer_.clear();
  }

 private:
  int fd_ = -1;
  // A view, not a copy: the text passed as `lineEnd` must outlive the sink, as string literals do.
  std::string_view lineEnd_;
  std::string buffer_;
};

// A 16-bit field as the program reads links, MRINs and RINs: unsigned.
uint16_t uint16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A whole number's decimal digits (the numbers here are below 2^53).
void appendWhole(std::string& out, double value) {
  auto v = static_cast<uint64_t>(value);
  char digits[24];
  char* first = digits + sizeof digits;
  // Digits are filled in from the end of the array; the loop runs at least once so that 0 gives
  // "0".
  do {
    *--first = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  out.append(first, static_cast<size_t>(digits + sizeof digits - first));
}

// Unpacks four bytes: 12 bits of year, 5 of month, 5 of day, 2 of qualifier, then a count of years
// to a second year. Bytes 118, 195, 146, 0 give year 118*16+12 = 1900, month 3*2+1 = 7, day 4 and
// qualifier 2, written " 4 Jul 1900"; a last byte of 1 would add "/1901".
void appendDate(std::string& out, const uint8_t* d) {
  static constexpr const char* kMonths[] = {"",     " Jan", " Feb", " Mar", " Apr", " May", " Jun",
                                            " Jul", " Aug", " Sep", " Oct", " Nov", " Dec"};
  static constexpr const char* kQualifiers[] = {" Bef ", " Abt ", "", " Aft "};
  const int year = d[0] * 16 + d[1] / 16;
  // Nothing is appended for these years, and callers take the empty text as no date.
  if (year == 0 || year > 1991) return;
  const int month = (d[1] & 15) * 2 + (d[2] & 128) / 128;
  const int day = (d[2] & 124) / 4;
  out += kQualifiers[d[2] & 3];
  if (day > 0) {
    out += ' ';
    appendWhole(out, day);
  }
  // Five bits reach 31, so the bound keeps the index inside the table; month 0 adds nothing.
  if (month <= 12) out += kMonths[month];
  out += ' ';
  appendWhole(out, year);
  if (d[3] > 0) {
    out += '/';
    appendWhole(out, year + d[3]);
  }
}

// The person texts, formed as the charts show them.
class PersonReader {
 public:
  PersonReader(BufferedFile& individuals, BufferedFile& names)
      : individuals_(individuals), names_(names) {}

  // Reads individual `rin` and forms its texts; returns the record.
  const uint8_t* read(double rin) {
    // RIN n is stored in record n + 1.
    const uint8_t* r = individuals_.read(static_cast<int64_t>(std::nearbyint(rin)) + 1);
    // Copied because the file's buffer is overwritten by its next read. The returned record and
    // the texts in turn last only until the next call here.
    std::memcpy(record_, r, sizeof record_);
    surname.clear();
    appendPiece(surname, uint16At(record_));
    if (surname.empty() || surname == " " || surname.compare(0, 7, "UNKNOWN") == 0 ||
        surname.compare(0, 8, " UNKNOWN") == 0) {
      surname.assign(8, '_');
    } else {
      for (char& c : surname) {
        // Works on unsigned values, so every byte above 'Z' is lowered by 32, not just a to z.
        if (static_cast<uint8_t>(c) > 'Z') c = static_cast<char>(static_cast<uint8_t>(c) - 32);
      }
    }
    // The separator goes in first and is cleared again when there is no piece. The second given
    // name follows a blank after a first one, but a comma when it comes directly after the
    // surname.
    given1.assign(", ");
    if (!appendPiece(given1, uint16At(record_ + 2))) given1.clear();
    given2.assign(given1.empty() ? ", " : " ");
    if (!appendPiece(given2, uint16At(record_ + 4))) given2.clear();
    birthDate.clear();
    appendDate(birthDate, record_ + 11);
    place(birthPlace, record_ + 15);
    deathDate.clear();
    appendDate(deathDate, record_ + 35);
    place(deathPlace, record_ + 39);
    return record_;
  }

  std::string surname, given1, given2, birthDate, birthPlace, deathDate, deathPlace;

 private:
  // Appends the text of piece `link`; false when there is none.
  bool appendPiece(std::string& out, int link) {
    if (link < 0) return false;
    const uint8_t* r = names_.read(link + 1);
    std::string_view text(reinterpret_cast<const char*>(r + 2), 17);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // A first non-blank character from 1 to 9 means the record holds no text. Leading blanks are
    // skipped for this test only and stay in the output.
    if (i < text.size() && text[i] >= '1' && text[i] <= '9') return false;
    // One character is always kept, so an all-blank piece becomes " ", which read() checks for in
    // surnames.
    while (text.size() > 1 &&
           (static_cast<uint8_t>(text.back()) < 33 || static_cast<uint8_t>(text.back()) > 127)) {
      text.remove_suffix(1);
    }
    out.append(text);
    return true;
  }

  void place(std::string& out, const uint8_t* links) {
    out.clear();
    appendPiece(out, uint16At(links));
    for (int i = 1; i < 3; ++i) {
      const size_t before = out.size();
      out.append(", ");
      // Takes the comma back when the piece is missing.
      if (!appendPiece(out, uint16At(links + 2 * i))) out.resize(before);
    }
  }

  BufferedFile& individuals_;
  BufferedFile& names_;
  uint8_t record_[kIndividualRecordLength];
};

}  // namespace

int64_t baselineIndexBuild(const std::string& dir, double baseRin, double generations,
                           const std::string& indexPath) {
  BufferedFile individuals(resolved(dir, kIndividualsFileName), kIndividualRecordLength, false);
  BufferedFile marriages(resolved(dir, kMarriagesFileName), kMarriageRecordLength, false);
  BufferedFile index(indexPath, kIndexEntryLength, true);
  // Entries numbered below this get their parents: for 3 generations it is 4, so 1 to 3 are
  // expanded and numbers reach 7. The cap at 2^52 keeps every number below 2^53, where a double is
  // still exact.
  const double expandBelow = std::pow(2.0, std::min(generations - 1, 52.0));

  uint8_t entry[kIndexEntryLength];
  auto append = [&](double number, float rin) {
    std::memcpy(entry, &number, 8);
    std::memcpy(entry + 8, &rin, 4);
    index.append(entry);
  };
  append(1, static_cast<float>(baseRin));
  int64_t first = 1;
  int64_t last = 1;
  // Each pass covers one generation, `first` to `last`; parents appended meanwhile form the next.
  // After person 1 with two known parents the range is 2 to 3. A pass that adds nothing leaves
  // `first` above `last` and ends the loop.
  while (first <= last) {
    for (int64_t i = first; i <= last; ++i) {
      const uint8_t* e = index.read(i);
      double number;
      float rin;
      std::memcpy(&number, e, 8);
      std::memcpy(&rin, e + 8, 4);
      // Numbers rise through the file, so the first one at the limit means that no later entry
      // needs expanding.
      if (!(expandBelow > number) || rin == 0) return index.records();
      const uint16_t marriage = uint16At(individuals.read(static_cast<int64_t>(rin) + 1) + 78);
      if (marriage == 0) continue;
      const uint8_t* m = marriages.read(marriage + 1);
      const uint16_t husband = uint16At(m);
      const uint16_t wife = uint16At(m + 2);
      // The father of n is numbered 2n and the mother 2n + 1, so 5 leads to 10 and 11; an unknown
      // parent leaves a gap in the numbers.
      if (husband != 0) append(2 * number, husband);
      if (wife != 0) append(2 * number + 1, wife);
    }
    first = last + 1;
    last = index.records();
  }
  return index.records();
}

int64_t baselineAhnentafel(const std::string& dir, const std::string& indexPath,
                           const std::string& reportPath) {
  BufferedFile index(indexPath, kIndexEntryLength, false);
  BufferedFile individuals(resolved(dir, kIndividualsFileName), kIndividualRecordLength, false);
  BufferedFile names(resolved(dir, kNamesFileName), kNamePieceRecordLength, false);
  BufferedFile marriages(resolved(dir, kMarriagesFileName), kMarriageRecordLength, false);
  PersonReader person(individuals, names);
  TextSink report(reportPath);
  TextSink screen("/dev/null", "\n");
  int64_t lines = 0;
  auto both = [&](std::string_view text) {
    report.line(text);
    // Runs at least once, so an empty line still gives an empty row; 170 characters give rows of
    // 80, 80 and 10.
    do {
      std::string_view row = text.substr(0, 80);
      text.remove_prefix(row.size());
      while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
      screen.line(row);
    } while (!text.empty());
    // Counts report lines, not the rows they take on the screen.
    ++lines;
  };
  auto banner = [](int generation, bool padded) {
    std::string b(29, '+');
    b += " Generation ";
    std::string digits = " ";
    appendWhole(digits, generation);
    b += digits;
    // Padding the number to five characters keeps the banner 78 wide whatever the generation.
    if (padded && digits.size() < 5) b.append(5 - digits.size(), ' ');
    b.append(32, '+');
    return b;
  };
  auto deathLine = [&](std::string& line) {
    line.clear();
    // An empty line tells the caller that there is no death to print.
    if (person.deathDate.empty() && person.deathPlace.empty()) return;
    line.append("                     d:").append(person.deathDate).append(" ");
    line.append(person.deathPlace);
  };

  const std::string heading = "                            AHNENTAFEL CHART";
  // These lines bypass both() because the first banner is padded on the screen but not in the
  // report, so they are counted by hand.
  report.line(heading);
  report.line("");
  report.line(banner(1, false));
  screen.line(heading);
  screen.line("");
  screen.line(banner(1, true));
  lines += 3;

  int generation = 1;
  std::string entry;
  std::string death;
  const int64_t entries = index.records();
  for (int64_t i = 1; i <= entries; ++i) {
    const uint8_t* e = index.read(i);
    double number;
    float rin;
    std::memcpy(&number, e, 8);
    std::memcpy(&rin, e + 8, 4);
    // Generation g holds the numbers from 2^(g-1) to 2^g - 1, so reaching 2^g starts the next.
    // This relies on index entries in rising order.
    if (number >= std::ldexp(1.0, generation)) {
      ++generation;
      both("");
      both(banner(generation, true));
    }
    if (!(number < std::ldexp(1.0, generation))) continue;
    const uint8_t* record = person.read(rin);
    // Sex and marriage are taken now because reading the spouse below overwrites this record.
    const uint8_t sex = record[10];
    const uint16_t ownMarriage = uint16At(record + 76);
    entry.assign(" ");
    appendWhole(entry, number);
    entry.append("  ").append(person.surname).append(person.given1).append(person.given2);
    entry.append(" (");
    appendWhole(entry, rin);
    entry.append(") b:").append(person.birthDate).append(" ").append(person.birthPlace);
    deathLine(death);
    both(entry);
    if (!death.empty()) both(death);
    if (number == 1 && ownMarriage > 0) {
      const uint8_t* m = marriages.read(ownMarriage + 1);
      // The marriage record has the husband first and the wife two bytes on; the spouse is the one
      // the person is not.
      const int spouse = sex == 'M' ? uint16At(m + 2) : uint16At(m);
      if (spouse != 0) {
        person.read(spouse);
        entry = "    Spouse: " + person.surname + person.given1 + " (";
        appendWhole(entry, spouse);
        entry += ")  b:" + person.birthDate + " " + person.birthPlace;
        deathLine(death);
        both(entry);
        if (!death.empty()) both(death);
      }
    }
  }
  both("");
  both("+++++++++++++++++++++++++++++++++++ THE END +++++++++++++++++++++++++++++++++++");
  both("");
  both(kCreditLine);
  return lines;
}

int64_t baselineNamePass(const std::string& dir, int surnameLink, int givenLink) {
  BufferedFile individuals(resolved(dir, kIndividualsFileName), kIndividualRecordLength, false);
  // One less than the record count, because person n is in record n + 1.
  const int64_t last = individuals.records() - 1;
  int64_t matches = 0;
  for (int64_t rin = 1; rin <= last; ++rin) {
    const uint8_t* r = individuals.read(rin + 1);
    matches += uint16At(r) == surnameLink && uint16At(r + 2) == givenLink;
  }
  return matches;
}

std::string firstDifference(const std::string& pathA, const std::string& pathB) {
  const std::string a = test::readFile(pathA);
  const std::string b = test::readFile(pathB);
  if (a == b) return "";
  // The search is bounded by the shorter file; when one file is the beginning of the other, the
  // difference is at the shorter one's length.
  const auto at = static_cast<size_t>(
      std::mismatch(a.begin(),
                    a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                    b.begin())
          .first -
      a.begin());
  // Shows up to 80 bytes before the difference: for byte 200 the excerpt starts at 120.
  const size_t from = at < 80 ? 0 : at - 80;
  return pathA + " and " + pathB + " differ at byte " + std::to_string(at) + ":\n  " +
         a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

}  // namespace korvel::bench
