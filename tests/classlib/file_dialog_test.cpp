/*
 * Drives the file-opening dialog through simulated keys, clicks and typing, and checks what a user
 * would see and what the caller gets back. A test hands its steps to Run, which queues them and
 * then executes the dialog, so that the steps act from inside its message loop. Look copies the
 * state of the dialog into a Seen, which the test compares after the dialog has closed. The tree
 * of files, the current directory and the path_ buffer are shared by all steps of a test, and a
 * run leaves its changes to the last two for the next run. The last step has to close the dialog,
 * because Run returns only then.
 */
#include "platform/classlib/file_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/library.h"
#include "platform/window/paint.h"
#include "tests/classlib/class_library_test.h"
#include "tests/classlib/temp_tree.h"
#include "tests/support/german_collation.h"
#include "tests/support/user_input.h"

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using testsupport::PressKey;
using testsupport::TypeText;

constexpr char kCaption[] = "Datei Öffnen";

// Reads the rows in the order the list holds them, so callers can check the sorting as well as the
// content.
std::vector<std::string> Items(HWND dialog, int list_id) {
  std::vector<std::string> items;
  LRESULT count = SendDlgItemMessage(dialog, list_id, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence one byte more.
    std::string text(static_cast<size_t>(SendDlgItemMessage(dialog, list_id, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    // LB_GETTEXT returns the length without the null, so this cuts the spare byte off again; with
    // it, no comparison with a plain string would hold.
    text.resize(
        static_cast<size_t>(SendDlgItemMessage(dialog, list_id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(text);
  }
  return items;
}

// Where a list shows an item: its rows are lines of its font under a thin border.
POINT ItemPoint(HWND dialog, int list_id, const std::string& item) {
  std::vector<std::string> items = Items(dialog, list_id);
  auto found = std::find(items.begin(), items.end(), item);
  EXPECT_NE(found, items.end()) << item;
  HWND list = GetDlgItem(dialog, list_id);
  HDC hdc = GetDC(list);
  TEXTMETRIC metrics;
  GetTextMetrics(hdc, &metrics);
  ReleaseDC(list, hdc);
  int index = static_cast<int>(found - items.begin());
  // Aims at the middle of the row: with a font height of 16, index 2 gives y = 2 + 32 + 8 = 42.
  // This holds only while the list is scrolled to its top.
  return POINT{12, 2 + index * metrics.tmHeight + metrics.tmHeight / 2};
}

void ClickItem(HWND dialog, int list_id, const std::string& item) {
  POINT pt = ItemPoint(dialog, list_id, item);
  testsupport::ClickAt(GetDlgItem(dialog, list_id), pt.x, pt.y);
}

void DoubleClickItem(HWND dialog, int list_id, const std::string& item) {
  POINT pt = ItemPoint(dialog, list_id, item);
  testsupport::DoubleClickAt(GetDlgItem(dialog, list_id), pt.x, pt.y);
}

// As a user types a name: Alt+N to the name field, which selects what it
// holds, the name over it, and Enter.
void EnterName(const std::string& name) {
  PressKey('N', testsupport::kAlt);
  TypeText(name);
  PressKey(VK_RETURN);
}

// What a step saw of the dialog.
struct Seen {
  bool open = false;
  std::string name;
  std::string directory_field;
  std::vector<std::string> files;
  std::vector<std::string> directories;
  bool name_has_focus = false;
  bool ok_enabled = false;
  std::string cwd;
};

Seen Look(HWND dialog) {
  Seen seen;
  // A step gets whichever window is active, so the title is the sign that the dialog is still up.
  // A message box of the dialog bears the same title, as the test of the overlong name shows.
  seen.open = WindowText(dialog) == kCaption;
  seen.name = WindowText(GetDlgItem(dialog, ID_FNAME));
  seen.directory_field = WindowText(GetDlgItem(dialog, ID_FPATH));
  seen.files = Items(dialog, ID_FLIST);
  seen.directories = Items(dialog, ID_DLIST);
  seen.name_has_focus = GetFocus() == GetDlgItem(dialog, ID_FNAME);
  seen.ok_enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
  // Taken at the moment of the look, since later steps may change the directory again.
  seen.cwd = CurrentDirectory();
  return seen;
}

// Fixture that gives each test a fresh tree as current directory, the custom controls loaded and
// "*.*" in the buffer.
class FileDialogTest : public ClassLibraryTest {
 protected:
  void SetUp() override {
    // The template's dialog class comes from the custom controls, as in the program.
    controls_ = LoadLibrary("BWCC.DLL");
    // LoadLibrary reports a failure as a small number and not only as null, so the handle is
    // compared with the lowest valid one.
    ASSERT_GE(reinterpret_cast<uintptr_t>(controls_), kLibraryHandleMin);
    // Directories come first, because File does not create the folder that "Sub/inner.txt" needs.
    // "Sub/Deeper" makes Sub on the way.
    for (const char* directory : {"Sub/Deeper", "Zeta Dir"}) tree_.Directory(directory);
    for (const char* file : {"alpha.txt", "Beta.TXT", "notes.md", "Makefile", ".hidden", "Sub/inner.txt"})
      tree_.File(file);
    // The dialog lists the current directory, so the tree has to be entered before a test runs it.
    tree_.Enter();
    std::strcpy(path_, "*.*");
  }
  void TearDown() override { FreeLibrary(controls_); }

  // Runs the dialog; each step acts in it once the dialog has taken what the
  // step before gave.
  int Run(const std::vector<std::function<void(HWND dialog)>>& steps) {
    // Steps are queued before the dialog exists. GetActiveWindow is therefore called inside the
    // lambda, when the step runs, and the step is captured by copy.
    for (auto& step : steps) testsupport::WhenIdle([step] { step(GetActiveWindow()); });
    return app_.ExecDialog(new TFileDialog(nullptr, SD_FILEOPEN, path_, TestModule()));
  }
  // A step that looks, then presses Escape.
  std::function<void(HWND)> LookAndCancel(Seen* seen) {
    // Only the pointer is captured, so the Seen must live until Run has returned.
    return [seen](HWND dialog) {
      *seen = Look(dialog);
      PressKey(VK_ESCAPE);
    };
  }

  TempTree tree_;
  HINSTANCE controls_ = nullptr;
  // Goes in as the starting pattern and comes back as the full path when the dialog ends with
  // IDOK. A test that runs the dialog again after a choice has to put the pattern back first.
  char path_[kFileDialogPathMax];
};

// ".hidden" is absent because "*.*" passes over names with a leading dot, and "inner.txt" because
// only the current directory is listed.
TEST_F(FileDialogTest, OpensOnTheCurrentDirectoryWithThePatternInTheFocusedNameField) {
  Seen seen;
  EXPECT_EQ(Run({LookAndCancel(&seen)}), IDCANCEL);
  EXPECT_TRUE(seen.open);
  EXPECT_THAT(seen.files, UnorderedElementsAre("alpha.txt", "Beta.TXT", "notes.md", "Makefile"));
  EXPECT_THAT(seen.directories, UnorderedElementsAre("[..]", "[Sub]", "[Zeta Dir]"));
  EXPECT_EQ(seen.directory_field, tree_.Path());
  EXPECT_EQ(seen.name, "*.*");
  EXPECT_TRUE(seen.name_has_focus);
  EXPECT_TRUE(seen.ok_enabled);
  EXPECT_STREQ(path_, "*.*") << "a cancelled dialog leaves the buffer alone";
}

// A pattern to type and the files of the tree's root that it should leave in the list.
struct PatternCase {
  const char* pattern;
  std::vector<std::string> files;
};

class FileDialogPatternTest : public FileDialogTest, public testing::WithParamInterface<PatternCase> {};

TEST_P(FileDialogPatternTest, TypedPatternRelistsTheFilesAndKeepsTheDialogOpen) {
  Seen seen;
  Run({[](HWND) { EnterName(GetParam().pattern); }, LookAndCancel(&seen)});
  EXPECT_TRUE(seen.open);
  EXPECT_THAT(seen.files, testing::UnorderedElementsAreArray(GetParam().files));
  EXPECT_THAT(seen.directories, UnorderedElementsAre("[..]", "[Sub]", "[Zeta Dir]")) << "directories are not filtered";
  EXPECT_EQ(seen.name, GetParam().pattern);
  EXPECT_EQ(seen.cwd, tree_.Root());
}

// "*.txt" also finds "Beta.TXT", as case does not count, and "*.none" shows that an empty result
// still counts as a pattern and not as a file name to return.
INSTANTIATE_TEST_SUITE_P(Patterns, FileDialogPatternTest,
                         testing::Values(PatternCase{"*.txt", {"alpha.txt", "Beta.TXT"}},
                                         PatternCase{"?akefile", {"Makefile"}}, PatternCase{"*.md", {"notes.md"}},
                                         PatternCase{"*", {"alpha.txt", "Beta.TXT", "notes.md", "Makefile"}},
                                         PatternCase{".*", {".hidden"}}, PatternCase{"*.none", {}}));

TEST_F(FileDialogTest, DoubleClickEntersADirectoryAndDotDotLeavesIt) {
  Seen in_sub, back;
  // Each double-click is a step of its own, so the lists have been filled anew before the next
  // step looks for its row.
  Run({[](HWND d) { DoubleClickItem(d, ID_DLIST, "[Sub]"); },
       [&](HWND d) {
         in_sub = Look(d);
         DoubleClickItem(d, ID_DLIST, "[..]");
       },
       LookAndCancel(&back)});
  EXPECT_EQ(in_sub.cwd, tree_.Root() + "/Sub");
  EXPECT_EQ(in_sub.directory_field, tree_.Path("Sub"));
  EXPECT_THAT(in_sub.files, ElementsAre("inner.txt"));
  EXPECT_THAT(in_sub.directories, UnorderedElementsAre("[..]", "[Deeper]"));
  // The pattern outlives the change of directory.
  EXPECT_EQ(in_sub.name, "*.*");
  EXPECT_EQ(back.cwd, tree_.Root());
  EXPECT_THAT(back.directories, UnorderedElementsAre("[..]", "[Sub]", "[Zeta Dir]"));
}

TEST_F(FileDialogTest, PickedDirectoryGoesIntoTheNameAndEnterInTheListEntersIt) {
  Seen picked, entered;
  Run({[](HWND) { EnterName("*.txt"); }, [](HWND d) { ClickItem(d, ID_DLIST, "[Zeta Dir]"); },
       [&](HWND d) {
         picked = Look(d);
         PressKey(VK_RETURN);
       },
       LookAndCancel(&entered)});
  EXPECT_EQ(picked.name, "Zeta Dir/*.txt");
  EXPECT_EQ(picked.cwd, tree_.Root()) << "picking alone does not enter";
  EXPECT_TRUE(entered.open);
  EXPECT_EQ(entered.cwd, tree_.Root() + "/Zeta Dir");
  EXPECT_EQ(entered.name, "*.txt");
}

// With "alpha.txt" in the name field, an Enter that reached the OK button would end the dialog
// with IDOK. IDCANCEL proves that it was still open for the Escape of the last step.
TEST_F(FileDialogTest, EnterInTheDirectoryListNeverChoosesTheFileInTheName) {
  Seen seen;
  EXPECT_EQ(Run({[](HWND d) { ClickItem(d, ID_FLIST, "alpha.txt"); },
                 [](HWND) {
                   PressKey(VK_TAB);  // on to the directory list, nothing picked there
                   PressKey(VK_RETURN);
                 },
                 LookAndCancel(&seen)}),
            IDCANCEL);
  EXPECT_TRUE(seen.open);
  EXPECT_EQ(seen.cwd, tree_.Root());
}

// What is typed, and the directory, pattern and files that the dialog should show afterwards. An
// empty directory stands for the root itself.
struct BrowseCase {
  std::string typed;
  std::string directory;  // below the tree's root
  std::string pattern;
  std::vector<std::string> files;
};

class FileDialogBrowseTest : public FileDialogTest, public testing::WithParamInterface<BrowseCase> {};

TEST_P(FileDialogBrowseTest, TypedDirectoryOrPatternChangesThereAndStaysOpen) {
  const BrowseCase& c = GetParam();
  std::string typed = c.typed;
  if (typed.starts_with("<root>")) typed.replace(0, 6, tree_.Path());
  Seen seen;
  Run({[&](HWND) { EnterName(typed); }, LookAndCancel(&seen)});
  EXPECT_TRUE(seen.open);
  EXPECT_EQ(seen.cwd, c.directory.empty() ? tree_.Root() : tree_.Root() + "/" + c.directory);
  EXPECT_EQ(seen.name, c.pattern);
  EXPECT_THAT(seen.files, testing::UnorderedElementsAreArray(c.files));
  EXPECT_EQ(CurrentDirectory(), seen.cwd) << "the change stays after the dialog has closed";
}

// A name that is only a directory keeps the pattern "*.*", while a last part with a wildcard
// replaces it. "Sub/Deeper/.." ends in Sub, so the dots are resolved and do not show in the
// current directory.
INSTANTIATE_TEST_SUITE_P(Names, FileDialogBrowseTest,
                         testing::Values(BrowseCase{"Sub", "Sub", "*.*", {"inner.txt"}},
                                         BrowseCase{"Sub/", "Sub", "*.*", {"inner.txt"}},
                                         BrowseCase{"Sub/*.md", "Sub", "*.md", {}},
                                         BrowseCase{"Zeta Dir", "Zeta Dir", "*.*", {}},
                                         BrowseCase{"<root>/Sub/Deeper", "Sub/Deeper", "*.*", {}},
                                         BrowseCase{"Sub/Deeper/..", "Sub", "*.*", {"inner.txt"}},
                                         BrowseCase{"<root>/*.TXT", "", "*.TXT", {"alpha.txt", "Beta.TXT"}}));

TEST_F(FileDialogTest, DotDotTypedLeadsToTheParent) {
  Seen seen;
  Run({[](HWND) { EnterName(".."); }, LookAndCancel(&seen)});
  // Root has its links resolved, so its parent is spelled as the current directory reports it.
  EXPECT_EQ(seen.cwd, std::filesystem::path(tree_.Root()).parent_path().string());
}

TEST_F(FileDialogTest, ChosenFileComesBackAsItsFullPathWithItsCase) {
  Seen picked;
  EXPECT_EQ(Run({[](HWND d) { ClickItem(d, ID_FLIST, "Beta.TXT"); },
                 [&](HWND d) {
                   picked = Look(d);
                   PressKey(VK_RETURN);
                 }}),
            IDOK);
  EXPECT_EQ(picked.name, "Beta.TXT");
  // One side is a std::string, so this compares the text and not the address of the buffer.
  EXPECT_EQ(path_, tree_.Path("Beta.TXT"));
}

TEST_F(FileDialogTest, DoubleClickOnAFileChoosesIt) {
  EXPECT_EQ(Run({[](HWND d) { DoubleClickItem(d, ID_FLIST, "notes.md"); }}), IDOK);
  EXPECT_EQ(path_, tree_.Path("notes.md"));
}

TEST_F(FileDialogTest, TypedNameThatDoesNotExistComesBackCompleted) {
  // The tree is not entered again between the runs: the third name resolves only if accepting
  // "Sub/Neu.Dat" has left the root current.
  for (const char* typed : {"NeuerBrief.TXT", "Sub/Neu.Dat", "Sub/../Grüße.txt"}) {
    // The run before left a full path here, which would otherwise be the starting pattern of this
    // one.
    std::strcpy(path_, "*.*");
    EXPECT_EQ(Run({[typed](HWND) { EnterName(typed); }}), IDOK) << typed;
    // Drops the 7 characters of "Sub/../", so that "Sub/../Grüße.txt" is expected as "Grüße.txt"
    // directly below the root.
    std::string expected = std::string(typed).starts_with("Sub/../") ? std::string(typed).substr(7) : typed;
    EXPECT_EQ(path_, tree_.Path() + "/" + expected) << typed;
  }
}

// Going into Sub by the list changes the current directory for good, unlike typing a name such as
// "Sub/Neu.Dat".
TEST_F(FileDialogTest, ChosenFileInAnotherDirectoryLeavesThatDirectoryCurrent) {
  EXPECT_EQ(Run({[](HWND d) { DoubleClickItem(d, ID_DLIST, "[Sub]"); },
                 [](HWND d) { DoubleClickItem(d, ID_FLIST, "inner.txt"); }}),
            IDOK);
  EXPECT_EQ(path_, tree_.Path("Sub/inner.txt"));
  EXPECT_EQ(CurrentDirectory(), tree_.Root() + "/Sub");
}

TEST_F(FileDialogTest, NameThatCannotBeUsedBeepsAndPutsTheFocusBackInTheNameField) {
  // Covers a missing directory before a name, before nothing and before a pattern, a file used as
  // a directory, and a control character.
  for (const char* typed : {"missing/x.txt", "missing/", "missing/*.txt", "alpha.txt/", "tab\there"}) {
    // The screen goes on counting over the runs of the loop, so only the difference shows the one
    // beep of this run.
    int beeps = testsupport::Screen().BeepCount();
    Seen seen;
    Run({[typed](HWND d) {
           // Typed text cannot hold a tab; the dialog meets it when pasted or set.
           PressKey('N', testsupport::kAlt);
           SetDlgItemText(d, ID_FNAME, typed);
           PressKey(VK_RETURN);
         },
         LookAndCancel(&seen)});
    EXPECT_EQ(testsupport::Screen().BeepCount(), beeps + 1) << typed;
    EXPECT_TRUE(seen.open) << typed;
    EXPECT_TRUE(seen.name_has_focus) << typed;
    EXPECT_EQ(seen.name, typed) << typed;
    EXPECT_EQ(seen.cwd, tree_.Root()) << typed;
    EXPECT_STREQ(path_, "*.*") << typed;
  }
}

// Names that are not UTF-8 are listed too, shown with a replacement mark but
// chosen with their own bytes; names of any script come back whole.
TEST_F(FileDialogTest, ListsAndChoosesEveryNameByItsBytes) {
  // A lone \xFC byte is not valid UTF-8; the other names mix two-byte and four-byte characters
  // with ASCII.
  const std::string names[] = {"łódź.txt", "Жук.txt", "a😀b.txt", "latin1-\xFC.txt"};
  for (const std::string& name : names) tree_.File(name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Seen seen;
    ASSERT_EQ(Run({[&](HWND d) {
                seen = Look(d);
                DoubleClickItem(d, ID_FLIST, name);
              }}),
              IDOK);
    EXPECT_THAT(seen.files, testing::Contains(name));
    EXPECT_EQ(path_, tree_.Path(name));
    std::strcpy(path_, "*.*");
  }
}

TEST_F(FileDialogTest, ListsNamesInTheUsersLanguage) {
  // Has to stay in scope while the dialog fills its lists.
  testsupport::GermanCollation german;
  ASSERT_TRUE(german.ok());
  for (const char* name : {"Zebra.txt", "Äpfel.txt", "Apfel.txt", "Öl.txt", "Ofen.txt"}) tree_.File(name);
  tree_.Directory("Übersicht");
  Seen seen;
  Run({LookAndCancel(&seen)});
  // ElementsAre checks the order too. Sorted by bytes, "Äpfel.txt" would come after "Zebra.txt",
  // since its first byte is above every ASCII letter, and so would "alpha.txt".
  EXPECT_THAT(seen.files, ElementsAre("alpha.txt", "Apfel.txt", "Äpfel.txt", "Beta.TXT", "Makefile", "notes.md",
                                      "Ofen.txt", "Öl.txt", "Zebra.txt"));
  EXPECT_THAT(seen.directories, ElementsAre("[..]", "[Sub]", "[Übersicht]", "[Zeta Dir]"));
}

// A name the file system cannot take is never cut to one it can: the user is
// told why, and mends it in the name field.
TEST_F(FileDialogTest, ANameLongerThanTheFileSystemAllowsIsRefusedWithAMessage) {
  const std::string name(256, 'x');  // one byte more than a name may have
  std::string caption, message;
  Seen seen;
  // The second step meets the message box, which has to be answered before the third can look at
  // the dialog again.
  Run({[&](HWND) { EnterName(name); }, [&](HWND) { message = ReadAndAnswerMessageBox(&caption); },
       LookAndCancel(&seen)});
  EXPECT_EQ(caption, kCaption);
  EXPECT_NE(message.find("länger, als das Dateisystem erlaubt"), std::string::npos) << message;
  EXPECT_TRUE(seen.open);
  EXPECT_TRUE(seen.name_has_focus);
  EXPECT_EQ(seen.name, name);
  EXPECT_STREQ(path_, "*.*");
}

TEST_F(FileDialogTest, ChoosesLongNamesWhole) {
  // 255 bytes in a name, and a path of some 4000 bytes in all.
  const std::string longest = std::string(251, 'l') + ".txt";
  // Each turn adds 201 bytes until the full path has at least 3700. The file name adds 254 more,
  // so the whole comes to 3954 or above, which the last check relies on.
  std::string deep;
  while (tree_.Path(deep).size() < 3700) deep += std::string(200, 'd') + "/";
  tree_.Directory(deep);
  const std::string deep_file = deep + std::string(250, 'f') + ".dat";
  for (const std::string& typed : {longest, deep_file}) {
    SCOPED_TRACE(typed.size());
    ASSERT_EQ(Run({[&](HWND) { EnterName(typed); }}), IDOK);
    EXPECT_EQ(path_, tree_.Path(typed));
    std::strcpy(path_, "*.*");
  }
  EXPECT_GT(tree_.Path(deep_file).size(), 3900u);
}

// As long a name as the file system takes; a paste that does not fit is
// refused whole, never cut into the name of another file.
TEST_F(FileDialogTest, NameFieldTakesNamesAsLongAsTheFileSystemDoes) {
  Seen refused, taken;
  int beeps = 0;
  Run({[&](HWND) {
         PressKey('N', testsupport::kAlt);
         // One character more than the field takes; kMaxPath - 1 fits, as the next step shows.
         testsupport::Screen().SetClipboardText(std::string(kMaxPath, 'a'));
         PressKey('V', testsupport::kCtrl);
       },
       [&](HWND d) {
         refused = Look(d);
         // Read before the second paste, so that the count belongs to the refused one alone.
         beeps = testsupport::Screen().BeepCount();
         testsupport::Screen().SetClipboardText(std::string(kMaxPath - 1, 'b'));
         // Selects everything, so that the paste replaces the old pattern instead of adding to it
         // and passing the limit.
         PressKey('A', testsupport::kCtrl);
         PressKey('V', testsupport::kCtrl);
       },
       LookAndCancel(&taken)});
  EXPECT_EQ(refused.name, "*.*");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(taken.name, std::string(kMaxPath - 1, 'b'));
}

TEST_F(FileDialogTest, OkIsDisabledWhileTheNameFieldIsEmpty) {
  Seen emptied, typed;
  Run({[](HWND) {
         PressKey('N', testsupport::kAlt);
         // Alt+N has selected the whole text, so a single Delete empties the field.
         PressKey(VK_DELETE);
       },
       [&](HWND d) {
         emptied = Look(d);
         TypeText("a");
       },
       LookAndCancel(&typed)});
  EXPECT_EQ(emptied.name, "");
  EXPECT_FALSE(emptied.ok_enabled);
  EXPECT_TRUE(typed.ok_enabled);
}

TEST_F(FileDialogTest, CancelEndsWithIdCancelAndLeavesTheBufferButNotTheDirectory) {
  // Escape, the Cancel button and a request to close the window must all end in the same way.
  const std::function<void(HWND)> cancels[] = {
      [](HWND) { PressKey(VK_ESCAPE); },
      [](HWND d) { testsupport::ClickControl(GetDlgItem(d, IDCANCEL)); },
      [](HWND) { testsupport::Screen().PushCloseRequest(); },
  };
  for (const auto& cancel : cancels) {
    // The run before ended in Sub, where typing "Sub" would find no such directory.
    tree_.Enter();
    EXPECT_EQ(Run({[](HWND) { EnterName("Sub"); }, cancel}), IDCANCEL);
    EXPECT_STREQ(path_, "*.*");
    EXPECT_EQ(CurrentDirectory(), tree_.Root() + "/Sub");
  }
}

TEST_F(FileDialogTest, StartingPatternMayLeadIntoAnotherDirectory) {
  // The directory part is entered and taken off, so the name field starts with "*.txt" alone.
  std::strcpy(path_, "Sub/*.txt");
  Seen seen;
  Run({LookAndCancel(&seen)});
  EXPECT_EQ(seen.cwd, tree_.Root() + "/Sub");
  EXPECT_EQ(seen.name, "*.txt");
  EXPECT_THAT(seen.files, ElementsAre("inner.txt"));
}

}  // namespace
