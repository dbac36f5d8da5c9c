/*
 * Appends each GEDCOM line to one growing string, so the order of calls is the order of the file.
 */
#include "gedcom/writer.h"

namespace korvel::gedcom {

void GedcomWriter::levelAndTag(int level, std::string_view tag) {
  // Makes one digit, so level must be 0 to 9; 10 would give ":".
  text_ += static_cast<char>('0' + level);
  text_ += ' ';
  text_ += tag;
}

void GedcomWriter::line(int level, std::string_view tag, std::string_view value) {
  levelAndTag(level, tag);
  if (!value.empty()) {
    text_ += ' ';
    // Each pass moves the text through the next "@" and adds another: "a@b" becomes "a@@b".
    for (size_t at = value.find('@'); at != std::string_view::npos; at = value.find('@')) {
      text_.append(value.substr(0, at + 1));
      text_ += '@';
      value.remove_prefix(at + 1);
    }
    text_.append(value);
  }
  text_ += '\n';
}

void GedcomWriter::record(std::string_view xref, std::string_view tag) {
  text_ += "0 @";
  text_ += xref;
  text_ += "@ ";
  text_ += tag;
  text_ += '\n';
}

void GedcomWriter::pointer(int level, std::string_view tag, std::string_view xref) {
  levelAndTag(level, tag);
  // These "@"s stay single, as they delimit the id.
  text_ += " @";
  text_ += xref;
  text_ += "@\n";
}

}  // namespace korvel::gedcom
