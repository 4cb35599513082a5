/*
 * Matches file names against wildcard patterns without regard to case. MatchesPattern settles
 * empty names, hidden names and "*.*" by itself and leaves the rest to Glob. Glob walks name and
 * pattern with one byte offset each.
 */
#include "platform/classlib/file_pattern.h"

#include "platform/kernel/text_units.h"

namespace {

// A whole character at a time, so that '?' stands for "ü" as for "u".
// Backtracks only to the last '*', which keeps the match linear in practice.
bool Glob(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    size_t name_length = 0, pattern_length = 0;
    char32_t name_ch = text::DecodeAt(name, n, &name_length);
    char32_t pattern_ch = p < pattern.size() ? text::DecodeAt(pattern, p, &pattern_length) : 0;
    // Replacement characters may stand for different undecodable bytes, so they must also agree
    // byte for byte.
    bool same = p < pattern.size() && text::FoldCase(pattern_ch) == text::FoldCase(name_ch) &&
                (pattern_ch != text::kReplacement || pattern.substr(p, pattern_length) == name.substr(n, name_length));
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same)) {
      p += pattern_length;
      n += name_length;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more character and tries again: "*ab" on "abab" fails at offset
      // 2, restarts at 1, then at 2, and matches.
      p = star + 1;
      n = star_n = text::NextBoundary(name, star_n);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (name.empty()) return false;
  if (name.front() == '.' && (pattern.empty() || pattern.front() != '.')) return false;
  // Glob would insist on a literal dot here.
  if (pattern == "*.*") return true;
  return Glob(name, pattern);
}
