#pragma once
// Text inside the program is code page 1252, as the old platform kept it. It
// becomes UTF-8 only where it meets the desktop or the file system.
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// Every code page 1252 byte has a meaning; the five unassigned ones (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
std::string ToUtf8(std::string_view cp1252);

// Empty when the text is not valid UTF-8 or holds a character that code page
// 1252 cannot hold.
std::optional<std::string> FromUtf8(std::string_view utf8);

// Character by character, so that one character the code page cannot hold, or
// one byte that starts no UTF-8 character, costs only itself: each becomes
// `replacement`, and `lossy`, if given, says whether any did.
std::string FromUtf8Replacing(std::string_view utf8, std::string_view replacement, bool* lossy = nullptr);

}  // namespace codepage
