#include "platform/classlib/path_completion.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/classlib/temp_tree.h"

namespace {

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
  struct Case {
    std::string typed;
    std::string full;
  };
  const Case cases[] = {
      {"NeW.TxT", tree_.Cp1252("NeW.TxT")},
      {"Sub/existing.txt", tree_.Cp1252("Sub/existing.txt")},
      {"Sub/../Sub/Other", tree_.Cp1252("Sub/Other")},
      {"./x", tree_.Cp1252("x")},
      {tree_.Cp1252("Sub") + "/y.dat", tree_.Cp1252("Sub/y.dat")},
      {"Schl\xFC" "ssel", tree_.Cp1252("Schl\xC3\xBC" "ssel")},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteFilePath(c.typed, kPathMax), c.full) << c.typed;
}

TEST_F(PathCompletionTest, NamesThatCannotStandForAFileGiveNothing) {
  const std::string cases[] = {
      "",                                  // nothing
      "missing/file.txt",                  // no such directory
      "Sub/existing.txt/inner",            // a file as directory
      "Sub/",                              // no last part
      "Sub/..",                            // a directory, not a file
      "tab\there",                         // control character
      std::string(256, 'n'),               // longer than a file system name
  };
  for (const std::string& name : cases) EXPECT_FALSE(CompleteFilePath(name, kPathMax)) << name;
}

TEST_F(PathCompletionTest, FullPathLongerThanTheLimitGivesNothing) {
  std::string root = tree_.Cp1252();
  std::string fits(kPathMax - root.size() - 1, 'f');
  EXPECT_EQ(CompleteFilePath(fits, kPathMax), root + "/" + fits);
  EXPECT_FALSE(CompleteFilePath(fits + "f", kPathMax));
}

TEST_F(PathCompletionTest, IsDirectoryPath) {
  EXPECT_TRUE(IsDirectoryPath("Sub"));
  EXPECT_TRUE(IsDirectoryPath(".."));
  EXPECT_FALSE(IsDirectoryPath("Sub/existing.txt"));
  EXPECT_FALSE(IsDirectoryPath("missing"));
  EXPECT_FALSE(IsDirectoryPath(""));
}

}  // namespace
