/*
 * Runs EnterDirectory against a temporary tree of real files. On success it makes the directory
 * the current one and returns its files and subdirectories; on failure it returns an empty
 * optional and has to leave the current directory alone. The current directory is shared by the
 * whole process, so the tests check it next to the listing, and those with relative paths set it
 * first. Names are compared as bytes.
 */
#include "platform/classlib/directory_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/classlib/temp_tree.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class DirectoryListingTest : public testing::Test {
 protected:
  // The names differ in what the patterns must cope with: an extension in capitals, a name without
  // a dot, a space, and a hidden file and directory.
  void SetUp() override {
    tree_.File("Notes.TXT");
    tree_.File("readme.txt");
    tree_.File("Makefile");
    tree_.File(".hidden");
    tree_.Directory("Sub Dir");
    tree_.Directory(".git");
  }
  TempTree tree_;
};

TEST_F(DirectoryListingTest, ListsFilesAndDirectoriesAndEntersTheDirectory) {
  std::optional<DirectoryListing> listing = EnterDirectory(tree_.Path(), "*.*");
  ASSERT_TRUE(listing);
  // The pattern "*.*" has to match Makefile too, though it contains no dot, while .hidden stays
  // out. The order of the files is not promised, so the comparison ignores it.
  EXPECT_THAT(listing->files, UnorderedElementsAre("Notes.TXT", "readme.txt", "Makefile"));
  EXPECT_THAT(listing->directories, ElementsAre("Sub Dir"));
  EXPECT_TRUE(listing->has_parent);
  EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(DirectoryListingTest, PatternFiltersFilesButNotDirectories) {
  std::optional<DirectoryListing> listing = EnterDirectory(tree_.Path(), "*.txt");
  ASSERT_TRUE(listing);
  // Notes.TXT has to match "*.txt", so letter case does not count in a pattern.
  EXPECT_THAT(listing->files, UnorderedElementsAre("Notes.TXT", "readme.txt"));
  EXPECT_THAT(listing->directories, ElementsAre("Sub Dir"));
}

TEST_F(DirectoryListingTest, HiddenFilesOnlyForAPatternThatAsksForThem) {
  std::optional<DirectoryListing> listing = EnterDirectory(tree_.Path(), ".*");
  ASSERT_TRUE(listing);
  EXPECT_THAT(listing->files, ElementsAre(".hidden"));
  // The pattern is for files only: .git stays out of the directories even though ".*" would match
  // it.
  EXPECT_THAT(listing->directories, ElementsAre("Sub Dir"));
}

TEST_F(DirectoryListingTest, RelativePathIsTakenFromTheCurrentDirectory) {
  tree_.Enter();
  ASSERT_TRUE(EnterDirectory("Sub Dir", "*.*"));
  EXPECT_EQ(CurrentDirectory(), tree_.Root() + "/Sub Dir");
  // ".." starts from the directory the call before has entered, so it leads back to the root of
  // the tree.
  ASSERT_TRUE(EnterDirectory("..", "*.*"));
  EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(DirectoryListingTest, EveryNameIsListedWithItsBytesUTF8OrNot) {
  // The last name holds the single byte FC, which is not valid UTF-8; it has to come back as that
  // byte, or the file could not be opened by the listed name.
  const char* const files[] = {"Grüße.txt", "日本.txt", "łódź😀.txt", "Жук.txt", "latin1-\xFC.txt"};
  for (const char* file : files) tree_.File(file);
  tree_.Directory("αβγ");
  tree_.Directory("alt-\xE4");
  std::optional<DirectoryListing> listing = EnterDirectory(tree_.Path(), "*.txt");
  ASSERT_TRUE(listing);
  EXPECT_THAT(listing->files,
              UnorderedElementsAre("Notes.TXT", "readme.txt", files[0], files[1], files[2], files[3], files[4]));
  EXPECT_THAT(listing->directories, UnorderedElementsAre("Sub Dir", "αβγ", "alt-\xE4"));
  // The path is relative and works because the listing above has made the tree the current
  // directory.
  ASSERT_TRUE(EnterDirectory("alt-\xE4", "*.*")) << "a name that is not UTF-8 can be entered";
}

TEST_F(DirectoryListingTest, LinksCountAsWhatTheyPointToAndOtherKindsAreLeftOut) {
  namespace fs = std::filesystem;
  fs::create_directory_symlink(tree_.Root() + "/Sub Dir", tree_.Root() + "/to-dir");
  fs::create_symlink(tree_.Root() + "/readme.txt", tree_.Root() + "/to-file");
  // A link to a missing target and a pipe are neither file nor directory, so both have to be
  // absent from the two lists even though the pattern "*" matches their names.
  fs::create_symlink(tree_.Root() + "/nowhere", tree_.Root() + "/dangling");
  ASSERT_EQ(mkfifo((tree_.Root() + "/pipe").c_str(), 0600), 0);
  std::optional<DirectoryListing> listing = EnterDirectory(tree_.Path(), "*");
  ASSERT_TRUE(listing);
  EXPECT_THAT(listing->files, UnorderedElementsAre("Notes.TXT", "readme.txt", "Makefile", "to-file"));
  EXPECT_THAT(listing->directories, UnorderedElementsAre("Sub Dir", "to-dir"));
}

TEST_F(DirectoryListingTest, RootHasNoParent) {
  // The pattern has no wildcard and fits no file, which shows that an empty list of files is still
  // a success.
  std::optional<DirectoryListing> listing = EnterDirectory("/", "no such pattern");
  ASSERT_TRUE(listing);
  EXPECT_FALSE(listing->has_parent);
  EXPECT_THAT(listing->files, IsEmpty());
  EXPECT_EQ(CurrentDirectory(), "/");
}

// A missing name and a regular file, with and without a trailing slash, have to be refused. The
// current directory is checked after each attempt, so that a failure which moves it is pinned to
// its path.
TEST_F(DirectoryListingTest, WhatCannotBeEnteredLeavesTheCurrentDirectory) {
  tree_.Enter();
  tree_.Directory("locked");
  ASSERT_EQ(chmod((tree_.Root() + "/locked").c_str(), 0), 0);
  for (const char* path : {"missing", "readme.txt", "readme.txt/"}) {
    EXPECT_FALSE(EnterDirectory(path, "*.*")) << path;
    EXPECT_EQ(CurrentDirectory(), tree_.Root()) << path;
  }
  if (geteuid() != 0) {  // the superuser reads any directory
    EXPECT_FALSE(EnterDirectory("locked", "*.*"));
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
  }
}

TEST_F(DirectoryListingTest, DirectoryThatCanBeEnteredButNotListedIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads any directory";
  tree_.Enter();
  tree_.Directory("pass-only");
  // Execute permission without read permission lets a process change into the directory but not
  // read its entries. Being able to enter is therefore not enough, and the refusal has to leave
  // the process where it was.
  ASSERT_EQ(chmod((tree_.Root() + "/pass-only").c_str(), S_IXUSR), 0);
  EXPECT_FALSE(EnterDirectory("pass-only", "*.*"));
  EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

// The text has to equal the path byte for byte, with umlauts in UTF-8 as well as with the lone
// byte E4, so no conversion or replacement may take place.
TEST_F(DirectoryListingTest, CurrentDirectoryTextIsTheDirectorysBytes) {
  for (const char* name : {"Grüße 日", "alt-\xE4"}) {
    SCOPED_TRACE(name);
    tree_.Directory(name);
    tree_.Enter(name);
    EXPECT_EQ(CurrentDirectoryText(), tree_.Path(name));
  }
}

}  // namespace
