/*
 * Checks how a typed name is turned into the full path of a file, when it is refused, and how
 * directories are recognized. Relative names resolve against the current directory, so the fixture
 * builds a small tree and enters it before each test.
 */
#include "platform/classlib/path_completion.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/classlib/temp_tree.h"

namespace {

// The longest full path allowed in these tests, in bytes and without a terminating null.
constexpr size_t kPathMax = 259;

class PathCompletionTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_.Directory("Sub");
    tree_.File("Sub/existing.txt");
    tree_.Enter();
  }
  TempTree tree_;
};

TEST_F(PathCompletionTest, CompletesRelativeAndAbsoluteNamesKeepingTheirCase) {
  // The cases are built inside the test because the expected paths need the root of its tree.
  struct Case {
    std::string typed;
    std::string full;
  };
  const Case cases[] = {
      {"NeW.TxT", tree_.Path("NeW.TxT")},
      {"Sub/existing.txt", tree_.Path("Sub/existing.txt")},
      {"Sub/../Sub/Other", tree_.Path("Sub/Other")},
      {"./x", tree_.Path("x")},
      {tree_.Path("Sub") + "/y.dat", tree_.Path("Sub/y.dat")},
      {"Schlüssel", tree_.Path("Schlüssel")},
      {"łódź😀", tree_.Path("łódź😀")},
      {"latin1-\xFC", tree_.Path("latin1-\xFC")},  // not UTF-8: kept as it is
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteFilePath(c.typed, kPathMax), c.full) << c.typed;
}

TEST_F(PathCompletionTest, NamesThatCannotStandForAFileGiveNothing) {
  const std::string cases[] = {
      "",                        // nothing
      "missing/file.txt",        // no such directory
      "Sub/existing.txt/inner",  // a file as directory
      "Sub/",                    // no last part
      "Sub/..",                  // a directory, not a file
      "tab\there",               // control character
      std::string(256, 'n'),     // longer than a file system name
  };
  for (const std::string& name : cases) {
    bool too_long = false;
    EXPECT_FALSE(CompleteFilePath(name, kPathMax, &too_long)) << name;
    // The flag tells a name that is too long from the other refusals, which must leave it false.
    EXPECT_EQ(too_long, name.size() == 256) << name;
  }
}

TEST_F(PathCompletionTest, FullPathLongerThanTheLimitGivesNothing) {
  std::string root = tree_.Path();
  // Fills the path up to the limit exactly: a root of 20 bytes and the slash leave 238 for the
  // name. One more byte makes 260 and is refused.
  std::string fits(kPathMax - root.size() - 1, 'f');
  EXPECT_EQ(CompleteFilePath(fits, kPathMax), root + "/" + fits);
  bool too_long = false;
  EXPECT_FALSE(CompleteFilePath(fits + "f", kPathMax, &too_long));
  EXPECT_TRUE(too_long);
}

TEST_F(PathCompletionTest, IsDirectoryPath) {
  EXPECT_TRUE(IsDirectoryPath("Sub"));
  EXPECT_TRUE(IsDirectoryPath(".."));
  EXPECT_FALSE(IsDirectoryPath("Sub/existing.txt"));
  EXPECT_FALSE(IsDirectoryPath("missing"));
  EXPECT_FALSE(IsDirectoryPath(""));
}

}  // namespace
