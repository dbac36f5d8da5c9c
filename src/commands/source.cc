#include "commands/source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

#include "console/console.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/unicode_text.h"
#include "console/whole_file.h"
#include "gedcom/gedcom_error.h"
#include "gedcom/import.h"
#include "gedcom/lines.h"
#include "paf/dates.h"
#include "paf/names.h"

namespace korvel::commands {
namespace {

// The directory the source's files stand in on the memory volume.
constexpr const char* kSourceDirectory = "source/";

// A screen that nobody sees.
class NoOutput : public Output {
 public:
  void write(std::string_view) override {}
};

// No keys: a command asks nothing.
class NoInput : public ByteSource {
 public:
  int readByte(int) override { return kEnd; }
};

// No printer: a command's charts go to its output only.
class NoPrinter : public Printer {
 public:
  void write(std::string_view) override {}
};

const uint8_t kZeros[kIndividualRecordLength] = {};

// Closes a file descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Reads from `fd` into the bytes of `data` from `used` on, until they are
// full or the file ends (`ended`).  False when a read fails.
bool readInto(int fd, std::string& data, size_t& used, bool& ended) {
  while (used < data.size()) {
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      ended = true;
      return true;
    }
    used += static_cast<size_t>(n);
  }
  return true;
}

// Has the system give the pages of a large buffer before it is written:
// one call instead of a page fault for every 4 KB as the buffer is first
// touched (some 1,500 for a database of 65,535 people), and huge pages
// where the system has them.  Only a hint: the buffer is good whatever
// the system makes of it.
void prepareBuffer(std::string& data, size_t size) {
  constexpr size_t kLarge = size_t{1} << 20;
  if (size < kLarge) return;
  data.reserve(size);
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (page == 0 || (page & (page - 1)) != 0) return;
  const auto begin = (reinterpret_cast<uintptr_t>(data.data()) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data.data()) + data.capacity()) & ~(page - 1);
  if (end <= begin) return;
  void* const at = reinterpret_cast<void*>(begin);
#ifdef MADV_HUGEPAGE
  ::madvise(at, end - begin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  ::madvise(at, end - begin, MADV_POPULATE_WRITE);
#endif
}

// The whole file open on `fd`, read straight into a buffer of the file's
// size, in as few reads as the system allows: a database of 65,535 people is
// six megabytes, a GEDCOM file of them fifteen, and every copy costs page
// faults and time at the start of a command.  (Not mapped: a file cut short
// by another program while mapped would kill the program with SIGBUS.)  A
// file that grows or shrinks meanwhile gives the bytes there were when the
// reads reached its end; a pipe grows the buffer as it goes.  With
// `mayGoOn`, the first `headSize` bytes are read first, and the rest only
// when mayGoOn(those bytes) says so.  False when a read fails.
bool readWholeFile(int fd, std::string& data, size_t headSize = 0,
                   bool (*mayGoOn)(std::string_view) = nullptr) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const size_t size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  size_t used = 0;
  bool ended = false;
  data.clear();
  if (mayGoOn != nullptr) {
    data.assign(headSize, '\0');
    if (!readInto(fd, data, used, ended)) return false;
    if (ended) {
      data.resize(used);
      return true;
    }
    if (!mayGoOn(data)) return true;
  }
  if (size > data.size()) {
    prepareBuffer(data, size);
    data.resize(size, '\0');
  }
  for (;;) {
    if (!readInto(fd, data, used, ended)) return false;
    if (ended) break;
    // The buffer is full: the end of the file, or more than its size said.
    char more[1 << 16];
    const ssize_t n = ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    data.append(more, static_cast<size_t>(n));
    used = data.size();
  }
  data.resize(used);
  return true;
}

// The file `name` of the PAF directory `dir` (any case of its name); empty
// when it is missing.
std::string readDatabaseFile(const std::string& dir, const char* name) {
  const std::string path = Files::resolve(dir + name);
  // Only a regular file is a database file: a FIFO would wait for a writer
  // and a device such as /dev/zero never ends (as the export refuses them).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    throw SourceError("cannot read " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw SourceError(path + ": not a regular file");
  // The system's reads, so that a failed read is told with its cause.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.fd < 0) {
    if (errno == ENOENT) return {};
    throw SourceError("cannot read " + path + ": " + std::strerror(errno));
  }
  std::string data;
  if (!readWholeFile(file.fd, data)) {
    throw SourceError("cannot read " + path + ": " + std::strerror(errno));
  }
  return data;
}

}  // namespace

struct Source::Run : FaultReporter {
  Run() : screen(output, Screen::kDefaultRows, Screen::Kind::kUnseen), keys(input),
          console(screen, keys), files(*this, &volume), program(console, files, printer) {}

  void fault(int code) override {
    throw SourceFailure("the database cannot be read as a chart reads it (error " +
                        std::to_string(code) + " at step " + std::to_string(program.stepNumber) +
                        ")");
  }

  NoOutput output;
  Screen screen;
  NoInput input;
  KeyReader keys;
  Console console;
  MemoryVolume volume;
  Files files;
  NoPrinter printer;
  Program program;
};

Source::Source() : run_(std::make_unique<Run>()) {}
Source::~Source() = default;

std::unique_ptr<Source> Source::fromBytes(std::string individuals, std::string marriages,
                                          std::string names, Kind kind) {
  std::unique_ptr<Source> source(new Source());
  Source& s = *source;
  s.kind_ = kind;
  s.individuals_.hold(std::move(individuals), kIndividualRecordLength);
  s.marriages_.hold(std::move(marriages), kMarriageRecordLength);
  s.names_.hold(std::move(names), kNamePieceRecordLength);

  Program& p = s.run_->program;
  p.dataPath = kSourceDirectory;
  p.dataPathUtf8 = kSourceDirectory;
  p.individualsName = p.dataPathUtf8 + kIndividualsFileName;
  p.marriagesName = p.dataPathUtf8 + kMarriagesFileName;
  p.namesName = p.dataPathUtf8 + kNamesFileName;
  p.indexName = p.dataPathUtf8 + kIndexFileName;
  // The chart code's channels read the very bytes the direct reads do.
  MemoryVolume& volume = s.run_->volume;
  volume.putShared(p.individualsName, s.individuals_.bytes);
  volume.putShared(p.marriagesName, s.marriages_.bytes);
  volume.putShared(p.namesName, s.names_.bytes);

  // The highest RIN: the header's, within the records there are; a damaged
  // header (no number, 0 or less) gives the last record of the file, as the
  // dialogue's base RIN question takes it.
  const size_t records = (s.individuals_.bytes->size() + kIndividualRecordLength - 1) /
                         kIndividualRecordLength;
  double last = std::floor(highestRinOf(record(s.individuals_, 1)));
  const double existing = records > 0 ? static_cast<double>(records - 1) : 0;
  if (!(last >= 1) || !(last < existing)) last = existing;
  if (!(last > 0)) last = 0;
  if (last > 65535) last = 65535;
  s.lastRin_ = static_cast<int>(last);
  return source;
}

bool Source::readFrom(const std::string& path) const {
  for (const std::string& file : readFiles_) {
    if (sameFile(file, path)) return true;
  }
  if (inputInode_ != 0) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == inputDevice_ &&
        static_cast<uint64_t>(st.st_ino) == inputInode_) {
      return true;
    }
  }
  // A file not there yet under that spelling would still be read in place
  // of the database's own (see namesFileOfDirectory).
  if (!directory_.empty()) {
    for (const char* name : {kIndividualsFileName, kMarriagesFileName, kNamesFileName}) {
      if (namesFileOfDirectory(path, directory_, name)) return true;
    }
  }
  return false;
}

std::unique_ptr<Source> Source::open(const std::string& argument, std::istream& standardInput) {
  if (argument.empty()) throw SourceError("an empty SOURCE");
  struct stat st {};
  const bool isDirectory = argument != "-" && ::stat(argument.c_str(), &st) == 0 &&
                           S_ISDIR(st.st_mode);
  if (isDirectory) {
    std::string dir = argument;
    if (dir.back() != '/') dir.push_back('/');
    std::string individuals = readDatabaseFile(dir, kIndividualsFileName);
    if (individuals.empty()) {
      throw SourceError("no PAF 2 database in " + argument + " (INDIV2.DAT is missing or empty)");
    }
    std::unique_ptr<Source> source =
        fromBytes(std::move(individuals), readDatabaseFile(dir, kMarriagesFileName),
                  readDatabaseFile(dir, kNamesFileName), Kind::kPafDirectory);
    for (const char* name : {kIndividualsFileName, kMarriagesFileName, kNamesFileName}) {
      source->readFiles_.push_back(Files::resolve(dir + name));
    }
    source->directory_ = dir;
    return source;
  }

  std::string bytes;
  const std::string shown = argument == "-" ? "standard input" : argument;
  if (argument == "-") {
    // A closed standard input ("<&-"; the program holds its place with
    // /dev/null opened for writing) would read as an empty file.
    if (&standardInput == &std::cin && !standardInputReadable()) {
      throw SourceError(std::string("cannot read standard input: ") + std::strerror(EBADF));
    }
    errno = 0;
    gedcom::readGedcomInput(standardInput, bytes);
    if (standardInput.bad()) {
      const int error = errno;
      throw SourceError(std::string("cannot read standard input: ") +
                        (error != 0 ? std::strerror(error) : "the read failed"));
    }
  } else {
    // As the import reads its input: when the first block cannot begin a
    // GEDCOM file, that block is all that is read.
    const Descriptor file(::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) throw SourceError("cannot open " + argument + ": " + std::strerror(errno));
    if (!readWholeFile(file.fd, bytes, gedcom::kGedcomReadBlock, gedcom::mayBeginGedcom)) {
      throw SourceError("cannot read " + argument + ": " + std::strerror(errno));
    }
  }
  try {
    gedcom::ImportedDatabase db = gedcom::importGedcom(std::move(bytes), true);
    std::unique_ptr<Source> source =
        fromBytes(std::move(db.individuals), std::move(db.marriages), std::move(db.names),
                  Kind::kGedcom);
    source->setGedcomIds(std::move(db.individualIds));
    source->originals_ = std::move(db.pieceOriginals);
    if (argument != "-") source->readFiles_.push_back(argument);
    // "korvel ahnentafel - 1 --output tree.ged < tree.ged" must not write
    // over the file it read.
    struct stat input {};
    if (argument == "-" && &standardInput == &std::cin && ::fstat(STDIN_FILENO, &input) == 0 &&
        S_ISREG(input.st_mode)) {
      source->inputDevice_ = static_cast<uint64_t>(input.st_dev);
      source->inputInode_ = static_cast<uint64_t>(input.st_ino);
    }
    return source;
  } catch (const gedcom::GedcomError& e) {
    throw SourceError(shown + ": " + e.what());
  }
}

void Source::setGedcomIds(std::vector<std::string> ids) {
  idOfRin_.assign(1, std::string());
  idOfRin_.reserve(ids.size() + 1);
  for (std::string& id : ids) idOfRin_.push_back(std::move(id));
}

void Source::File::hold(std::string data, int length) {
  recordLength = length;
  // A last record cut short reads with zeros for its missing bytes, as a
  // channel reads it.
  const size_t whole = data.size() / static_cast<size_t>(length) * static_cast<size_t>(length);
  if (whole < data.size()) {
    paddedLast = data.substr(whole);
    paddedLast.resize(static_cast<size_t>(length), '\0');
  }
  bytes = std::make_shared<const std::string>(std::move(data));
}

const uint8_t* Source::record(const File& file, double number) {
  if (!(number >= 1)) return kZeros;
  const double offset = (number - 1) * file.recordLength;
  const double size = static_cast<double>(file.bytes->size());
  if (offset + file.recordLength <= size) {
    return reinterpret_cast<const uint8_t*>(file.bytes->data()) + static_cast<size_t>(offset);
  }
  if (offset < size) return reinterpret_cast<const uint8_t*>(file.paddedLast.data());
  return kZeros;
}

IndividualRecord Source::individual(double rin) const {
  return IndividualRecord(record(individuals_, recordOf(rin)));
}

MarriageRecord Source::marriage(double mrin) const {
  return MarriageRecord(record(marriages_, recordOf(mrin)));
}

std::string Source::pieceText(int link) const {
  if (link <= 0) return {};
  const NamePieceRecord piece(record(names_, recordOf(link)));
  return trimPieceText(piece.pieceText());
}

uint16_t Source::father(double rin) const {
  const uint16_t parents = individual(rin).parentsMarriage();
  return parents != 0 ? marriage(parents).husbandRin() : 0;
}

uint16_t Source::mother(double rin) const {
  const uint16_t parents = individual(rin).parentsMarriage();
  return parents != 0 ? marriage(parents).wifeRin() : 0;
}

Program& Source::program() { return run_->program; }

PersonFields Source::fields(double rin) {
  Program& p = run_->program;
  Files& files = p.files;
  if (!files.isOpen(kIndividualsChannel)) {
    files.openRandom(kIndividualsChannel, p.individualsName, kIndividualRecordLength,
                     Access::ReadOnly);
  }
  if (!files.isOpen(kNamesChannel)) {
    files.openRandom(kNamesChannel, p.namesName, kNamePieceRecordLength, Access::ReadOnly);
  }
  PersonFields fields;
  readPersonFields(p, fields, rin);
  return fields;
}

bool Source::showsPiece(int link) const {
  if (link <= 0) return false;
  if (static_cast<size_t>(link) * kNamePieceRecordLength >= names_.bytes->size()) return false;
  // A text that reads as a number above 0 is no piece to the charts.
  const std::string stored = pieceText(link);
  const size_t first = stored.find_first_not_of(' ');
  const char lead = first == std::string::npos ? ' ' : stored[first];
  return !(((lead >= '0' && lead <= '9') || lead == '+' || lead == '-' || lead == '.') &&
           readNumberText(stored) > 0);
}

PersonFields Source::displayFields(double rin) {
  if (!hasOriginalTexts()) {
    PersonFields f = fields(rin);
    for (std::string* text : {&f.surnameText, &f.givenText1, &f.givenText2, &f.birthDateText,
                              &f.birthPlaceText, &f.deathDateText, &f.deathPlaceText}) {
      *text = cp437TextToUtf8(*text);
    }
    // Code page 437 lacks the capitals of some of its small letters (á, í,
    // ó, ú, â ...): the surname gets them here.
    f.surnameText = capitalsOfUtf8(f.surnameText);
    return f;
  }
  // The fields as the charts form them (paf/person.cc), each piece's text
  // as the file wrote it.
  const IndividualRecord record = individual(rin);
  PersonFields f;
  appendPafDate(f.birthDateText, record.birthDate());
  appendPafDate(f.deathDateText, record.deathDate());
  f.surnameText = originalSurnameText(record.surnamePiece());
  const auto given = [&](int link, std::string_view lead, std::string& text) {
    text = lead;
    if (!appendOriginalPiece(link, text)) text.clear();
  };
  given(record.givenPiece1(), ", ", f.givenText1);
  given(record.givenPiece2(), f.givenText1.empty() ? ", " : " ", f.givenText2);
  auto place = [&](int link1, int link2, int link3, std::string& text) {
    appendOriginalPiece(link1, text);
    for (int link : {link2, link3}) {
      const size_t before = text.size();
      text += ", ";
      if (!appendOriginalPiece(link, text)) text.resize(before);
    }
  };
  place(record.birthPlace(1), record.birthPlace(2), record.birthPlace(3), f.birthPlaceText);
  place(record.deathPlace(1), record.deathPlace(2), record.deathPlace(3), f.deathPlaceText);
  return f;
}

bool Source::appendOriginalPiece(int link, std::string& out) const {
  if (!showsPiece(link)) return false;
  const std::string_view text = originalPieceText(link);
  if (text.empty()) {
    out += cp437TextToUtf8(pieceText(link));
  } else {
    out += text;
  }
  return true;
}

std::string Source::originalSurnameText(int link) const {
  const std::string stored = showsPiece(link) ? pieceText(link) : std::string();
  // Tested on the piece as stored, as the charts test it.
  if (stored.empty() || stored == " " || stored.starts_with("UNKNOWN") ||
      stored.starts_with(" UNKNOWN")) {
    return "________";
  }
  std::string text;
  appendOriginalPiece(link, text);
  return capitalsOfUtf8(text);
}

std::string Source::gedcomId(int rin) const {
  if (rin <= 0 || static_cast<size_t>(rin) >= idOfRin_.size() || idOfRin_[rin].empty()) return {};
  return "@" + idOfRin_[rin] + "@";
}

std::optional<int> Source::rinOfGedcomId(std::string_view id) const {
  if (id.size() >= 2 && id.front() == '@' && id.back() == '@') id = id.substr(1, id.size() - 2);
  if (id.empty()) return std::nullopt;
  for (size_t rin = 1; rin < idOfRin_.size(); ++rin) {
    if (idOfRin_[rin] == id) return static_cast<int>(rin);
  }
  return std::nullopt;
}

}  // namespace korvel::commands
