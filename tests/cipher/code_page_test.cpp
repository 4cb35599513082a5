#include "platform/kernel/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Conversion {
  const char* cp1252;
  const char* utf8;
};

// Umlauts, the euro sign from the 0x80 row, and an unassigned byte, which
// must survive the way there and back as the C1 control of its number.
constexpr Conversion kConversions[] = {
    {"", ""},
    {"Schl\xFCssel", "Schl\xC3\xBCssel"},
    {"\x80" "5", "\xE2\x82\xAC" "5"},
    {"a\x81" "b", "a\xC2\x81" "b"},
    {"\x9D", "\xC2\x9D"},
};

TEST(CodePage, ConvertsBothWays) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(codepage::ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(codepage::FromUtf8(c.utf8), std::optional<std::string>(c.cp1252));
  }
}

TEST(CodePage, RefusesWhatItCannotHoldAsAWhole) {
  EXPECT_EQ(codepage::FromUtf8("\xE2\x86\x92"), std::nullopt);  // an arrow
  EXPECT_EQ(codepage::FromUtf8("a\xFF"), std::nullopt);         // not UTF-8
}

struct Replacing {
  const char* utf8;
  const char* replacement;
  const char* cp1252;
  bool lossy;
};

constexpr Replacing kReplacing[] = {
    {"Gr\xC3\xBC\xC3\x9F" "e", "?", "Gr\xFC\xDF" "e", false},
    {"a\xE2\x86\x92" "b", "?", "a?b", true},
    {"a\xE2\x86\x92" "b", "", "ab", true},
    {"\xF0\x9F\x94\x91\xE2\x82\xAC", "?", "?\x80", true},  // a four-byte character, then the euro
    {"x\xFF" "y", "?", "x?y", true},                       // a stray byte costs only itself
    {"end\xC3", "?", "end?", true},                        // cut off inside a character
};

TEST(CodePage, ReplacesOnlyTheCharactersItCannotHold) {
  for (const Replacing& r : kReplacing) {
    SCOPED_TRACE(r.utf8);
    bool lossy = !r.lossy;
    EXPECT_EQ(codepage::FromUtf8Replacing(r.utf8, r.replacement, &lossy), r.cp1252);
    EXPECT_EQ(lossy, r.lossy);
  }
}

}  // namespace
