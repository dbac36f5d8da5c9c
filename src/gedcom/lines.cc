#include "gedcom/lines.h"

#include <algorithm>
#include <cstring>

#include "gedcom/gedcom_error.h"

namespace korvel::gedcom {
namespace {

// Levels above this are no GEDCOM that any program writes; the limit keeps
// a damaged file from building an endless chain of open lines.
constexpr int kMaxLevel = 99;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isTagCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

size_t LineReader::find(char c) const {
  const void* at = std::memchr(text_.data() + position_, c, text_.size() - position_);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
}

bool mayBeginGedcom(std::string_view head) {
  size_t i = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  else if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") i = 2;
  bool zeroOnly = true;
  for (; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '\0') continue;
    zeroOnly = false;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '0';
  }
  return !(zeroOnly && head.size() >= kGedcomReadBlock);
}

void readGedcomInput(std::istream& in, std::string& data) {
  char block[kGedcomReadBlock];
  bool first = true;
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    data.append(block, static_cast<size_t>(in.gcount()));
    if (first && data.size() >= sizeof block) {
      first = false;
      if (!mayBeginGedcom(data)) return;
    }
  }
}

bool LineReader::next(GedcomLine& line) {
  for (;;) {
    if (position_ >= text_.size()) return false;
    // The line ends at the first CR or LF.  Both are found with memchr,
    // which is far quicker than a loop over the characters, and each one
    // found is kept until the reader passes it: a file with only CR line
    // ends (or only LF) is then still read in one pass, not one pass over
    // the rest of the file per line.
    if (nextLf_ == kNotLooked || nextLf_ < position_) nextLf_ = find('\n');
    if (nextCr_ == kNotLooked || nextCr_ < position_) nextCr_ = find('\r');
    const size_t end = std::min(nextLf_, nextCr_);
    std::string_view text = text_.substr(position_, end - position_);
    position_ = end;
    if (position_ < text_.size()) {
      const bool pair =
          text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n';
      position_ += pair ? 2 : 1;
    }
    ++lineNumber_;

    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) continue;  // a blank line

    line = GedcomLine{};
    line.number = lineNumber_;
    const size_t levelStart = i;
    int level = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (level <= kMaxLevel) level = level * 10 + (text[i] - '0');
      ++i;
    }
    if (i == levelStart) throw GedcomError(lineNumber_, "not a GEDCOM line (no level number)");
    if (level > kMaxLevel) throw GedcomError(lineNumber_, "level number above 99");
    line.level = level;
    if (i == text.size() || !isBlank(text[i])) {
      throw GedcomError(lineNumber_, "not a GEDCOM line (no tag after the level number)");
    }
    while (i < text.size() && isBlank(text[i])) ++i;

    if (i < text.size() && text[i] == '@') {
      const size_t close = text.find('@', i + 1);
      if (close == std::string_view::npos || close == i + 1) {
        throw GedcomError(lineNumber_, "a cross-reference id without its closing \"@\"");
      }
      line.xref = text.substr(i + 1, close - i - 1);
      i = close + 1;
      if (i == text.size() || !isBlank(text[i])) {
        throw GedcomError(lineNumber_, "not a GEDCOM line (no tag after the cross-reference id)");
      }
      while (i < text.size() && isBlank(text[i])) ++i;
    }

    const size_t tagStart = i;
    while (i < text.size() && !isBlank(text[i])) {
      if (!isTagCharacter(text[i])) {
        throw GedcomError(lineNumber_,
                          "not a GEDCOM line (a tag holds only letters, digits and _)");
      }
      ++i;
    }
    if (i == tagStart) throw GedcomError(lineNumber_, "not a GEDCOM line (no tag)");
    line.tag = text.substr(tagStart, i - tagStart);
    // The value follows the one delimiter after the tag; blanks beyond it
    // belong to the value (a CONC line may begin with one).
    if (i < text.size()) line.value = text.substr(i + 1);
    return true;
  }
}

static_assert(sizeof(GedcomRecords::Stored) == 32, "a kept line takes 32 bytes");

Node GedcomRecords::node(int n) const {
  const Stored& s = nodes_[n];
  Node out;
  out.tag = tagOf(s);
  out.xref = text_.substr(s.xrefAt, s.xrefLength);
  out.value = s.valueLength == 0 ? std::string_view{}
                                 : text_.substr(s.tagAt + s.tagLength + 1, s.valueLength);
  out.line = s.line;
  out.firstChild = s.firstChild;
  out.nextSibling = s.nextSibling;
  if (s.lastContinuation >= 0) {
    auto [at, added] = joined_.try_emplace(n);
    if (added) {
      std::vector<int> order;
      for (int c = s.lastContinuation; c >= 0; c = continuations_[c].previous) order.push_back(c);
      std::string& value = at->second;
      value.assign(out.value);
      for (auto c = order.rbegin(); c != order.rend(); ++c) {
        if (continuations_[*c].lineBreak) value.push_back('\n');
        value.append(text_.substr(continuations_[*c].at, continuations_[*c].length));
      }
    }
    out.value = at->second;
  }
  return out;
}

int GedcomRecords::child(int n, std::string_view tag) const {
  for (int c = nodes_[n].firstChild; c >= 0; c = nodes_[c].nextSibling) {
    if (tagOf(nodes_[c]) == tag) return c;
  }
  return -1;
}

int GedcomRecords::nextSame(int n) const {
  const std::string_view tag = tagOf(nodes_[n]);
  for (int c = nodes_[n].nextSibling; c >= 0; c = nodes_[c].nextSibling) {
    if (tagOf(nodes_[c]) == tag) return c;
  }
  return -1;
}

GedcomRecords readGedcomRecords(std::string_view text) {
  GedcomRecords out;
  if (text.size() >= (uint64_t{1} << 32)) {
    throw GedcomError(0, "the file is 4 GB or larger, more than any family tree holds");
  }
  out.text_ = text;
  auto at = [&](std::string_view part) {
    return part.empty() ? 0u : static_cast<uint32_t>(part.data() - text.data());
  };
  auto stored = [&](const GedcomLine& line) {
    if (line.tag.size() > 0xFFFF || line.xref.size() > 0xFFFF) {
      throw GedcomError(line.number, "a tag or id of more than 65,535 characters");
    }
    GedcomRecords::Stored s;
    s.tagAt = at(line.tag);
    s.tagLength = static_cast<uint16_t>(line.tag.size());
    s.xrefAt = at(line.xref);
    s.xrefLength = static_cast<uint16_t>(line.xref.size());
    s.valueLength = static_cast<uint32_t>(line.value.size());
    s.line = line.number;
    return s;
  };
  // One node at most per line: counting the line ends first spares the
  // copies of a growing vector.
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (lines == 1) {
    for (char c : text) lines += c == '\r';
  }
  out.nodes_.reserve(lines);
  LineReader reader(text);
  GedcomLine line;
  // The open line at each level: a node number, or -1 for a line that is
  // passed over (and so are the lines below it).
  std::vector<int> open;
  // The last child of each open node, to append siblings in order.
  std::vector<int> lastChild;
  bool first = true;
  bool ended = false;
  int lastLine = 0;
  while (reader.next(line)) {
    lastLine = line.number;
    if (first) {
      if (line.level != 0 || line.tag != "HEAD") {
        throw GedcomError(line.number, "not a GEDCOM file (it does not begin with \"0 HEAD\")");
      }
      first = false;
    }
    if (line.level > static_cast<int>(open.size())) {
      throw GedcomError(line.number, "level " + std::to_string(line.level) + " follows level " +
                                         std::to_string(static_cast<int>(open.size()) - 1));
    }
    open.resize(line.level);
    lastChild.resize(line.level);
    if (line.level == 0) {
      if (line.tag == "CONC" || line.tag == "CONT") {
        throw GedcomError(line.number, std::string(line.tag) + " with nothing to continue");
      }
      if (line.tag == "TRLR") {
        ended = true;
        break;
      }
      if (line.tag == "HEAD" || line.tag == "INDI" || line.tag == "FAM") {
        const int n = static_cast<int>(out.nodes_.size());
        out.nodes_.push_back(stored(line));
        out.records_.push_back(n);
        open.push_back(n);
      } else {
        ++out.passedOver_[std::string(line.tag)];
        open.push_back(-1);
      }
      lastChild.push_back(-1);
      continue;
    }
    const int parent = open[line.level - 1];
    if (parent < 0) {
      open.push_back(-1);
      lastChild.push_back(-1);
      continue;
    }
    if (line.tag == "CONC" || line.tag == "CONT") {
      // Noted, to be joined when the value is asked for.
      GedcomRecords::Stored& continued = out.nodes_[parent];
      const int c = static_cast<int>(out.continuations_.size());
      out.continuations_.push_back({at(line.value), static_cast<uint32_t>(line.value.size()),
                                    continued.lastContinuation, line.tag == "CONT"});
      continued.lastContinuation = c;
      open.push_back(-1);  // nothing belongs below a continuation
      lastChild.push_back(-1);
      continue;
    }
    const int n = static_cast<int>(out.nodes_.size());
    out.nodes_.push_back(stored(line));
    int& last = lastChild[line.level - 1];
    if (last < 0) {
      out.nodes_[parent].firstChild = n;
    } else {
      out.nodes_[last].nextSibling = n;
    }
    last = n;
    open.push_back(n);
    lastChild.push_back(-1);
  }
  if (first) throw GedcomError(0, "the file is empty");
  if (!ended) {
    throw GedcomError(lastLine, "the file ends without \"0 TRLR\" (is it cut short?)");
  }
  out.lineCount_ = lastLine;
  // After the end, records are counted up to the first line that is none.
  try {
    while (reader.next(line)) {
      if (line.level == 0 && (line.tag == "INDI" || line.tag == "FAM")) ++out.recordsAfterEnd_;
    }
  } catch (const GedcomError&) {
  }
  return out;
}

}  // namespace korvel::gedcom
