#include "commands/descent.h"

#include <algorithm>
#include <cmath>

#include "charts/descent.h"
#include "commands/chart_options.h"
#include "commands/commands.h"
#include "commands/person.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/files.h"
#include "index/ancestor_index.h"

namespace korvel::commands {
namespace {

// Generations of an index built with the most generations the dialogue
// takes: its numbers stay below 2^53.
constexpr int kIndexGenerations = 53;
// RINs are 16-bit: one flag per possible RIN.
constexpr size_t kRinSlots = 65536;

using RinSet = std::vector<uint8_t>;

// The index of one line: its people under their numbers and, beside each
// line person above the descendant, the other parent of the next person
// down (the spouse the chart shows), in increasing order.
std::string lineIndexBytes(const Source& source, const DescentLine& line) {
  std::vector<IndexEntry> entries;
  const size_t n = line.rins.size();
  for (size_t i = 0; i < n; ++i) {
    entries.push_back(IndexEntry{line.numbers[i], static_cast<float>(line.rins[i])});
    if (i + 1 == n) break;  // the descendant: its spouse comes from its marriage
    const int child = line.rins[i + 1];
    const double number = line.numbers[i];
    const bool isFather = std::fmod(number, 2) == 0;
    const uint16_t other = isFather ? source.mother(child) : source.father(child);
    if (other != 0) {
      entries.push_back(IndexEntry{isFather ? number + 1 : number - 1, static_cast<float>(other)});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.ahnentafelNumber < b.ahnentafelNumber;
  });
  std::string bytes(entries.size() * kIndexEntryLength, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    encodeIndexEntry(entries[i], reinterpret_cast<uint8_t*>(bytes.data()) + i * kIndexEntryLength);
  }
  return bytes;
}

// "RIN 18 (HARROW, John)", for messages.
std::string named(Source& source, int rin) {
  // A GEDCOM source's names as the file wrote them, as find lists them.
  if (source.hasOriginalTexts()) {
    const PersonFields f = source.displayFields(rin);
    return "RIN " + std::to_string(rin) + " (" + f.surnameText + f.givenText1 + f.givenText2 +
           ")";
  }
  const PersonFields f = source.fields(rin);
  return "RIN " + std::to_string(rin) + " (" +
         cp437TextToUtf8(f.surnameText + f.givenText1 + f.givenText2) + ")";
}

// The title as the dialogue's title question would take it: code page 437,
// without the control characters that a typed line ignores, at most as long
// as a typed line.
std::string typedTitle(std::string_view utf8) {
  std::string title;
  for (const char c : utf8ToCp437(utf8)) {
    if (static_cast<uint8_t>(c) >= 32 && title.size() < Console::kMaxLineLength) title += c;
  }
  return title;
}

}  // namespace

std::optional<DescentLine> findDescentLine(const Source& source, int ancestor, int descendant) {
  if (ancestor <= 0 || descendant <= 0) return std::nullopt;
  // Up from the descendant: the people of each generation, each once (the
  // index holds a person once for every line, under one number each).
  std::vector<std::vector<int>> generations;  // [g - 1]: the people of generation g
  generations.push_back({descendant});
  RinSet seen(kRinSlots, 0);
  int deepest = 0;  // the deepest generation the ancestor stands in
  for (int g = 2; g <= kIndexGenerations; ++g) {
    std::vector<int> next;
    std::fill(seen.begin(), seen.end(), 0);
    for (const int rin : generations.back()) {
      for (const uint16_t parent : {source.father(rin), source.mother(rin)}) {
        if (parent != 0 && !seen[parent]) {
          seen[parent] = 1;
          next.push_back(parent);
        }
      }
    }
    if (next.empty()) break;
    if (seen[static_cast<size_t>(ancestor)]) deepest = g;
    generations.push_back(std::move(next));
  }
  if (deepest == 0) return std::nullopt;

  // Down from the ancestor: reaches[r] marks the people of generation
  // deepest - r who have the ancestor r generations above them.
  std::vector<RinSet> reaches(static_cast<size_t>(deepest), RinSet(kRinSlots, 0));
  reaches[0][static_cast<size_t>(ancestor)] = 1;
  for (int r = 1; r < deepest; ++r) {
    for (const int rin : generations[static_cast<size_t>(deepest - r - 1)]) {
      const uint16_t father = source.father(rin);
      const uint16_t mother = source.mother(rin);
      if ((father != 0 && reaches[r - 1][father]) || (mother != 0 && reaches[r - 1][mother])) {
        reaches[r][static_cast<size_t>(rin)] = 1;
      }
    }
  }

  // The highest number: from the descendant up, the mother whenever the
  // ancestor can be reached through her in the generations left.
  std::vector<int> up{descendant};
  std::vector<double> numbers{1};
  for (int g = 2; g <= deepest; ++g) {
    const int rin = up.back();
    const RinSet& through = reaches[static_cast<size_t>(deepest - g)];
    const uint16_t mother = source.mother(rin);
    const uint16_t father = source.father(rin);
    if (mother != 0 && through[mother]) {
      up.push_back(mother);
      numbers.push_back(numbers.back() * 2 + 1);
    } else if (father != 0 && through[father]) {
      up.push_back(father);
      numbers.push_back(numbers.back() * 2);
    } else {
      return std::nullopt;  // cannot happen: the ancestor was reached
    }
  }
  DescentLine line;
  line.rins.assign(up.rbegin(), up.rend());
  line.numbers.assign(numbers.rbegin(), numbers.rend());
  return line;
}

std::optional<DescentLine> descentLineThrough(const Source& source, const std::vector<int>& rins) {
  if (rins.size() < 2 || rins.size() > static_cast<size_t>(kIndexGenerations)) return std::nullopt;
  std::vector<double> numbers(rins.size(), 1);
  for (size_t i = rins.size() - 1; i > 0; --i) {
    const int child = rins[i];
    const int parent = rins[i - 1];
    if (parent > 0 && source.mother(child) == parent) {
      numbers[i - 1] = numbers[i] * 2 + 1;
    } else if (parent > 0 && source.father(child) == parent) {
      numbers[i - 1] = numbers[i] * 2;
    } else {
      return std::nullopt;
    }
  }
  return DescentLine{rins, numbers};
}

bool writeDescentChart(Source& source, const DescentLine& line, const std::string& title) {
  Program& p = source.program();
  p.files.closeAllQuietly();
  p.files.volume()->put(p.indexName, lineIndexBytes(source, line));
  const DescentOutcome outcome =
      drawDescentLine(p, line.rins.front(), line.rins.back(), &title);
  p.files.volume()->remove(p.indexName);
  return outcome == DescentOutcome::Complete;
}

int runDescent(const std::vector<std::string>& arguments, CommandIo& io) {
  const std::string_view usage = findCommand("descent")->usage;
  Arguments a;
  if (!a.parse(arguments, {"title", "output", "encoding"}, {})) {
    return usageError(io, a.error(), usage);
  }
  if (a.words().size() != 3) {
    return usageError(io, "descent takes SOURCE, ANCESTOR and DESCENDANT", usage);
  }
  ChartOptions options;
  std::string error;
  if (!readChartOptions(a, options, error)) return usageError(io, error, usage);
  const std::string title = typedTitle(a.value("title").value_or(""));

  const std::unique_ptr<Source> source = openSourceOrSay(a.words()[0], io);
  if (!source) return kExitFailed;
  const std::string name = sourceName(a.words()[0]);
  const ResolvedPerson ancestor = resolvePerson(*source, a.words()[1], io.messages, name);
  if (ancestor.outcome != ResolvedPerson::Outcome::kFound) return exitStatusOf(ancestor);
  const ResolvedPerson descendant = resolvePerson(*source, a.words()[2], io.messages, name);
  if (descendant.outcome != ResolvedPerson::Outcome::kFound) return exitStatusOf(descendant);

  const std::optional<DescentLine> line =
      findDescentLine(*source, ancestor.rin, descendant.rin);
  if (!line) {
    return fail(io,
                "no line of descent from " + named(*source, ancestor.rin) + " down to " +
                    named(*source, descendant.rin) + " in " + name,
                kExitNotFound);
  }
  bool complete = true;
  const int status = writeChart(*source, options, io, [&](Program&) {
    complete = writeDescentChart(*source, *line, title);
  });
  if (status == kExitDone && !complete) {
    return fail(io, "the line from " + named(*source, ancestor.rin) + " down to " +
                        named(*source, descendant.rin) + " could not be drawn whole",
                kExitFailed);
  }
  return status;
}

}  // namespace korvel::commands
