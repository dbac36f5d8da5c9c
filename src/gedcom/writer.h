// GEDCOM lines, written into a text in memory.
//
// A GEDCOM file is a sequence of lines "LEVEL [@XREF@] TAG [VALUE]", each
// ended here by a line feed (the platform's line end; GEDCOM allows CR, LF or
// CR LF).  Values are UTF-8.  An "@" in a value is written doubled, as GEDCOM
// asks, so that no value can be read as a cross-reference.
#pragma once

#include <string>
#include <string_view>

namespace korvel::gedcom {

class GedcomWriter {
 public:
  // "LEVEL TAG" or "LEVEL TAG VALUE" (no value when it is empty).
  void line(int level, std::string_view tag, std::string_view value = {});
  // "LEVEL @XREF@ TAG": the start of a record.
  void record(std::string_view xref, std::string_view tag);
  // "LEVEL TAG @XREF@": a link to a record.
  void pointer(int level, std::string_view tag, std::string_view xref);

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }
  void reserve(size_t bytes) { text_.reserve(bytes); }

 private:
  void levelAndTag(int level, std::string_view tag);
  std::string text_;
};

}  // namespace korvel::gedcom
