#include "commands/name_match.h"

#include "commands/soundex.h"
#include "commands/text_fold.h"

namespace korvel {
namespace {

// More query words than this are never matched (no name has so many words
// that each of them could be taken by one).
constexpr size_t kMaxQueryWords = 31;

// The words of a person's name that the query words may take, each with the
// set of query words (a bit per word) that it can take.
struct Slots {
  uint32_t masks[kMaxQueryWords + 1];
  size_t count = 0;
  void add(uint32_t mask) {
    if (mask != 0 && count < kMaxQueryWords + 1) masks[count++] = mask;
  }
};

// Tries to give query word `word` a slot, moving words already placed to
// other slots where needed (an augmenting path); `owner` holds the word in
// each slot, or -1.
bool place(const Slots& slots, size_t word, int* owner, uint32_t& visited) {
  const uint32_t bit = uint32_t{1} << word;
  for (size_t s = 0; s < slots.count; ++s) {
    const uint32_t slotBit = uint32_t{1} << s;
    if ((slots.masks[s] & bit) == 0 || (visited & slotBit) != 0) continue;
    visited |= slotBit;
    if (owner[s] < 0 || place(slots, static_cast<size_t>(owner[s]), owner, visited)) {
      owner[s] = static_cast<int>(word);
      return true;
    }
  }
  return false;
}

// Whether each of the `wordCount` query words but those in `skip` can have
// a slot of its own: a matching of words to slots, found in polynomial time
// whatever the query.
bool assignAll(const Slots& slots, size_t wordCount, uint32_t skip = 0) {
  int owner[kMaxQueryWords + 1];
  for (int& o : owner) o = -1;
  for (size_t w = 0; w < wordCount; ++w) {
    if ((skip >> w) & 1) continue;
    uint32_t visited = 0;
    if (!place(slots, w, owner, visited)) return false;
  }
  return true;
}

PieceKey keyOfWords(std::vector<std::string> words) {
  PieceKey key;
  key.words = std::move(words);
  std::string whole;
  for (const std::string& w : key.words) whole += w;
  key.soundexCodes.push_back(americanSoundex(whole));
  if (key.words.size() > 1) {
    for (const std::string& w : key.words) key.soundexCodes.push_back(americanSoundex(w));
  }
  return key;
}

}  // namespace

PieceKey pieceKeyOf(std::string_view cp437Piece) {
  return keyOfWords(searchWordsOfCp437(cp437Piece));
}

PieceKey pieceKeyOfUtf8(std::string_view utf8Piece) {
  return keyOfWords(searchWordsOfUtf8(utf8Piece));
}

NameMatcher::NameMatcher(const std::vector<std::string>& query, bool soundex) : soundex_(soundex) {
  for (const std::string& argument : query) {
    for (std::string& w : searchWordsOfUtf8(argument)) words_.push_back(std::move(w));
  }
  for (const std::string& w : words_) codes_.push_back(americanSoundex(w));
}

bool NameMatcher::matches(const PieceKey& surname, const PieceKey& given1,
                          const PieceKey& given2) const {
  const size_t n = words_.size();
  if (n == 0 || n > kMaxQueryWords) return false;
  Slots slots;
  uint32_t covered = 0;
  auto beginnings = [&](const std::string& nameWord) {
    uint32_t mask = 0;
    for (size_t i = 0; i < n; ++i) {
      if (nameWord.starts_with(words_[i])) mask |= uint32_t{1} << i;
    }
    return mask;
  };
  uint32_t surnameMask = 0;  // Soundex: the words with the surname's code
  if (soundex_) {
    for (size_t i = 0; i < n; ++i) {
      if (codes_[i].empty()) continue;
      for (const std::string& code : surname.soundexCodes) {
        if (code == codes_[i]) surnameMask |= uint32_t{1} << i;
      }
    }
    covered |= surnameMask;
  } else {
    for (const std::string& w : surname.words) {
      const uint32_t mask = beginnings(w);
      slots.add(mask);
      covered |= mask;
    }
  }
  for (const PieceKey* given : {&given1, &given2}) {
    for (const std::string& w : given->words) {
      const uint32_t mask = beginnings(w);
      slots.add(mask);
      covered |= mask;
    }
  }
  const uint32_t all = n == 32 ? ~uint32_t{0} : (uint32_t{1} << n) - 1;
  if (covered != all) return false;
  if (!soundex_) return slots.count >= n && assignAll(slots, n);
  // One word is the surname's, by its code; the others begin given names.
  if (slots.count + 1 < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (((surnameMask >> i) & 1) && assignAll(slots, n, uint32_t{1} << i)) return true;
  }
  return false;
}

}  // namespace korvel
