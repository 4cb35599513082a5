/*
 * Checks how the UTF-8 text of a key turns into code page 1252 bytes in the global KeyBuffer. Each
 * case dirties the buffer, converts the text and compares the whole buffer, so leftovers behind a
 * shorter or refused key show up. Only the first nineteen characters count, and one of them
 * outside the code page refuses the whole text.
 */
#include "cipher/key_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cipher/keystream.h"

namespace {

// The name becomes part of the test name, so it may hold only letters, digits and underscores. The
// key must fit into KeyBuffer, as it is copied without a check.
struct KeyCase {
  const char* name;
  const char* typed;  // UTF-8, as the key field holds it
  KeyTextResult result;
  std::string key;  // code page 1252; all zero when refused
};

class KeyText : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyText, BecomesCodePage1252BytesOrIsRefusedWhole) {
  const KeyCase& c = GetParam();
  std::memset(KeyBuffer, 0xAA, sizeof KeyBuffer);  // what a key before left
  EXPECT_EQ(SetKeyFromText(c.typed), c.result);
  unsigned char expected[sizeof KeyBuffer] = {};
  std::memcpy(expected, c.key.data(), c.key.size());
  // Strings built with an explicit length compare past zero bytes, where a C string comparison
  // would stop at the first.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(KeyBuffer), sizeof KeyBuffer),
            std::string(reinterpret_cast<char*>(expected), sizeof expected))
      << "the bytes behind the key are zero";
}

// The limit counts characters: nineteen umlauts are 38 bytes of UTF-8 and all fit. A cut after 19
// bytes would split the tenth.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyText,
    ::testing::Values(KeyCase{"Ascii", "Geheim7", KeyTextResult::Ok, "Geheim7"},
                      KeyCase{"UmlautsAndEuro", "Schlüssel€7", KeyTextResult::Ok,
                              "Schl\xFCssel\x80"
                              "7"},
                      KeyCase{"TheCodePagesOwnRow", "„Š‰Ÿ…", KeyTextResult::Ok, "\x84\x8A\x89\x9F\x85"},
                      KeyCase{"NineteenCharactersWhole", "äöüÄÖÜßéèêáàâíìîóòô", KeyTextResult::Ok,
                              "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xE9\xE8\xEA\xE1\xE0\xE2\xED\xEC\xEE\xF3\xF2\xF4"},
                      KeyCase{"LongerCutToNineteenCharactersNotBytes", "üüüüüüüüüüüüüüüüüüüüüüüü", KeyTextResult::Ok,
                              std::string(19, '\xFC')},
                      KeyCase{"TwentyFiveCut", "abcdefghijklmnopqrstuvwxy", KeyTextResult::Ok, "abcdefghijklmnopqrs"},
                      KeyCase{"Empty", "", KeyTextResult::Empty, ""},
                      KeyCase{"PolishL", "łódź", KeyTextResult::NotInCodePage, ""},
                      KeyCase{"Cyrillic", "Ключ", KeyTextResult::NotInCodePage, ""},
                      KeyCase{"Emoji", "key😀", KeyTextResult::NotInCodePage, ""},
                      KeyCase{"NotUtf8", "ab\xFC", KeyTextResult::NotInCodePage, ""},
                      // Only the characters that count are looked at.
                      KeyCase{"RefusedOnlyWithinTheFirstNineteen", "abcdefghijklmnopqrsł", KeyTextResult::Ok,
                              "abcdefghijklmnopqrs"},
                      KeyCase{"RefusedAtTheNineteenth", "abcdefghijklmnopqrł", KeyTextResult::NotInCodePage, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A null pointer gives the same result as empty text, and the length read afterwards is 0.
TEST(KeyText, ANullKeyIsEmpty) {
  EXPECT_EQ(SetKeyFromText(nullptr), KeyTextResult::Empty);
  EXPECT_EQ(KeyTextLength(), 0);
}

}  // namespace
