#include "commands/find.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "commands/commands.h"
#include "commands/person.h"
#include "commands/source.h"
#include "console/cp437.h"
#include "console/unicode_text.h"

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

// The search keys of the pieces, formed once per link.  A key handed out
// stays where it is (the keys are kept in a deque).
class PieceKeys {
 public:
  explicit PieceKeys(Source& source) : source_(source), slot_(size_t{1} << 16, -1) {}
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
  std::vector<int> slot_;  // [link]: the key's place in keys_, or -1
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

// The fields of every line, one after another in one text, so that a list
// of tens of thousands of people is a few allocations, not a few for each.
class Table {
 public:
  Table(size_t fieldsPerRow, size_t rows) : widths_(fieldsPerRow, 0), perRow_(fieldsPerRow) {
    // Room for the usual line at once: a growing text would be copied
    // again and again.
    text_.reserve(rows * 160);
    ends_.reserve(rows * fieldsPerRow);
    shown_.reserve(rows * fieldsPerRow);
  }

  // The text that the current field is appended to; endField closes the
  // field, with the columns it takes.
  std::string& text() { return text_; }
  void endField(size_t width) {
    const size_t column = ends_.size() % perRow_;
    if (width > widths_[column]) widths_[column] = width;
    ends_.push_back(text_.size());
    shown_.push_back(width);
  }
  size_t rows() const { return ends_.size() / perRow_; }
  std::string_view field(size_t row, size_t column) const {
    const size_t i = row * perRow_ + column;
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  size_t width(size_t column) const { return widths_[column]; }
  // The columns that a field takes on the screen.
  size_t shownWidth(size_t row, size_t column) const { return shown_[row * perRow_ + column]; }

 private:
  std::string text_;
  std::vector<size_t> ends_;
  std::vector<size_t> shown_;
  std::vector<size_t> widths_;
  size_t perRow_;
};

// Appends a code page 437 text as UTF-8; its width in columns.
size_t appendText(Table& table, std::string_view cp437) {
  glyphs().append(table.text(), cp437);
  return cp437.size();
}

// Appends a UTF-8 text (a GEDCOM source's, which holds no controls); its
// width in columns.
size_t appendUtf8Text(Table& table, std::string_view utf8) {
  table.text() += utf8;
  return terminalColumns(utf8);
}

// "b: 14 Mar 1921 Canterbury, Kent, England", as the Ahnentafel chart
// shows a birth; nothing when there is neither date nor place.
template <typename Append>
size_t appendEvent(Table& table, std::string_view label, std::string_view dateText,
                   std::string_view placeText, Append append) {
  if (dateText.empty() && placeText.empty()) return 0;
  size_t width = append(table, label) + append(table, dateText);
  if (!placeText.empty()) width += append(table, " ") + append(table, placeText);
  return width;
}

// Text lines: RIN, id, name, birth, death.  Tab-separated: RIN, id, name,
// birth date, birth place, death date, death place.
constexpr size_t kTextFields = 5;
constexpr size_t kTsvFields = 7;

// The display texts of one person after another, read by the chart code
// into one PersonFields (as a chart does), so that its texts' storage
// serves every person of a long list.
class FieldsReader {
 public:
  explicit FieldsReader(Source& source) : p_(source.program()) {
    Files& files = p_.files;
    if (!files.isOpen(kIndividualsChannel)) {
      files.openRandom(kIndividualsChannel, p_.individualsName, kIndividualRecordLength,
                       Access::ReadOnly);
    }
    if (!files.isOpen(kNamesChannel)) {
      files.openRandom(kNamesChannel, p_.namesName, kNamePieceRecordLength, Access::ReadOnly);
    }
  }
  const PersonFields& read(int rin) {
    readPersonFields(p_, fields_, rin);
    return fields_;
  }

 private:
  Program& p_;
  PersonFields fields_;
};

// One line's fields: `append` puts a text of `f` in the table (code page
// 437 or UTF-8, as `f` holds them).
template <typename Append>
void addFields(Table& table, Source& source, const PersonFields& f, int rin, bool tsv,
               Append append) {
  const std::string number = std::to_string(rin);
  table.endField(appendText(table, number));
  // A GEDCOM id is the file's text, UTF-8 as the file was decoded.
  table.endField(appendUtf8Text(table, withoutControls(source.gedcomId(rin))));
  table.endField(append(table, f.surnameText) + append(table, f.givenText1) +
                 append(table, f.givenText2));
  if (tsv) {
    table.endField(append(table, withoutLeadingBlank(f.birthDateText)));
    table.endField(append(table, f.birthPlaceText));
    table.endField(append(table, withoutLeadingBlank(f.deathDateText)));
    table.endField(append(table, f.deathPlaceText));
  } else {
    table.endField(appendEvent(table, "b:", f.birthDateText, f.birthPlaceText, append));
    table.endField(appendEvent(table, "d:", f.deathDateText, f.deathPlaceText, append));
  }
}

void addRow(Table& table, Source& source, FieldsReader& reader, int rin, bool tsv) {
  if (source.hasOriginalTexts()) {
    // A GEDCOM source's names and places as the file wrote them (the
    // import has made their controls blanks).
    addFields(table, source, source.displayFields(rin), rin, tsv, appendUtf8Text);
    return;
  }
  addFields(table, source, reader.read(rin), rin, tsv, appendText);
}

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
  Table table(tsv ? kTsvFields : kTextFields, rins.size());
  FieldsReader reader(source);
  for (int rin : rins) addRow(table, source, reader, rin, tsv);
  // The lines go out a block at a time.
  constexpr size_t kBlock = size_t{1} << 16;
  std::string text;
  text.reserve(2 * kBlock);
  auto flushBlock = [&](bool last) {
    if (text.size() >= kBlock || last) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  };
  if (tsv) {
    text += ids ? "rin\tgedcom_id\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n"
                : "rin\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n";
    for (size_t row = 0; row < table.rows(); ++row) {
      for (size_t column = 0; column < kTsvFields; ++column) {
        if (column == 1 && !ids) continue;
        if (column > 0) text += '\t';
        text += table.field(row, column);
      }
      text += '\n';
      flushBlock(false);
    }
  } else {
    for (size_t row = 0; row < table.rows(); ++row) {
      const size_t lineStart = text.size();
      text.append(table.width(0) - table.field(row, 0).size(), ' ');
      text += table.field(row, 0);
      for (size_t column = 1; column < kTextFields; ++column) {
        if (column == 1 && !ids) continue;
        text += "  ";
        text += table.field(row, column);
        if (column + 1 < kTextFields) {
          const size_t shown = table.shownWidth(row, column);
          text.append(table.width(column) - shown, ' ');
        }
      }
      while (text.size() > lineStart && text.back() == ' ') text.pop_back();
      text += '\n';
      flushBlock(false);
    }
  }
  flushBlock(true);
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
    return fail(io, "no one in " + words[0] + " is named '" + shown + "'" +
                        (soundex ? " by Soundex" : ""),
                kExitNotFound);
  }
  io.out.flush();
  if (!io.out) {
    const int error = errno;
    return fail(io,
                std::string("cannot write the standard output: ") +
                    (error != 0 ? std::strerror(error) : "the write failed"),
                kExitFailed);
  }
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
