#include "commands/soundex.h"

namespace korvel {
namespace {

// The digit of a letter a to z; '0' for the vowels (and y), which separate
// equal digits, and 0 for h and w, which do not.
constexpr char kDigits[26] = {
    //  a    b    c    d    e    f    g    h    i    j    k    l    m
    '0', '1', '2', '3', '0', '1', '2', 0, '0', '2', '2', '4', '5',
    //  n    o    p    q    r    s    t    u    v    w    x    y    z
    '5', '0', '1', '2', '6', '2', '3', '0', '1', 0, '2', '0', '2',
};

}  // namespace

std::string americanSoundex(std::string_view folded) {
  std::string code;
  char previous = 0;
  for (char c : folded) {
    if (c < 'a' || c > 'z') continue;
    const char digit = kDigits[c - 'a'];
    if (code.empty()) {
      code += static_cast<char>(c - 'a' + 'A');
      previous = digit;
      continue;
    }
    if (digit == 0) continue;  // h and w: the digit before still counts
    if (digit != '0' && digit != previous) {
      code += digit;
      if (code.size() == 4) return code;
    }
    previous = digit;
  }
  if (!code.empty()) code.append(4 - code.size(), '0');
  return code;
}

}  // namespace korvel
