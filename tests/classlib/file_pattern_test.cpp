/*
 * Checks the matching of file names against wildcard patterns, and the test that tells a pattern
 * from a plain name. Matching is covered by a table of cases run through one parameterized test,
 * so a new rule needs only a new row.
 */
#include "platform/classlib/file_pattern.h"

#include <gtest/gtest.h>

namespace {

// A name, a pattern and whether the two should match.
struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

class FilePatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(FilePatternTest, Matches) {
  const PatternCase& c = GetParam();
  // The message names both strings, as the numbered case alone would not tell which row failed.
  EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
}

// The pattern has to cover the whole name: "exac" fails on "exact". A star may stand for nothing,
// so "data*.csv" takes "data.csv", but "*X*X*" needs two X and refuses "aXb". "ü.c" is four bytes
// long and still fits "?.c", which shows that characters are counted and not bytes.
INSTANTIATE_TEST_SUITE_P(Cases, FilePatternTest,
                         testing::Values(
                             // "*.*" is every name, as on the old platform, not only names with a dot.
                             PatternCase{"Makefile", "*.*", true}, PatternCase{"notes.txt", "*.*", true},
                             PatternCase{"archive.tar.gz", "*.*", true}, PatternCase{"Makefile", "*", true},
                             PatternCase{"notes.txt", "*.txt", true}, PatternCase{"NOTES.TXT", "*.txt", true},
                             PatternCase{"notes.txt.bak", "*.txt", false}, PatternCase{"notes.txt", "*.TXT", true},
                             PatternCase{"a.c", "?.c", true}, PatternCase{"ab.c", "?.c", false},
                             PatternCase{".c", "?.c", false}, PatternCase{"data2024.csv", "data*.csv", true},
                             PatternCase{"data.csv", "data*.csv", true}, PatternCase{"mydata.csv", "data*.csv", false},
                             PatternCase{"aXbXc", "*X*X*", true}, PatternCase{"aXb", "*X*X*", false},
                             PatternCase{"exact", "exact", true}, PatternCase{"exact", "exac", false},
                             PatternCase{"Schlüssel.txt", "*ü*", true},
                             // '?' stands for a whole character, and case folds beyond ASCII.
                             PatternCase{"ü.c", "?.c", true}, PatternCase{"😀.c", "?.c", true},
                             PatternCase{"Жук.txt", "???.txt", true}, PatternCase{"ÄRGER.TXT", "ärger.*", true},
                             PatternCase{"ŁÓDŹ", "łódź", true},
                             // A byte that starts no character matches only itself or '?'.
                             PatternCase{"a\xFC.c", "a?.c", true}, PatternCase{"a\xFC.c", "a\xFC.c", true},
                             PatternCase{"a\xFC.c", "a\xE4.c", false},
                             // Hidden names only for a pattern that asks for them.
                             PatternCase{".profile", "*.*", false}, PatternCase{".profile", "*", false},
                             PatternCase{".profile", ".*", true}, PatternCase{"", "*", false}));

TEST(HasWildcard, FindsStarAndQuestionMark) {
  EXPECT_TRUE(HasWildcard("*.txt"));
  // The wildcard is found anywhere in the text, also behind a directory.
  EXPECT_TRUE(HasWildcard("dir/file?.c"));
  EXPECT_FALSE(HasWildcard("dir/file.c"));
  EXPECT_FALSE(HasWildcard(""));
}

}  // namespace
