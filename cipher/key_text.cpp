#include "cipher/key_text.h"

#include <iconv.h>

#include <cstring>
#include <string_view>

#include "cipher/keystream.h"
#include "platform/kernel/text_units.h"

namespace {

constexpr size_t kKeyCharacters = sizeof KeyBuffer - 1;

// One character into its code page 1252 byte; false when the code page has
// none for it. A character alone, so that a refusal is always this one's.
bool ToCodePage(iconv_t converter, std::string_view character, unsigned char* byte) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(character.data());
  size_t in_left = character.size();
  char out[4];
  char* out_at = out;
  size_t out_left = sizeof out;
  const bool one_byte = iconv(converter, &in, &in_left, &out_at, &out_left) != static_cast<size_t>(-1) &&
                        in_left == 0 && out_at - out == 1;
  if (one_byte) *byte = static_cast<unsigned char>(out[0]);
  explicit_bzero(out, sizeof out);
  return one_byte;
}

}  // namespace

KeyTextResult SetKeyFromText(const char* utf8) {
  std::memset(KeyBuffer, 0, sizeof KeyBuffer);
  std::string_view typed = utf8 != nullptr ? utf8 : "";
  if (typed.empty()) return KeyTextResult::Empty;
  // A stray byte is no character of any code page; it is refused with the rest.
  if (!text::IsValidUtf8(typed.substr(0, text::BytesOfCharacters(typed, kKeyCharacters))))
    return KeyTextResult::NotInCodePage;

  const iconv_t converter = iconv_open("CP1252", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return KeyTextResult::NotInCodePage;
  unsigned char key[sizeof KeyBuffer] = {};
  bool held = true;
  size_t at = 0;
  for (size_t i = 0; held && i < kKeyCharacters && at < typed.size(); ++i) {
    size_t next = text::NextBoundary(typed, at);
    held = ToCodePage(converter, typed.substr(at, next - at), &key[i]);
    at = next;
  }
  iconv_close(converter);
  if (held) std::memcpy(KeyBuffer, key, sizeof KeyBuffer);
  explicit_bzero(key, sizeof key);
  return held ? KeyTextResult::Ok : KeyTextResult::NotInCodePage;
}
