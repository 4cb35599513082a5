#include "code_page.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace codepage {
namespace {

// The unassigned bytes of code page 1252 are not in iconv's table; the
// desktop never sends them, but a byte read from a name must still round-trip.
bool IsUnassigned(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> Run(std::string_view in) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string ToUtf8(std::string_view cp1252) {
  thread_local Converter to_utf8("UTF-8", "CP1252");
  std::string out;
  size_t start = 0;
  // Convert runs of assigned bytes through iconv and pass the unassigned ones
  // through as the C1 control of the same number.
  for (size_t i = 0; i <= cp1252.size(); ++i) {
    if (i < cp1252.size() && !IsUnassigned(static_cast<unsigned char>(cp1252[i]))) continue;
    if (i > start) out += to_utf8.Run(cp1252.substr(start, i - start)).value_or("");
    if (i < cp1252.size()) {
      out += static_cast<char>(0xC2);
      out += cp1252[i];
    }
    start = i + 1;
  }
  return out;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
  thread_local Converter from_utf8("CP1252", "UTF-8");
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i + 1 <= utf8.size(); ++i) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead != 0xC2 || i + 1 >= utf8.size() || !IsUnassigned(static_cast<unsigned char>(utf8[i + 1]))) continue;
    if (i > start) {
      auto part = from_utf8.Run(utf8.substr(start, i - start));
      if (!part) return std::nullopt;
      out += *part;
    }
    out += utf8[i + 1];
    start = i + 2;
    ++i;
  }
  if (start < utf8.size()) {
    auto part = from_utf8.Run(utf8.substr(start));
    if (!part) return std::nullopt;
    out += *part;
  }
  return out;
}

std::string FromUtf8Replacing(std::string_view utf8, std::string_view replacement, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  std::string text;
  while (!utf8.empty()) {
    const size_t length = std::min(SequenceLength(static_cast<unsigned char>(utf8.front())), utf8.size());
    if (std::optional<std::string> piece = FromUtf8(utf8.substr(0, length))) {
      text += *piece;
    } else {
      text += replacement;
      if (lossy != nullptr) *lossy = true;
    }
    utf8.remove_prefix(length);
  }
  return text;
}

}  // namespace codepage
