#include "commands/find.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "commands/commands.h"
#include "commands/person.h"
#include "commands/source.h"
#include "console/cp437.h"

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
    "find the same people.\n"
    "\n"
    "Options:\n"
    "  --format tsv   tab-separated fields with a header line, for scripts:\n"
    "                 rin, gedcom_id (GEDCOM source), name, birth_date,\n"
    "                 birth_place, death_date, death_place\n"
    "  --soundex      match the surname by its American Soundex code instead\n"
    "                 (Müller, Mueller and Miller are all M460), as for variant\n"
    "                 spellings; given names are still matched by beginnings\n"
    "\n"
    "Examples:\n"
    "  korvel find sample harrow thomas\n"
    "  korvel find --soundex tree.ged mueller\n"
    "  korvel find sample harr --format tsv | cut -f1,2\n"
    "\n"
    "Exit status: 0 someone found, 1 no one found (or SOURCE unreadable),\n"
    "2 a wrong command line.\n";

namespace {

// The search keys of the pieces, formed once per link (a link is a 16-bit
// number: every one has its place from the start, so that a key handed out
// stays where it is).
class PieceKeys {
 public:
  explicit PieceKeys(Source& source) : source_(source), keys_(size_t{1} << 16) {}
  const PieceKey& of(uint16_t link) {
    std::optional<PieceKey>& key = keys_[link];
    if (!key) key = pieceKeyOf(link == 0 ? std::string() : source_.pieceText(link));
    return *key;
  }

 private:
  Source& source_;
  std::vector<std::optional<PieceKey>> keys_;
};

size_t displayWidth(const std::string& utf8) {
  size_t width = 0;
  for (char c : utf8) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

void pad(std::string& line, const std::string& field, size_t width) {
  line += field;
  const size_t shown = displayWidth(field);
  if (shown < width) line.append(width - shown, ' ');
}

std::string withoutLeadingBlank(const std::string& text) {
  return !text.empty() && text[0] == ' ' ? text.substr(1) : text;
}

// "b: 14 Mar 1921 Canterbury, Kent, England", as the Ahnentafel chart
// shows a birth; empty when there is neither date nor place.
std::string event(const char* label, const std::string& dateText, const std::string& placeText) {
  if (dateText.empty() && placeText.empty()) return "";
  std::string text = label;
  text += dateText;
  if (!placeText.empty()) {
    text += ' ';
    text += placeText;
  }
  return cp437ToUtf8(text);
}

struct Row {
  std::string rin;
  std::string id;
  std::string name;
  std::string birthDate, birthPlace, deathDate, deathPlace;  // for tsv
  std::string born, died;                                     // for text
};

Row rowOf(Source& source, int rin, bool tsv) {
  Row row;
  const PersonFields f = source.fields(rin);
  row.rin = std::to_string(rin);
  row.id = source.gedcomId(rin);
  row.name = cp437ToUtf8(f.surnameText + f.givenText1 + f.givenText2);
  if (tsv) {
    row.birthDate = cp437ToUtf8(withoutLeadingBlank(f.birthDateText));
    row.birthPlace = cp437ToUtf8(f.birthPlaceText);
    row.deathDate = cp437ToUtf8(withoutLeadingBlank(f.deathDateText));
    row.deathPlace = cp437ToUtf8(f.deathPlaceText);
  } else {
    row.born = event("b:", f.birthDateText, f.birthPlaceText);
    row.died = event("d:", f.deathDateText, f.deathPlaceText);
  }
  return row;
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
  std::vector<Row> rows;
  rows.reserve(rins.size());
  for (int rin : rins) rows.push_back(rowOf(source, rin, tsv));
  std::string text;
  if (tsv) {
    text += ids ? "rin\tgedcom_id\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n"
                : "rin\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n";
    for (const Row& r : rows) {
      text += r.rin;
      if (ids) text += '\t' + r.id;
      for (const std::string* field :
           {&r.name, &r.birthDate, &r.birthPlace, &r.deathDate, &r.deathPlace}) {
        text += '\t';
        text += *field;
      }
      text += '\n';
    }
  } else {
    size_t rinWidth = 0, idWidth = 0, nameWidth = 0, bornWidth = 0;
    for (const Row& r : rows) {
      rinWidth = std::max(rinWidth, r.rin.size());
      idWidth = std::max(idWidth, displayWidth(r.id));
      nameWidth = std::max(nameWidth, displayWidth(r.name));
      bornWidth = std::max(bornWidth, displayWidth(r.born));
    }
    std::string line;
    for (const Row& r : rows) {
      line.assign(rinWidth - r.rin.size(), ' ');
      line += r.rin;
      line += "  ";
      if (ids) {
        pad(line, r.id, idWidth);
        line += "  ";
      }
      pad(line, r.name, nameWidth);
      line += "  ";
      pad(line, r.born, bornWidth);
      line += "  ";
      line += r.died;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line;
      text += '\n';
    }
  }
  out << text;
}

int runFind(const std::vector<std::string>& arguments, CommandIo& io) {
  Arguments args;
  if (!args.parse(arguments, {"format"}, {"soundex"})) return usageError(io, args.error(), kFindUsage);
  if (args.help()) {
    io.out << "usage: " << kFindUsage << "\n\n" << kFindHelp << "\n" << kSourceAndPersonHelp;
    io.out.flush();
    return io.out ? kExitDone : kExitFailed;
  }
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
  if (!io.out) return fail(io, "find: the list could not be written", kExitFailed);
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
