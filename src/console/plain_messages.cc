/*
 * Sets up no put area, so bytes pass through shown() straight to the target and sync() has only
 * the target to flush.
 */
#include "console/plain_messages.h"

namespace korvel {

char PlainMessages::shown(char c) {
  // As a signed char, 0xC3 would be negative and become "?".
  const auto byte = static_cast<unsigned char>(c);
  if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) return '?';
  return c;
}

PlainMessages::int_type PlainMessages::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return target_->sputc(shown(traits_type::to_char_type(c)));
}

std::streamsize PlainMessages::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    // A short count tells where the target stopped.
    if (traits_type::eq_int_type(target_->sputc(shown(s[i])), traits_type::eof())) return i;
  }
  return n;
}

int PlainMessages::sync() { return target_->pubsync(); }

}  // namespace korvel
