// The name search of `korvel find`, also used for a PERSON given by name.
//
// Each word of the query must begin a word of the person's name (surname or
// given names), a different one for each word of the query, in any order,
// in search form (text_fold.h): "harr" finds Harrow, "muller" and "MÜLL"
// find Müller, "thomas harrow" and "harrow thomas" the same people.  With
// Soundex, one query word must have the surname's American Soundex code
// (the code of the whole surname, or of one of its words, as for "van der
// Berg"): a search for a surname and its variant spellings; the other words
// still begin given names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// One name piece prepared for matching: its search words and, for a
// surname, their Soundex codes.
struct PieceKey {
  std::vector<std::string> words;
  std::vector<std::string> soundexCodes;  // the whole piece first, then each word
};

// A stored piece (code page 437 text) prepared for matching.
PieceKey pieceKeyOf(std::string_view cp437Piece);
// A piece as a GEDCOM file wrote it (UTF-8) prepared for matching.
PieceKey pieceKeyOfUtf8(std::string_view utf8Piece);

class NameMatcher {
 public:
  // `query` are the NAME arguments as typed (UTF-8), each of which may hold
  // several words.
  NameMatcher(const std::vector<std::string>& query, bool soundex);

  // Whether the query has a word at all (a query of blanks and signs has
  // none, and matches nobody).
  bool empty() const { return words_.empty(); }
  const std::vector<std::string>& words() const { return words_; }

  // Whether the person with these pieces is found.
  bool matches(const PieceKey& surname, const PieceKey& given1, const PieceKey& given2) const;

 private:
  std::vector<std::string> words_;
  std::vector<std::string> codes_;  // Soundex code of each word
  bool soundex_ = false;
};

}  // namespace korvel
