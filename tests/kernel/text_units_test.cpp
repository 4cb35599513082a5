/*
 * Pins how the text helpers step through, count, fold and compare UTF-8 strings, including strings
 * with malformed bytes. The parameterised suite runs each text forwards, backwards and through the
 * count, and the three results must agree with one hand-written list of boundaries. The plain
 * tests cover offsets inside a character, replacement for display, case folding, mnemonics and
 * sort order. They share no state and can run in any order.
 */
#include "platform/kernel/text_units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// Boundaries of each text from its start: ASCII, two-byte "ł", three-byte
// "€", four-byte emoji, and bytes that start no character.
struct BoundaryCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters
  // and digits.
  const char* name;
  std::string text;
  std::vector<size_t> boundaries;  // every one after 0
};

class Boundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(Boundaries, StepOverWholeCharactersBothWays) {
  const BoundaryCase& c = GetParam();
  std::vector<size_t> forward;
  // The assignment inside the call records each boundary and moves on to it, so the loop ends only
  // if NextBoundary returns more than it was given.
  for (size_t at = 0; at < c.text.size();) forward.push_back(at = text::NextBoundary(c.text, at));
  EXPECT_EQ(forward, c.boundaries);
  std::vector<size_t> backward;
  // Each position is recorded before stepping back, so the end of the text is listed and 0 is not;
  // inserting at the front restores ascending order. "ał" visits 3, then 1, and gives {1, 3}.
  for (size_t at = c.text.size(); at > 0;)
    backward.insert(backward.begin(), at), at = text::PreviousBoundary(c.text, at);
  EXPECT_EQ(backward, c.boundaries);
  EXPECT_EQ(text::CharacterCount(c.text), c.boundaries.size());
}

// A byte outside a well-formed sequence stands alone: the three bytes of the cut-off emoji end at
// 2, 3 and 4. Literals are split after \xFF and \xDF because the following "b" and "e" are hex
// digits and would join the escape.
INSTANTIATE_TEST_SUITE_P(Texts, Boundaries,
                         ::testing::Values(BoundaryCase{"Ascii", "ab", {1, 2}}, BoundaryCase{"TwoByte", "ał", {1, 3}},
                                           BoundaryCase{"ThreeAndFour", "€😀", {3, 7}},
                                           BoundaryCase{"StrayByte",
                                                        "a\xFF"
                                                        "b",
                                                        {1, 2, 3}},
                                           BoundaryCase{"LoneContinuation", "\x80\x80", {1, 2}},
                                           BoundaryCase{"CutOffSequence", "a\xF0\x9F\x98", {1, 2, 3, 4}},
                                           BoundaryCase{"Overlong", "\xC0\xAF", {1, 2}},
                                           BoundaryCase{"Surrogate", "\xED\xA0\x80", {1, 2, 3}},
                                           BoundaryCase{"LatinOneName",
                                                        "Gr\xFC\xDF"
                                                        "e",
                                                        {1, 2, 3, 4, 5}}),
                         [](const ::testing::TestParamInfo<BoundaryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TextUnits, BoundariesInsideACharacterFallBackToItsStart) {
  const std::string text = "a😀b";
  // The emoji fills bytes 1 to 4, so offset 1 stays where it is and 2, 3 and 4 fall back to it.
  for (size_t at = 1; at < 5; ++at) EXPECT_EQ(text::BoundaryAtOrBefore(text, at), 1u) << at;
  EXPECT_EQ(text::BoundaryAtOrBefore(text, 5), 5u);
  EXPECT_EQ(text::BytesOfCharacters(text, 2), 5u);
  // Asking for more characters than the three there are yields the whole length, 6.
  EXPECT_EQ(text::BytesOfCharacters(text, 9), text.size());
}

TEST(TextUnits, OnlyWhatIsShownReplacesStrayBytes) {
  EXPECT_TRUE(text::IsValidUtf8("łódź 😀"));
  EXPECT_FALSE(text::IsValidUtf8("a\xFC"));
  EXPECT_EQ(text::Displayable("łódź"), "łódź");
  // One U+FFFD per stray byte, not per broken sequence: the cut-off F0 9F becomes two.
  EXPECT_EQ(text::Displayable("a\xFC"
                              "b\xF0\x9F"),
            "a\uFFFD"
            "b\uFFFD\uFFFD");
}

struct FoldCase {
  char32_t upper;
  char32_t lower;
};

TEST(TextUnits, CaseFoldsAcrossTheEuropeanScripts) {
  // ß and × catch folding by a fixed distance: 32 added to U+00DF would give ÿ, and to U+00D7 ÷.
  // Ÿ, U+0178, folds down to U+00FF.
  const FoldCase cases[] = {{U'A', U'a'}, {U'Ä', U'ä'}, {U'Ł', U'ł'}, {U'Ź', U'ź'}, {U'Ž', U'ž'},
                            {U'Œ', U'œ'}, {U'Ÿ', U'ÿ'}, {U'Ж', U'ж'}, {U'Ё', U'ё'}, {U'Ω', U'ω'},
                            {U'ß', U'ß'}, {U'×', U'×'}, {U'1', U'1'}, {U'😀', U'😀'}};
  for (const FoldCase& c : cases) {
    EXPECT_EQ(text::FoldCase(c.upper), c.lower) << static_cast<uint32_t>(c.upper);
    EXPECT_EQ(text::FoldCase(c.lower), c.lower) << static_cast<uint32_t>(c.lower);
  }
}

struct MnemonicCase {
  const char* label;
  char32_t typed;
  bool matches;
};

TEST(TextUnits, AMnemonicIsTheWholeCharacterAfterItsAmpersand) {
  // A doubled ampersand marks no mnemonic, so neither "b" nor "&" matches, and one at the end has
  // no character to mark. Case is ignored but the umlaut is not: "u" does not match "Ü".
  const MnemonicCase cases[] = {{"&Ok", U'o', true},        {"&Ok", U'O', true},         {"Datei&name:", U'n', true},
                                {"&Übersicht", U'ü', true}, {"&Übersicht", U'u', false}, {"&Жук", U'ж', true},
                                {"A&&B", U'b', false},      {"A&&B", U'&', false},       {"kein", U'k', false},
                                {"Ende&", U'e', false}};
  for (const MnemonicCase& c : cases)
    EXPECT_EQ(text::MatchesMnemonic(c.label, c.typed), c.matches) << c.label << " " << static_cast<uint32_t>(c.typed);
}

TEST(TextUnits, SortingIgnoresCase) {
  EXPECT_EQ(text::CompareForSorting("Alpha", "alpha"), 0);
  // Compared by bytes, "alpha" would come after "Beta", as "a" is 97 and "B" is 66.
  EXPECT_LT(text::CompareForSorting("alpha", "Beta"), 0);
  EXPECT_GT(text::CompareForSorting("Жук", "zulu"), 0);
}

}  // namespace
