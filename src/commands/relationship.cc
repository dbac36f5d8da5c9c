/*
 * Answers how one person is related by blood to another, as text with charts or as tab-separated
 * lines. runRelationship checks the arguments, opens the source, resolves both people, and gives a
 * table of all parents to nearestCommonAncestors, whose results come back as one entry per
 * ancestor or couple. In text form each entry becomes a sentence followed by up to two
 * descent-line charts. Text and charts share the output, so each text is flushed by writeNow
 * before a chart is drawn. Names pass through in two encodings: code page 437 for chart titles,
 * UTF-8 for sentences.
 */
#include "commands/relationship.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "commands/chart_options.h"
#include "commands/commands.h"
#include "commands/descent.h"
#include "commands/person.h"
#include "commands/source.h"
#include "console/cp437.h"

namespace korvel::commands {

// The header's extern declarations give these three constants external linkage; a const pointer
// defined at namespace scope would otherwise be visible in this file only.
const char* const kRelationshipUsage = "korvel relationship SOURCE PERSON1 PERSON2 [--format tsv]";
const char* const kRelationshipSummary =
    "how two people are related by blood";
const char* const kRelationshipHelp =
    "How PERSON1 is related by blood to PERSON2: their nearest common\n"
    "ancestors (a couple counts once; one common ancestor alone makes half\n"
    "relatives), the generations from each of them up to those ancestors, and\n"
    "the English term by the sexes stored: father, grandmother,\n"
    "great-grandfather, 2nd great-grandmother ..., son, brother, half-sister,\n"
    "aunt, great-uncle, nephew, first/second/... cousin once/twice/N times\n"
    "removed.\n"
    "\n"
    "The first line is the sentence (\"Ann HARROW is the first cousin once\n"
    "removed of Thomas Edward HARROW\"), then the common ancestors and the two\n"
    "lines down from them, each as a descent-line chart.  When the two are\n"
    "related in more than one way, each further relation follows (\"is also\n"
    "the ...\").  The same person given twice is \"the same person\".\n"
    "\n"
    "Options:\n"
    "  --format tsv   for each nearest common ancestor (or couple), one line\n"
    "                 of tab-separated fields: the ancestors' RINs (\"+\" joins\n"
    "                 a couple), the generations from PERSON1 up to them,\n"
    "                 from PERSON2, and the term\n"
    "\n"
    "Examples:\n"
    "  korvel relationship sample 7 8\n"
    "  korvel relationship sample walter 'anne désirée' --format tsv\n"
    "  korvel relationship tree.ged @I0044@ @I0001@\n"
    "\n"
    "Exit status 0 when they are related (or are the same person), 1 when they\n"
    "are not related by blood.\n";

namespace {

// The given-name text of the charts without its lead (", " or " ").
std::string givenName(const std::string& text) {
  // ", Thomas Edward" gives "Thomas Edward"; a text of nothing but commas and blanks gives an
  // empty one.
  size_t start = 0;
  while (start < text.size() && (text[start] == ',' || text[start] == ' ')) ++start;
  return text.substr(start);
}

// A couple with RINs 12 and 13 gives "12+13", a single ancestor "12".
std::string ancestorsField(const CommonAncestry& ancestry) {
  std::string field;
  for (uint32_t rin : ancestry.ancestors) {
    if (!field.empty()) field += '+';
    field += std::to_string(rin);
  }
  return field;
}

}  // namespace

ParentTable parentTableOf(const Source& source) {
  // One entry more than there are people, so that a RIN is its own index; entry 0 stands for no
  // one, as father and mother return 0 for an unknown parent.
  ParentTable parents(static_cast<size_t>(source.lastRin()) + 1);
  for (int rin = 1; rin <= source.lastRin(); ++rin) {
    parents[rin].father = source.father(rin);
    parents[rin].mother = source.mother(rin);
  }
  return parents;
}

namespace {

// Given names, then the surname, single blanks between.
std::string joinedName(const PersonFields& f) {
  std::string name;
  for (const std::string& given : {givenName(f.givenText1), givenName(f.givenText2)}) {
    // A missing given name must not leave its blank behind, or the name would hold two in a row.
    if (given.empty()) continue;
    name += given;
    name += ' ';
  }
  name += f.surnameText;
  return name;
}

// The name in the title of a line's chart, as the chart's own lines have
// it: from the code page 437 texts, in UTF-8.
std::string chartName(Source& source, int rin) {
  // Joined first and converted once: the fields are still in code page 437 here.
  return cp437ToUtf8(joinedName(source.fields(rin)));
}

}  // namespace

std::string sentenceName(Source& source, int rin) {
  // A GEDCOM source's names as the file wrote them ("Γεώργιος
  // ΠΑΠΑΔΟΠΟΥΛΟΣ", not the "?" of code page 437), as find lists them.
  if (source.hasOriginalTexts()) return joinedName(source.displayFields(rin));
  return chartName(source, rin);
}

namespace {

// Writes `text` to standard output now, so that a chart written after it
// comes after it; false when it cannot be written.
bool writeNow(CommandIo& io, const std::string& text) {
  // Cleared so that a value left by an earlier call is not taken for the cause of a failed write.
  errno = 0;
  io.out << text;
  // Text left in the stream's buffer could otherwise come out after the chart, and a failed write
  // might go unnoticed until later.
  io.out.flush();
  return static_cast<bool>(io.out);
}

// The line down from the common ancestors to one of the two, as the
// descent-line chart draws it, titled with that person's name; the exit
// status of the chart's output.
int writeLineChart(Source& source, const std::vector<uint32_t>& rins, CommandIo& io) {
  const std::vector<int> people(rins.begin(), rins.end());
  const std::optional<DescentLine> line = descentLineThrough(source, people);
  // A line that cannot be drawn counts as done, so the sentence and the remaining lines still come
  // out.
  if (!line) return kExitDone;  // longer than the chart can draw (53 generations)
  // The last RIN of the line is the person it leads down to. The title goes back to code page 437
  // for the chart.
  const std::string title = utf8ToCp437("Line of " + chartName(source, people.back()));
  bool complete = true;
  const int status = writeChart(source, ChartOptions{}, io, [&](Program&) {
    complete = writeDescentChart(source, *line, title);
  });
  // A failure of the output itself keeps its own status; only a chart that was written but is
  // incomplete is reported here.
  if (status == kExitDone && !complete) {
    return fail(io, "the line down to " + sentenceName(source, people.back()) +
                        " could not be drawn whole",
                kExitFailed);
  }
  return status;
}

}  // namespace

int runRelationship(const std::vector<std::string>& arguments, CommandIo& io) {
  Arguments args;
  if (!args.parse(arguments, {"format"}, {})) {
    return usageError(io, args.error(), kRelationshipUsage);
  }
  const std::string format = args.value("format").value_or("text");
  if (format != "text" && format != "tsv") {
    return usageError(io, "unknown format '" + format + "' (tsv or text)", kRelationshipUsage);
  }
  const bool tsv = format == "tsv";
  const std::vector<std::string>& words = args.words();
  // Counted before the source is opened, so a wrong call costs no reading of the database.
  if (words.size() != 3) {
    return usageError(io, "relationship takes SOURCE, PERSON1 and PERSON2", kRelationshipUsage);
  }
  const std::unique_ptr<Source> source = openSourceOrSay(words[0], io);
  if (!source) return kExitFailed;
  const std::string shownSource = sourceName(words[0]);
  const auto unwritten = [&] { return unwritable(io); };
  try {
    // PERSON1 is settled before PERSON2 is looked at, so when both are wrong only the first gets a
    // message.
    const ResolvedPerson first = resolvePerson(*source, words[1], io.messages, shownSource);
    if (first.outcome != ResolvedPerson::Outcome::kFound) return exitStatusOf(first);
    const ResolvedPerson second = resolvePerson(*source, words[2], io.messages, shownSource);
    if (second.outcome != ResolvedPerson::Outcome::kFound) return exitStatusOf(second);
    const std::string name1 = sentenceName(*source, first.rin);
    const std::string name2 = sentenceName(*source, second.rin);
    // The term says what the first person is to the second, so only the first one's sex is needed.
    const uint8_t sex1 = source->individual(first.rin).sex();

    // Handled before the search for ancestors. For RIN 44 the tsv line holds 44, 0, 0 and "same
    // person".
    if (first.rin == second.rin) {
      const std::string text = tsv ? std::to_string(first.rin) + "\t0\t0\tsame person\n"
                                   : name1 + " is the same person as " + name2 + "\n";
      return writeNow(io, text) ? kExitDone : unwritten();
    }
    const std::vector<CommonAncestry> ancestries =
        nearestCommonAncestors(parentTableOf(*source), first.rin, second.rin);
    if (ancestries.empty()) {
      // In tsv form nothing is written, and the exit status alone tells the result.
      if (!tsv && !writeNow(io, name1 + " and " + name2 + " are not related by blood\n")) {
        return unwritten();
      }
      return kExitNotFound;
    }
    if (tsv) {
      // All lines are gathered and written at once, as no chart comes between them.
      std::string text;
      for (const CommonAncestry& a : ancestries) {
        text += ancestorsField(a) + "\t" + std::to_string(a.generations1) + "\t" +
                std::to_string(a.generations2) + "\t" + relationshipTerm(a, sex1) + "\n";
      }
      return writeNow(io, text) ? kExitDone : unwritten();
    }
    for (size_t i = 0; i < ancestries.size(); ++i) {
      const CommonAncestry& a = ancestries[i];
      // A blank line sets each further relation apart from the charts before it.
      std::string text = i == 0 ? "" : "\n";
      text += name1 + (i == 0 ? " is the " : " is also the ") + relationshipTerm(a, sex1) +
              " of " + name2 + "\n";
      text += a.ancestors.size() == 1 ? "Common ancestor: " : "Common ancestors: ";
      for (size_t k = 0; k < a.ancestors.size(); ++k) {
        if (k > 0) text += " and ";
        const int rin = static_cast<int>(a.ancestors[k]);
        const std::string id = source->gedcomId(rin);
        // Gives "Ann HARROW (12, @I0012@)", or "Ann HARROW (12)" when the source has no GEDCOM id
        // for the person.
        text += sentenceName(*source, rin) + " (" + std::to_string(rin) +
                (id.empty() ? "" : ", " + id) + ")";
      }
      text += "; generations up " + std::to_string(a.generations1) + " and " +
              std::to_string(a.generations2) + "\n";
      if (!writeNow(io, text)) return unwritten();
      // Pointers, so that the two lines are not copied into the list.
      for (const std::vector<uint32_t>* line : {&a.line1, &a.line2}) {
        if (line->size() < 2) continue;  // one of the two is the ancestor
        if (!writeNow(io, "\n")) return unwritten();
        const int status = writeLineChart(*source, *line, io);
        // The first chart that fails ends the command; what was written before it stays in the
        // output.
        if (status != kExitDone) return status;
      }
    }
    return kExitDone;
  } catch (const SourceFailure& e) {
    // Thrown when the chart code meets a database error, which can happen after part of the answer
    // has been written.
    return fail(io, e.what(), kExitFailed);
  }
}

}  // namespace korvel::commands
