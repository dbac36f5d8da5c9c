// The shape of a UTF-8 sequence, shared by the text translation and the key
// decoder so that both accept exactly the well-formed sequences.
#pragma once

#include <cstdint>

namespace korvel {

// For a lead byte, the number of continuation bytes that follow (1 to 3), or
// -1 when the byte cannot begin a sequence (ASCII is not asked about).  The
// first continuation must lie in [low, high]; the later ones in [0x80, 0xBF].
// The narrowed ranges leave out overlong forms, surrogates and code points
// beyond U+10FFFF.
int utf8Continuations(uint8_t lead, uint8_t& low, uint8_t& high);

// The value bits that a lead byte of a sequence with `count` continuations
// carries.
inline char32_t utf8LeadBits(uint8_t lead, int count) { return lead & (0x3F >> count); }

}  // namespace korvel
