#include "commands/find.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "commands/chart_options.h"
#include "commands/commands.h"
#include "commands/person.h"
#include "commands/source.h"
#include "console/cp437.h"
#include "console/unicode_text.h"
#include "paf/dates.h"
#include "paf/names.h"
#include "paf/person.h"

namespace korvel::commands {

const char* const kFindUsage = "korvel find SOURCE NAME... [--format tsv] [--soundex]";
const char* const kFindSummary = "the people a name gives, with birth and death";
const char* const kFindHelp =
    "Lists the people of SOURCE whose name NAME gives, one line each in RIN\n"
    "order: RIN, the GEDCOM id (for a GEDCOM source), the name as the charts\n"
    "show it, birth and death.\n"
    "\n"
    "Each word of NAME must begin a word of the person's surname or given\n"
    "names, each word a different one, in any order; capitals and accents do\n"
    "not count: \"harr\" finds Harrow, \"muller\" and \"MÜLL\" find Müller,\n"
    "\"e\" finds é and É, \"ss\" ß, \"ae\" æ; \"thomas harrow\" and \"harrow thomas\"\n"
    "find the same people.  A GEDCOM source's names are matched, and its names\n"
    "and places shown, as the file wrote them; Greek and Cyrillic words match\n"
    "in either case and without accents (\"ΠΑΠΑΔΟΠΟΥΛΟΣ\" finds Παπαδόπουλος).\n"
    "\n"
    "Options:\n"
    "  --format tsv   tab-separated fields with a header line, for scripts:\n"
    "                 rin, gedcom_id (GEDCOM source), name, birth_date,\n"
    "                 birth_place, death_date, death_place\n"
    "  --soundex      match the surname by its American Soundex code instead,\n"
    "                 for variant spellings (Müller, Mueller and Miller are all\n"
    "                 M460): one word of NAME must have the surname's code, the\n"
    "                 others still begin given names\n"
    "\n"
    "Examples:\n"
    "  korvel find sample harrow thomas\n"
    "  korvel find --soundex tree.ged mueller\n"
    "  korvel find sample harr --format tsv | cut -f1,2\n"
    "\n"
    "Exit status 0 when someone is found, 1 when no one is.\n";

namespace {

// The place of each link's entry in a list of entries (-1: none yet).
// Sized by the links that the names file has records for, so that a small
// file costs a small table; a damaged record that links past them grows it
// to every link there can be.
class LinkSlots {
 public:
  explicit LinkSlots(const Source& source)
      : slots_(std::min(source.pieceLinks() + 1, kLinks), -1) {}
  int& operator[](uint16_t link) {
    if (link >= slots_.size()) slots_.resize(kLinks, -1);
    return slots_[link];
  }

 private:
  static constexpr size_t kLinks = size_t{1} << 16;
  std::vector<int> slots_;
};

// The search keys of the pieces, formed once per link.  A key handed out
// stays where it is (the keys are kept in a deque).
class PieceKeys {
 public:
  explicit PieceKeys(Source& source) : source_(source), slot_(source) {}
  const PieceKey& of(uint16_t link) {
    const int slot = slot_[link];
    if (slot >= 0) return keys_[static_cast<size_t>(slot)];
    return add(link);
  }

 private:
  // The key of a link met for the first time (apart from the lookup above,
  // which runs three times a person).
  [[gnu::noinline]] const PieceKey& add(uint16_t link) {
    slot_[link] = static_cast<int>(keys_.size());
    // A GEDCOM source's pieces are matched as the file wrote them.
    if (link == 0) {
      keys_.emplace_back();
    } else if (source_.hasOriginalTexts()) {
      keys_.push_back(pieceKeyOfUtf8(source_.originalPieceText(link)));
    } else {
      keys_.push_back(pieceKeyOf(source_.pieceText(link)));
    }
    return keys_.back();
  }

  Source& source_;
  LinkSlots slot_;  // [link]: the key's place in keys_
  std::deque<PieceKey> keys_;
};

// The UTF-8 form of every code page 437 byte, each glyph one column wide
// (control bytes as their pictures, so that a damaged name cannot put a tab
// or a line end into a line).
class GlyphTable {
 public:
  GlyphTable() {
    for (int byte = 0; byte < 256; ++byte) {
      std::string utf8;
      appendGlyphUtf8(utf8, static_cast<uint8_t>(byte));
      length_[byte] = static_cast<uint8_t>(utf8.size());
      for (size_t i = 0; i < utf8.size() && i < 4; ++i) bytes_[byte][i] = utf8[i];
    }
  }
  void append(std::string& out, std::string_view cp437) const {
    // Printable ASCII, most of every name and place, goes in runs.
    size_t i = 0;
    while (i < cp437.size()) {
      size_t run = i;
      while (run < cp437.size() && plain(cp437[run])) ++run;
      out.append(cp437.data() + i, run - i);
      if (run == cp437.size()) break;
      const auto byte = static_cast<uint8_t>(cp437[run]);
      out.append(bytes_[byte], length_[byte]);
      i = run + 1;
    }
  }

 private:
  static bool plain(char c) { return c >= 32 && c < 127; }
  char bytes_[256][4] = {};
  uint8_t length_[256] = {};
};

const GlyphTable& glyphs() {
  static const GlyphTable table;
  return table;
}

std::string_view withoutLeadingBlank(std::string_view text) {
  if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  return text;
}

// The texts of the name and place pieces as the charts show them, in UTF-8
// with the columns each takes, each formed once per link however many
// people share it (a surname database of 65,535 people has a few hundred
// pieces): code page 437 pieces through the chart code, a GEDCOM source's
// as the file wrote them.  The texts stand one after another in one arena.
class PieceTexts {
 public:
  struct Text {
    // No initial values: a line's nine texts are taken afresh for every
    // person, and zeroing them first cost more than forming them.
    uint32_t begin;
    uint32_t size;
    uint32_t width;
    // Whether the charts show a piece for the link.  A whole word, so that
    // a Text is 16 bytes with no padding and is copied as the two words it
    // was stored as (a copy of 13 bytes was two overlapping loads that
    // could not be taken from the stores just made: a stall per piece).
    uint32_t shown;
  };

  explicit PieceTexts(Source& source)
      : source_(source), p_(source.program()), pieceSlot_(source), surnameSlot_(source) {
    Files& files = p_.files;
    if (!files.isOpen(kNamesChannel)) {
      files.openRandom(kNamesChannel, p_.namesName, kNamePieceRecordLength, Access::ReadOnly);
    }
  }

  // A given name or a place piece.
  Text piece(uint16_t link) {
    const int slot = pieceSlot_[link];
    return slot >= 0 ? texts_[static_cast<size_t>(slot)] : addPiece(link);
  }
  // The surname as the charts show it: capitals, or "________" for none.
  Text surname(uint16_t link) {
    const int slot = surnameSlot_[link];
    return slot >= 0 ? texts_[static_cast<size_t>(slot)] : addSurname(link);
  }
  std::string_view text(const Text& t) const {
    return std::string_view(arena_).substr(t.begin, t.size);
  }

 private:
  [[gnu::noinline]] Text addPiece(uint16_t link) {
    scratch_.clear();
    const bool shown = source_.hasOriginalTexts() ? source_.appendOriginalPiece(link, scratch_)
                                                  : appendNamePiece(p_, link, scratch_);
    return add(pieceSlot_[link], shown);
  }
  [[gnu::noinline]] Text addSurname(uint16_t link) {
    if (source_.hasOriginalTexts()) {
      scratch_ = source_.originalSurnameText(link);
    } else {
      surnameTextOf(p_, link, scratch_);
    }
    return add(surnameSlot_[link], true);
  }
  Text add(int& slot, bool shown) {
    Text t;
    t.begin = static_cast<uint32_t>(arena_.size());
    t.shown = shown;
    if (source_.hasOriginalTexts()) {
      // UTF-8 already (the import has made its controls blanks).
      arena_ += scratch_;
      t.width = static_cast<uint32_t>(terminalColumns(scratch_));
    } else {
      glyphs().append(arena_, scratch_);
      t.width = static_cast<uint32_t>(scratch_.size());
    }
    t.size = static_cast<uint32_t>(arena_.size()) - t.begin;
    slot = static_cast<int>(texts_.size());
    texts_.push_back(t);
    return texts_.back();
  }

  Source& source_;
  Program& p_;
  LinkSlots pieceSlot_;    // [link]: the text's place in texts_
  LinkSlots surnameSlot_;  // the same for the surname's text
  std::vector<Text> texts_;
  std::string arena_;
  std::string scratch_;
};

// One field of a line: the texts it is made of, and the columns it takes.
struct Field {
  static constexpr size_t kMaxParts = 8;
  std::string_view parts[kMaxParts];
  size_t count = 0;
  size_t bytes = 0;
  size_t width = 0;
  void add(std::string_view text, size_t columns) {
    parts[count++] = text;
    bytes += text.size();
    width += columns;
  }
  void add(std::string_view ascii) { add(ascii, ascii.size()); }
  void clear() { count = bytes = width = 0; }
  // Writes the field at `at`; the end of it.
  char* put(char* at) const {
    for (size_t i = 0; i < count; ++i) at = putBytes(at, parts[i]);
    return at;
  }
  // The parts are a few bytes each: copied by fixed-size moves (two that
  // overlap cover every length between their size and twice it) rather than
  // a call for each.
  static char* putBytes(char* at, std::string_view part) {
    const char* from = part.data();
    const size_t n = part.size();
    if (n > 16) {
      std::memcpy(at, from, n);
    } else if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(at, &head, 8);
      std::memcpy(at + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(at, &head, 4);
      std::memcpy(at + n - 4, &tail, 4);
    } else {
      for (size_t i = 0; i < n; ++i) at[i] = from[i];
    }
    return at + n;
  }
};

// The lines' bytes, written out a block at a time.
class Lines {
 public:
  explicit Lines(std::ostream& out) : out_(out), buffer_(new char[2 * kBlock]), size_(2 * kBlock) {}
  // Room for `bytes` more bytes, written from the pointer on and then
  // committed with their end.
  char* room(size_t bytes) {
    if (used_ + bytes > size_) {
      flush();
      if (bytes > size_) {
        buffer_.reset(new char[bytes]);
        size_ = bytes;
      }
    }
    return buffer_.get() + used_;
  }
  void commit(const char* end) {
    used_ = static_cast<size_t>(end - buffer_.get());
    if (used_ >= kBlock) flush();
  }
  void flush() {
    if (used_ > 0) out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  std::ostream& out_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what is written is read
  size_t size_;
  size_t used_ = 0;
};

// The fields of one person's line, formed again for each person into the
// same storage: RIN, GEDCOM id, name, then birth and death (text lines:
// "b: 14 Mar 1921 Canterbury, Kent, England", as the Ahnentafel chart shows
// a birth; tab-separated lines: date and place apart).  The texts are views
// of the piece texts, and of this row's own date and number texts.
class Row {
 public:
  Row(Source& source, PieceTexts& pieces, bool tsv)
      : source_(source), pieces_(pieces), tsv_(tsv), ids_(source.isGedcom()) {}
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  // Forms the fields of `rin`'s line; without `death`, only those that a
  // text line's column widths need (the last column, the death, is not
  // padded).
  void form(int rin, bool death = true) {
    const IndividualRecord record = source_.individual(rin);
    // Every piece's text first: views of the texts stay valid only while
    // no text is added.
    PieceTexts::Text t[9];
    t[0] = pieces_.surname(static_cast<uint16_t>(record.surnamePiece()));
    t[1] = pieces_.piece(static_cast<uint16_t>(record.givenPiece1()));
    t[2] = pieces_.piece(static_cast<uint16_t>(record.givenPiece2()));
    for (int i = 1; i <= 3; ++i) {
      t[2 + i] = pieces_.piece(static_cast<uint16_t>(record.birthPlace(i)));
      if (death) t[5 + i] = pieces_.piece(static_cast<uint16_t>(record.deathPlace(i)));
    }
    const auto end = std::to_chars(number_, number_ + sizeof number_, rin).ptr;
    rin_.clear();
    rin_.add(std::string_view(number_, static_cast<size_t>(end - number_)));
    id_.clear();
    if (ids_) {
      // A GEDCOM id is the file's text, UTF-8 as the file was decoded.
      idText_ = withoutControls(source_.gedcomId(rin));
      id_.add(idText_, terminalColumns(idText_));
    }
    name_.clear();
    add(name_, t[0]);
    if (t[1].shown) {
      name_.add(", ");
      add(name_, t[1]);
    }
    if (t[2].shown) {
      name_.add(t[1].shown ? " " : ", ");
      add(name_, t[2]);
    }
    birthDate_.clear();
    appendPafDate(birthDate_, record.birthDate());
    event(birth_, birthPlace_, birthDateField_, "b:", birthDate_, t + 3);
    if (death) {
      deathDate_.clear();
      appendPafDate(deathDate_, record.deathDate());
      event(death_, deathPlace_, deathDateField_, "d:", deathDate_, t + 6);
    }
  }

  // The fields in their order: text lines RIN, id, name, birth, death;
  // tab-separated RIN, id, name, birth date, birth place, death date,
  // death place.
  const Field& field(size_t column) const { return *order_[column]; }

 private:
  void add(Field& field, const PieceTexts::Text& t) { field.add(pieces_.text(t), t.width); }

  // A place of its three pieces' texts, the second and third after ", "
  // (even when the first is missing); then the event's fields.
  void event(Field& field, Field& place, Field& dateField, std::string_view label,
             const std::string& date, const PieceTexts::Text* pieces) {
    place.clear();
    add(place, pieces[0]);
    for (int i = 1; i <= 2; ++i) {
      if (!pieces[i].shown) continue;
      place.add(", ");
      add(place, pieces[i]);
    }
    field.clear();
    if (tsv_) {
      dateField.clear();
      dateField.add(withoutLeadingBlank(date));
      return;
    }
    // Nothing when there is neither date nor place.
    if (date.empty() && place.bytes == 0) return;
    field.add(label);
    field.add(date);
    if (place.bytes == 0) return;
    field.add(" ");
    for (size_t i = 0; i < place.count; ++i) field.add(place.parts[i], 0);
    field.width += place.width;
  }

  Source& source_;
  PieceTexts& pieces_;
  bool tsv_;
  bool ids_;
  char number_[12];
  std::string idText_;
  std::string birthDate_;
  std::string deathDate_;
  Field rin_, id_, name_, birth_, death_, birthPlace_, deathPlace_, birthDateField_,
      deathDateField_;
  const Field* const order_[7] = {&rin_,
                                  &id_,
                                  &name_,
                                  tsv_ ? &birthDateField_ : &birth_,
                                  tsv_ ? &birthPlace_ : &death_,
                                  &deathDateField_,
                                  &deathPlace_};
};

// Text lines: RIN, id, name, birth, death.  Tab-separated: RIN, id, name,
// birth date, birth place, death date, death place.
constexpr size_t kTextFields = 5;
constexpr size_t kTsvFields = 7;

}  // namespace

std::vector<int> findPeople(Source& source, const NameMatcher& matcher) {
  std::vector<int> found;
  PieceKeys keys(source);
  const int last = source.lastRin();
  for (int rin = 1; rin <= last; ++rin) {
    const IndividualRecord record = source.individual(rin);
    const uint16_t surname = static_cast<uint16_t>(record.surnamePiece());
    const uint16_t given1 = static_cast<uint16_t>(record.givenPiece1());
    const uint16_t given2 = static_cast<uint16_t>(record.givenPiece2());
    if (surname == 0 && given1 == 0 && given2 == 0) continue;  // a record in no use
    if (matcher.matches(keys.of(surname), keys.of(given1), keys.of(given2))) found.push_back(rin);
  }
  return found;
}

void listPeople(Source& source, const std::vector<int>& rins, bool tsv, std::ostream& out) {
  const bool ids = source.isGedcom();
  PieceTexts pieces(source);
  Row row(source, pieces, tsv);
  Lines lines(out);
  if (tsv) {
    const std::string_view header =
        ids ? "rin\tgedcom_id\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n"
            : "rin\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n";
    char* at = lines.room(header.size());
    std::memcpy(at, header.data(), header.size());
    lines.commit(at + header.size());
    for (int rin : rins) {
      row.form(rin);
      size_t bytes = kTsvFields + 1;
      for (size_t column = 0; column < kTsvFields; ++column) bytes += row.field(column).bytes;
      at = lines.room(bytes);
      for (size_t column = 0; column < kTsvFields; ++column) {
        if (column == 1 && !ids) continue;
        if (column > 0) *at++ = '\t';
        at = row.field(column).put(at);
      }
      *at++ = '\n';
      lines.commit(at);
    }
    lines.flush();
    return;
  }
  // Aligned columns: a first pass finds the width of each column, the
  // second writes the lines, each person's fields formed again rather than
  // kept (a table of 65,535 lines would be megabytes).
  size_t widths[kTextFields] = {};
  for (int rin : rins) {
    row.form(rin, false);
    for (size_t column = 0; column + 1 < kTextFields; ++column) {
      widths[column] = std::max(widths[column], row.field(column).width);
    }
  }
  size_t padding = 0;  // no line is padded by more than this
  for (size_t width : widths) padding += width;
  for (int rin : rins) {
    row.form(rin);
    size_t bytes = padding + 2 * kTextFields + 1;
    for (size_t column = 0; column < kTextFields; ++column) bytes += row.field(column).bytes;
    char* const start = lines.room(bytes);
    char* at = start;
    const auto pad = [&at](size_t count) {
      std::memset(at, ' ', count);
      at += count;
    };
    pad(widths[0] - row.field(0).bytes);
    at = row.field(0).put(at);
    for (size_t column = 1; column < kTextFields; ++column) {
      if (column == 1 && !ids) continue;
      pad(2);
      const Field& field = row.field(column);
      at = field.put(at);
      if (column + 1 < kTextFields) pad(widths[column] - field.width);
    }
    while (at > start && at[-1] == ' ') --at;
    *at++ = '\n';
    lines.commit(at);
  }
  lines.flush();
}

int runFind(const std::vector<std::string>& arguments, CommandIo& io) {
  Arguments args;
  if (!args.parse(arguments, {"format"}, {"soundex"})) return usageError(io, args.error(), kFindUsage);
  const std::string format = args.value("format").value_or("text");
  if (format != "text" && format != "tsv") {
    return usageError(io, "unknown format '" + format + "' (tsv or text)", kFindUsage);
  }
  const std::vector<std::string>& words = args.words();
  if (words.size() < 2) return usageError(io, "find takes SOURCE and NAME", kFindUsage);
  const std::vector<std::string> name(words.begin() + 1, words.end());
  const bool soundex = args.has("soundex");
  const NameMatcher matcher(name, soundex);
  if (matcher.empty()) return usageError(io, "NAME has no letters or digits", kFindUsage);

  std::unique_ptr<Source> source;
  try {
    source = Source::open(words[0], io.in);
  } catch (const SourceError& e) {
    return fail(io, e.what(), kExitFailed);
  }
  std::vector<int> found;
  try {
    found = findPeople(*source, matcher);
    errno = 0;  // what a failed write leaves says why
    if (!found.empty()) listPeople(*source, found, format == "tsv", io.out);
  } catch (const SourceFailure& e) {
    return fail(io, e.what(), kExitFailed);
  }
  if (found.empty()) {
    std::string shown;
    for (const std::string& n : name) shown += (shown.empty() ? "" : " ") + n;
    return fail(io, "no one in " + sourceName(words[0]) + " is named '" + shown + "'" +
                        (soundex ? " by Soundex" : ""),
                kExitNotFound);
  }
  io.out.flush();
  if (!io.out) return unwritable(io);
  return kExitDone;
}

void installFindNameSearch() {
  NameSearch search;
  search.find = [](Source& source, std::string_view name) {
    return findPeople(source, NameMatcher({std::string(name)}, false));
  };
  search.list = [](Source& source, const std::vector<int>& rins, std::ostream& out) {
    listPeople(source, rins, false, out);
  };
  setNameSearch(std::move(search));
}

}  // namespace korvel::commands
