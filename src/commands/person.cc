/*
 * Turns the PERSON word of a command into one RIN. resolvePerson tries three readings in turn:
 * digits alone are a RIN, a leading "@" marks a GEDCOM id, and the rest goes to a name search,
 * where the number of hits decides between found, not found and ambiguous. That search is a pair
 * of functions in one static object, which starts with the plain versions here until setNameSearch
 * replaces them. exitStatusOf turns the outcome into the command's exit status.
 */
#include "commands/person.h"

#include <cstdlib>
#include <sstream>

#include "commands/command.h"
#include "console/cp437.h"
#include "index/ancestor_index.h"

namespace korvel::commands {
namespace {

// Changes A to Z only, so the bytes of a UTF-8 letter stay whole; "É" and "é" remain different
// letters.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(lowerAscii(word));
  return words;
}

// The search until `find` gives its own: each word begins the surname or a
// given name.
std::vector<int> plainFind(Source& source, std::string_view name) {
  const std::vector<std::string> words = wordsOf(name);
  std::vector<int> found;
  // Without a word, `all` below would stay true and every RIN would be found.
  if (words.empty()) return found;
  for (int rin = 1; rin <= source.lastRin(); ++rin) {
    const IndividualRecord record = source.individual(rin);
    const std::string pieces[3] = {
        lowerAscii(cp437TextToUtf8(source.pieceText(record.surnamePiece()))),
        lowerAscii(cp437TextToUtf8(source.pieceText(record.givenPiece1()))),
        lowerAscii(cp437TextToUtf8(source.pieceText(record.givenPiece2())))};
    bool all = true;
    for (const std::string& word : words) {
      bool matched = false;
      // Each word is held against the start of a whole piece, so "har tho" finds surname Harrow
      // with given name Thomas, in either order of the words.
      for (const std::string& piece : pieces) matched |= !piece.empty() && piece.starts_with(word);
      all &= matched;
    }
    if (all) found.push_back(rin);
  }
  return found;
}

void plainList(Source& source, const std::vector<int>& rins, std::ostream& out) {
  for (int rin : rins) {
    const PersonFields f = source.fields(rin);
    out << rin << "  " << cp437TextToUtf8(f.surnameText + f.givenText1 + f.givenText2) << "\n";
  }
}

// Built on the first call. nameSearch and setNameSearch share this one object, so a reference
// taken earlier sees the functions set later.
NameSearch& currentSearch() {
  static NameSearch search{plainFind, plainList};
  return search;
}

// False for an empty text, which therefore goes on to the name search, as "-5" does.
bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

const NameSearch& nameSearch() { return currentSearch(); }
void setNameSearch(NameSearch search) { currentSearch() = std::move(search); }

ResolvedPerson resolvePerson(Source& source, std::string_view person, std::ostream& messages,
                             const std::string& sourceName, const NameSearch& search) {
  // Starts as kNotFound with RIN 0, so the branches that only write a message leave it as it is.
  ResolvedPerson resolved;
  const std::string shown(person);
  if (allDigits(person)) {
    // Leading zeros are allowed; a number too long for a RIN is none.
    const long rin = person.size() <= 6 ? std::strtol(shown.c_str(), nullptr, 10) : 0;
    // The range is tested before the record is read. "044" is RIN 44.
    if (rin >= 1 && rin <= source.lastRin() && holdsPerson(source.individual(rin))) {
      resolved.outcome = ResolvedPerson::Outcome::kFound;
      resolved.rin = static_cast<int>(rin);
    } else if (rin >= 1 && rin <= source.lastRin()) {
      // An unused record, as the dialogue's base RIN question refuses it.
      messages << "korvel: no one has RIN " << rin << " in " << sourceName << "\n";
    } else {
      messages << "korvel: no RIN " << shown << " in " << sourceName << " (RINs 1 to "
               << source.lastRin() << ")\n";
    }
    return resolved;
  }
  if (person.starts_with('@')) {
    if (!source.isGedcom()) {
      messages << "korvel: " << sourceName
               << " is a PAF 2 database; a GEDCOM id such as " << shown
               << " names no one in it (give a RIN or a name)\n";
    } else if (const std::optional<int> rin = source.rinOfGedcomId(person)) {
      resolved.outcome = ResolvedPerson::Outcome::kFound;
      resolved.rin = *rin;
    } else {
      messages << "korvel: no individual " << shown << " in " << sourceName << "\n";
    }
    return resolved;
  }
  const std::vector<int> found = search.find(source, person);
  if (found.size() == 1) {
    resolved.outcome = ResolvedPerson::Outcome::kFound;
    resolved.rin = found.front();
  } else if (found.empty()) {
    messages << "korvel: no one in " << sourceName << " is '" << shown << "'\n";
  } else {
    resolved.outcome = ResolvedPerson::Outcome::kAmbiguous;
    messages << "korvel: '" << shown << "' is " << found.size() << " people in " << sourceName
             << "; give a RIN or more of the name:\n";
    // The list follows its heading on the same stream, leaving standard output untouched.
    search.list(source, found, messages);
  }
  return resolved;
}

int exitStatusOf(const ResolvedPerson& person) {
  switch (person.outcome) {
    case ResolvedPerson::Outcome::kFound:
      return kExitDone;
    case ResolvedPerson::Outcome::kAmbiguous:
      return kExitUsage;
    case ResolvedPerson::Outcome::kNotFound:
      break;
  }
  return kExitNotFound;
}

}  // namespace korvel::commands
