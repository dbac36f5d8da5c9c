// The character sets of GEDCOM files as genealogy programs write them, and
// the way from their texts to the code page 437 bytes that PAF 2 stores.
//
// A file is decoded once, as a whole, into UTF-8; everything after that
// (lines, records, names, places, dates) works on UTF-8.  Which set a file
// uses is decided, in this order, by:
//   - a byte-order mark: EF BB BF is UTF-8, FF FE and FE FF are UTF-16
//     little and big endian (UTF-16 is also recognised without a mark, by
//     the zero byte beside the "0" that begins every GEDCOM file);
//   - the header's "1 CHAR" line: UTF-8 / UTF8; UNICODE (UTF-16 by its
//     mark or zero bytes, as above, otherwise UTF-8 when the bytes are);
//     ANSI / WINDOWS / IBM WINDOWS / CP1252 / WINDOWS-1252 and ASCII
//     (Windows-1252; files that say ASCII often hold such letters);
//     ISO-8859-1 / LATIN1 (Latin-1); MACINTOSH (Mac Roman); ANSEL;
//     IBMPC / CP437 (code page 437);
//   - without a CHAR line, or with a value not known here: UTF-8 when the
//     bytes are well-formed UTF-8, otherwise Windows-1252.  Such a file is
//     never refused; `DecodedFile::reason` says how it was read.
//
// ANSEL (the GEDCOM 5.5 default) keeps a diacritic as a byte from 0xE0 to
// 0xFE in front of the letter it belongs to; decoded, the combining mark
// follows its letter, as Unicode wants, and the pair is composed when the
// text becomes code page 437.
#pragma once

#include <string>
#include <string_view>

namespace korvel::gedcom {

enum class Charset { kUtf8, kUtf16Le, kUtf16Be, kWindows1252, kLatin1, kMacRoman, kAnsel, kCp437 };

// The name of a character set as the import summary shows it.
const char* charsetName(Charset charset);

struct DecodedFile {
  std::string utf8;  // the whole file as UTF-8, byte-order mark removed
  Charset charset;
  // Why the set was taken from the bytes, the header naming none or one
  // not read here ("the header's CHAR X is no character set read here, and
  // the bytes are UTF-8"); empty when the header (or a mark) decided.
  std::string reason;
};

// Decodes a whole GEDCOM file.  Throws GedcomError naming the line for bytes
// that are not what the file's character set allows (broken UTF-8 in a file
// that says UTF-8, half a UTF-16 character).
DecodedFile decodeGedcomFile(std::string bytes);

// ANSEL bytes to UTF-8 (combining marks after their letter; undefined bytes
// become U+FFFD).
std::string anselToUtf8(std::string_view ansel);
// Windows-1252 bytes to UTF-8 (the five undefined bytes become U+FFFD).
std::string windows1252ToUtf8(std::string_view bytes);
// Latin-1 (ISO-8859-1) bytes to UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
// Mac Roman bytes to UTF-8.
std::string macRomanToUtf8(std::string_view bytes);

// A text in code page 437 for a PAF piece.  A letter with a combining mark
// is composed first ("e" + U+0301 is "é").  A character that code page 437
// lacks becomes its nearest letters ("ł" "l", "Ő" "O", "œ" "oe", "“" '"')
// or, when there is none, "?"; each such character adds 1 to `approximated`.
// Control characters (a line break from CONT) become blanks.
std::string toCp437Piece(std::string_view utf8, int& approximated);

}  // namespace korvel::gedcom
