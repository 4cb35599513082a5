#pragma once
// Text is UTF-8, as the desktop has it. File names are bytes, though, and a
// name need not be valid UTF-8: so a character here is either a well-formed
// UTF-8 sequence or, failing that, a single byte standing for itself. Nothing
// ever splits a character, and no byte is ever lost or changed; only what is
// shown turns a stray byte into the replacement mark U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacement = 0xFFFD;

// The character that starts at `at` (< text.size()) and its length in bytes;
// a stray byte is one byte long and reads as kReplacement.
char32_t DecodeAt(std::string_view text, size_t at, size_t* length);

// The boundary after the character at `at`; text.size() at the end.
size_t NextBoundary(std::string_view text, size_t at);
// The boundary before `at`; 0 at the start.
size_t PreviousBoundary(std::string_view text, size_t at);
// The last boundary at or before `at`.
size_t BoundaryAtOrBefore(std::string_view text, size_t at);
// The first `count` characters (all of them when there are fewer), in bytes.
size_t BytesOfCharacters(std::string_view text, size_t count);
size_t CharacterCount(std::string_view text);

bool IsValidUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t ch);
// The text as it may be shown or handed to the desktop: every stray byte
// becomes U+FFFD.
std::string Displayable(std::string_view text);

// Simple case folding to lower case, for the letters of the European scripts
// (Latin, Greek, Cyrillic); anything else folds to itself.
char32_t FoldCase(char32_t ch);

// The character after the first "&" that is not "&&", or 0.
char32_t MnemonicOf(std::string_view label);
// Whether `typed` picks the label's mnemonic, case ignored.
bool MatchesMnemonic(std::string_view label, char32_t typed);

// Negative, zero or positive as `a` sorts before, with or after `b` in the
// collation of the process's LC_COLLATE (in German, "Äpfel" beside "Apfel"),
// case ignored as the old platform's sorted lists ignored it.
int CompareForSorting(std::string_view a, std::string_view b);

}  // namespace text
