// The main dialog as a user meets it, on the headless screen: what it shows
// at start, where each press of "&Ok" leads, and what a failed run tells.
#include "frontend/cipher_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "frontend/cipher_app.h"
#include "frontend/unfinished_runs.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_faults.h"
#include "platform/kernel/file_identity.h"
#include "platform/kernel/file_locks.h"
#include "platform/kernel/library.h"
#include "resources/program_resources.h"
#include "tests/analysis/sample_files.h"
#include "tests/support/cipher_support.h"
#include "tests/support/desktop.h"
#include "tests/support/seed_oracle.h"
#include "tests/support/user_input.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using cipher_test::ReadBytes;
using cipher_test::WriteBytes;

constexpr LPCSTR kFileDialogCaption = "Datei Öffnen";
constexpr LPCSTR kKeyConfirmationCaption = "Schlüssel bestätigen";

// Every text of a message box, its buttons' included.
std::string BoxText(HWND box) {
  std::string text;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    text += WindowText(child);
  return text;
}

// The program up to its message loop, in a directory of its own: the custom
// controls loaded, the application set up and its main dialog shown.
class CipherDialogTest : public DesktopTest {
 protected:
  void SetUp() override {
    // The file-selection dialog gives back full paths with every link resolved.
    dir_ = fs::canonical(scratch_.path());
    original_ = cipher_test::PatternBytes(20000, 11);
    WriteBytes(dir_ / "data.bin", original_);

    controls_ = LoadLibrary("BWCC.DLL");
    ASSERT_GE(reinterpret_cast<uintptr_t>(controls_), kLibraryHandleMin);
    Mode = 0;
    char no_arguments[] = "";
    app_ = std::make_unique<TCipherApp>("MyApp", RegisterModuleResources(&ProgramResources()), nullptr, no_arguments,
                                        SW_SHOWNORMAL);
    app_->InitInstance();
    ASSERT_EQ(app_->Status, 0);
    main_ = app_->MainWindow->HWindow;
    ASSERT_NE(main_, nullptr);
    PumpMessages();
  }

  void TearDown() override {
    kernel_files::faults::Clear();
    app_.reset();
    if (reinterpret_cast<uintptr_t>(controls_) >= kLibraryHandleMin) FreeLibrary(controls_);
  }

  HWND Item(int id) { return GetDlgItem(main_, id); }
  std::string Field(int id) { return WindowText(Item(id)); }
  void Enter(int id, const std::string& utf8) {
    SetFocus(Item(id));
    TypeText(utf8);
    PumpMessages();
  }
  // The name and key typed, then Enter, as in one request.
  void Request(const std::string& name, const std::string& key) {
    Enter(kFileNameField, name);
    Enter(kKeyField, key);
    PressKey(VK_RETURN);
  }
  // A request into emptied fields that is answered with an error box: the
  // box's message, read before it is closed with Enter.
  std::string RequestAnsweredWithABox(const std::string& name, const std::string& key) {
    SetDlgItemText(main_, kFileNameField, "");
    SetDlgItemText(main_, kKeyField, "");
    Request(name, key);
    // With "Crypt" the key is asked for again when it can be used.
    WhenIdle([key] {
      if (FindTopLevel(kKeyConfirmationCaption) == nullptr) return;
      TypeText(key);
      PressKey(VK_RETURN);
    });
    std::string message;
    WhenIdle([&] {
      HWND box = FindTopLevel("FehlerMeldung");
      EXPECT_NE(box, nullptr);
      message = BoxText(box);
      PressKey(VK_RETURN);
    });
    PumpMessages();
    return message;
  }
  // With "Crypt" selected the program asks for the key once more; typed
  // there with Enter. A confirmation that does not come ends a death test's
  // child with status 3, and fails the test otherwise.
  static void ConfirmKeyWhenAsked(const std::string& key) {
    WhenIdle([key] {
      if (FindTopLevel(kKeyConfirmationCaption) == nullptr) {
        ADD_FAILURE() << "the key was not asked for again";
        std::_Exit(3);
      }
      TypeText(key);
      PressKey(VK_RETURN);
    });
  }

  cipher_test::ScratchDir scratch_;
  fs::path dir_;
  std::vector<uint8_t> original_;
  HINSTANCE controls_ = nullptr;
  std::unique_ptr<TCipherApp> app_;
  HWND main_ = nullptr;
};

TEST_F(CipherDialogTest, StartsWithEmptyFieldsCryptCheckedAndTheFocusInTheNameField) {
  EXPECT_EQ(WindowText(main_), "VelmarDialog");
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_EQ(Field(kFileNameField), "");
  EXPECT_EQ(Field(kKeyField), "");
  EXPECT_EQ(IsDlgButtonChecked(main_, kCryptButton), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(main_, kDeCryptButton), BST_UNCHECKED);
  EXPECT_EQ(GetFocus(), Item(kFileNameField));
  EXPECT_EQ(Mode, 0);
}

TEST_F(CipherDialogTest, EnterWithANameAndAKeyTransformsTheFileAndEndsWithStatusZero) {
  EXPECT_EXIT(
      {
        Request("data.bin", "Geheim7");
        ConfirmKeyWhenAsked("Geheim7");
        PumpMessages();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "Geheim7"));
  EXPECT_FALSE(fs::exists(dir_ / "temp.dat"));
}

TEST_F(CipherDialogTest, TheRadioButtonsRecordTheMode) {
  ClickControl(Item(kDeCryptButton));
  PumpMessages();
  EXPECT_EQ(Mode, 1);
  EXPECT_EQ(IsDlgButtonChecked(main_, kCryptButton), BST_UNCHECKED);
  ClickControl(Item(kCryptButton));
  PumpMessages();
  EXPECT_EQ(Mode, 0);
  EXPECT_EQ(IsDlgButtonChecked(main_, kDeCryptButton), BST_UNCHECKED);
}

TEST_F(CipherDialogTest, AMissingNameOpensTheFileDialogWhoseChoiceBecomesTheFullPath) {
  bool seen = false;
  Request("fehlt.txt", "");
  WhenIdle([&] {
    seen = FindTopLevel(kFileDialogCaption) != nullptr;
    EXPECT_FALSE(IsWindowEnabled(main_));
    // The case of the name is kept: the file system tells "Data.Bin" from "data.bin".
    TypeText("Data.Bin");
    PressKey(VK_RETURN);
  });
  PumpMessages();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(Field(kFileNameField), (dir_ / "Data.Bin").string());
  EXPECT_EQ(Field(kKeyField), "");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
}

TEST_F(CipherDialogTest, CancellingTheFileDialogKeepsBothFields) {
  Request("fehlt.txt", "abc");
  WhenIdle([&] {
    EXPECT_NE(FindTopLevel(kFileDialogCaption), nullptr);
    PressKey(VK_ESCAPE);
  });
  PumpMessages();
  EXPECT_EQ(FindTopLevel(kFileDialogCaption), nullptr);
  EXPECT_EQ(Field(kFileNameField), "fehlt.txt");
  EXPECT_EQ(Field(kKeyField), "abc");
  EXPECT_EQ(KeyBuffer[0], 0) << "the key was left in memory while the file dialog ran";
}

TEST_F(CipherDialogTest, AnEmptyKeyWithAnExistingNameShowsTheKeyError) {
  bool seen = false;
  Request("data.bin", "");
  WhenIdle([&] {
    seen = FindTopLevel("FehlerMeldung") != nullptr;
    PressKey(VK_RETURN);
  });
  PumpMessages();
  ASSERT_TRUE(seen);
  EXPECT_EQ(FindTopLevel("FehlerMeldung"), nullptr);
  EXPECT_EQ(Field(kFileNameField), "data.bin");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
}

// What the user is told instead of a run, with the dialog left as it was:
// a key made of other characters than those typed could never be typed
// again, and a name the file system cannot hold names no file.
TEST_F(CipherDialogTest, AKeyOrANameThatCannotBeUsedIsExplainedAndNothingIsTransformed) {
  struct Case {
    std::string name;
    std::string key;
    const char* explained;  // part of the message
  };
  const Case cases[] = {
      {"data.bin", "łódź", "Zeichen, das das Programm nicht verwenden kann"},
      {"data.bin", "Ключ", "Zeichen, das das Programm nicht verwenden kann"},
      {std::string(256, 'n'), "abc", "länger, als das Dateisystem erlaubt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string message = RequestAnsweredWithABox(c.name, c.key);
    EXPECT_NE(message.find(c.explained), std::string::npos) << message;
    EXPECT_EQ(Field(kFileNameField), c.name);
    EXPECT_EQ(Field(kKeyField), c.key);
    EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
    EXPECT_EQ(FindTopLevel(kFileDialogCaption), nullptr);
  }
}

TEST_F(CipherDialogTest, HelpRunsTheInformationDialogModally) {
  bool seen = false;
  PressKey('H', kAlt);
  WhenIdle([&] {
    seen = FindTopLevel("Information") != nullptr;
    EXPECT_FALSE(IsWindowEnabled(main_));
    PressKey(VK_RETURN);
  });
  PumpMessages();
  ASSERT_TRUE(seen);
  EXPECT_EQ(FindTopLevel("Information"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(CipherDialogTest, ADroppedFileOnlyNamesTheFile) {
  const std::string path = (dir_ / "data.bin").string();
  Screen().PushFileDrop(path, 10, 10);
  PumpMessages();
  EXPECT_EQ(Field(kFileNameField), path);
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);

  // Any name the file system can hold, byte for byte.
  for (const std::string& name :
       {"/" + std::string(kMaxPath - 2, 'x'), std::string("/d/łódź Жук 😀"), std::string("/d/latin1-\xFC")}) {
    Screen().PushFileDrop(name, 10, 10);
    PumpMessages();
    EXPECT_EQ(Field(kFileNameField), name);
  }

  // A name too long for the field would be cut into another name: refused.
  const std::string kept = Field(kFileNameField);
  const int beeps = Screen().BeepCount();
  Screen().PushFileDrop("/" + std::string(kMaxPath - 1, 'x'), 10, 10);
  PumpMessages();
  EXPECT_EQ(Field(kFileNameField), kept);
  EXPECT_GT(Screen().BeepCount(), beeps);

  // Several files dropped at once, which the screen passes on as a drop
  // naming none: the field names none of them either, and the bell says so.
  const int beeps_before_several = Screen().BeepCount();
  Screen().PushFileDrop("", 10, 10);
  PumpMessages();
  EXPECT_EQ(Field(kFileNameField), kept);
  EXPECT_GT(Screen().BeepCount(), beeps_before_several);
}

TEST_F(CipherDialogTest, TheNameFieldTakesNamesUpToTheFileSystemsLimitAndRefusesAPasteBeyondIt) {
  SetFocus(Item(kFileNameField));
  Screen().SetClipboardText(std::string(kMaxPath - 1, 'n'));
  PressKey('V', testsupport::kCtrl);
  PumpMessages();
  EXPECT_EQ(Field(kFileNameField).size(), kMaxPath - 1);
  SetDlgItemText(main_, kFileNameField, "x");
  PressKey(VK_END);
  Screen().SetClipboardText(std::string(kMaxPath - 1, 'n'));
  PressKey('V', testsupport::kCtrl);
  PumpMessages();
  EXPECT_EQ(Field(kFileNameField), "x") << "one byte too long: nothing is pasted";
  EXPECT_EQ(Screen().BeepCount(), 1);
}

TEST_F(CipherDialogTest, AFailedTransformIsReportedAndTheDialogStaysWithItsFields) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> arrange;
    const char* name;
    const char* expected_text;  // part of the box's message
    bool file_unchanged;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& dir) { fs::create_directory(dir / "ordner"); }, "ordner",
       "keine gewöhnliche Datei", true},
      {"a failed read",
       [](const fs::path&) {
         kernel_files::faults::Inject({kernel_files::faults::Call::Read, "data.bin", 0, EIO, true});
       },
       "data.bin", "nicht lesen", true},
      {"a full disk at the file's first write",
       [](const fs::path&) {
         kernel_files::faults::Inject({kernel_files::faults::Call::Write, "data.bin", 0, ENOSPC, true});
       },
       "data.bin", "kein Platz mehr", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / "data.bin", original_);
    c.arrange(dir_);
    const std::string message = RequestAnsweredWithABox(c.name, "abc");
    kernel_files::faults::Clear();
    EXPECT_NE(message.find(c.expected_text), std::string::npos) << message;
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
    EXPECT_TRUE(IsWindow(main_));
    EXPECT_EQ(Field(kFileNameField), c.name);
    EXPECT_EQ(Field(kKeyField), "abc");
    if (c.file_unchanged) {
      EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
    } else {
      // The complete copy was kept and is named in the message.
      EXPECT_NE(message.find("temp.dat"), std::string::npos) << message;
      EXPECT_TRUE(fs::exists(dir_ / "temp.dat"));
      fs::remove(dir_ / "temp.dat");
    }
  }
}

TEST_F(CipherDialogTest, AFileTransformedWhoseCopyCannotBeRemovedIsReportedAndTheProgramEnds) {
  // The file is complete, so the program ends as after any transform: a
  // second "&Ok" would only transform it back.
  EXPECT_EXIT(
      {
        kernel_files::faults::Inject({kernel_files::faults::Call::Remove, "temp.dat", 0, EACCES, true});
        Request("data.bin", "abc");
        ConfirmKeyWhenAsked("abc");
        WhenIdle([&] {
          std::string message = BoxText(FindTopLevel("FehlerMeldung"));
          if (message.find("vollständig ver- oder entschlüsselt") == std::string::npos ||
              message.find("temp.dat") == std::string::npos)
            std::_Exit(3);
          PressKey(VK_RETURN);
        });
        PumpMessages();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "abc"));
  EXPECT_TRUE(fs::exists(dir_ / "temp.dat"));
}

TEST(ProgramResources, EachDialogHasANumberOfItsOwn) {
  // A second template under a number already taken would never be found.
  std::set<WORD> seen;
  for (const NumberedDialog& entry : ProgramResources().dialogs)
    EXPECT_TRUE(seen.insert(entry.id).second) << "dialog number " << entry.id << " twice";
}

TEST_F(CipherDialogTest, CryptAsksForTheKeyOnceMoreAndADifferentOneTransformsNothing) {
  struct Case {
    const char* what;
    std::function<void()> answer;  // in the key confirmation
    bool refused_in_a_box;
  };
  const Case cases[] = {
      {"a different key",
       [] {
         TypeText("Geheim8");
         PressKey(VK_RETURN);
       },
       true},
      {"Abbruch", [] { PressKey('A', kAlt); }, false},
      {"Escape", [] { PressKey(VK_ESCAPE); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDlgItemText(main_, kFileNameField, "");
    SetDlgItemText(main_, kKeyField, "");
    std::string message;
    Request("data.bin", "Geheim7");
    WhenIdle([&] {
      HWND confirmation = FindTopLevel(kKeyConfirmationCaption);
      ASSERT_NE(confirmation, nullptr);
      EXPECT_FALSE(IsWindowEnabled(main_));
      EXPECT_EQ(GetFocus(), GetDlgItem(confirmation, kConfirmedKeyField));
      c.answer();
    });
    if (c.refused_in_a_box) {
      WhenIdle([&] {
        HWND box = FindTopLevel("FehlerMeldung");
        ASSERT_NE(box, nullptr);
        message = BoxText(box);
        PressKey(VK_RETURN);
      });
    }
    PumpMessages();
    EXPECT_EQ(FindTopLevel(kKeyConfirmationCaption), nullptr);
    EXPECT_EQ(message.find("verschieden") != std::string::npos, c.refused_in_a_box) << message;
    EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
    EXPECT_EQ(Field(kFileNameField), "data.bin");
    EXPECT_EQ(Field(kKeyField), "Geheim7");
    EXPECT_EQ(KeyBuffer[0], 0) << "the key was left in memory";
  }
}

TEST_F(CipherDialogTest, AModeThatDoesNotFitTheFileIsQuestionedAndEnterOrNeinChangesNothing) {
  const std::vector<uint8_t> pdf = samples::MinimalPdf();
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int mode_button;
    const char* warning;  // part of the question
  };
  const Case cases[] = {
      {"DeCrypt on a plain PDF", pdf, kDeCryptButton, "sieht unverschlüsselt aus (PDF-Dokument)"},
      {"DeCrypt with a wrong key", oracle::TransformedBytes(pdf, "Geheim8"), kDeCryptButton,
       "Ist der Schlüssel richtig?"},
      {"Crypt on a PDF enciphered with this key", oracle::TransformedBytes(pdf, "Geheim7"), kCryptButton,
       "schon mit diesem Schlüssel verschlüsselt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / "data.pdf", c.file);
    SetDlgItemText(main_, kFileNameField, "");
    SetDlgItemText(main_, kKeyField, "");
    ClickControl(Item(c.mode_button));
    PumpMessages();
    std::string question;
    Request("data.pdf", "Geheim7");
    if (c.mode_button == kCryptButton) ConfirmKeyWhenAsked("Geheim7");
    WhenIdle([&] {
      HWND box = FindTopLevel("Warnung");
      ASSERT_NE(box, nullptr);
      question = BoxText(box);
      PressKey(VK_RETURN);  // the answer that Enter gives is "Nein"
    });
    PumpMessages();
    EXPECT_NE(question.find(c.warning), std::string::npos) << question;
    EXPECT_EQ(FindTopLevel("Warnung"), nullptr);
    EXPECT_EQ(ReadBytes(dir_ / "data.pdf"), c.file);
    EXPECT_EQ(Field(kFileNameField), "data.pdf");
    EXPECT_EQ(Field(kKeyField), "Geheim7");
    EXPECT_EQ(IsDlgButtonChecked(main_, c.mode_button), BST_CHECKED);
  }
}

TEST_F(CipherDialogTest, JaToTheQuestionTransformsTheFile) {
  const std::vector<uint8_t> pdf = samples::MinimalPdf();
  WriteBytes(dir_ / "data.pdf", pdf);
  EXPECT_EXIT(
      {
        ClickControl(Item(kDeCryptButton));
        PumpMessages();
        Request("data.pdf", "Geheim7");
        WhenIdle([] {
          if (FindTopLevel("Warnung") == nullptr) std::_Exit(3);
          PressKey('J', kAlt);
        });
        PumpMessages();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "data.pdf"), oracle::TransformedBytes(pdf, "Geheim7"));
}

TEST_F(CipherDialogTest, DeCryptWithTheRightKeyAsksNothing) {
  const std::vector<uint8_t> text = samples::GermanText(6000);
  WriteBytes(dir_ / "brief.txt", oracle::TransformedBytes(text, "Geheim7"));
  EXPECT_EXIT(
      {
        ClickControl(Item(kDeCryptButton));
        PumpMessages();
        Request("brief.txt", "Geheim7");
        WhenIdle([] { std::_Exit(FindTopLevel("Warnung") != nullptr ? 4 : 3); });
        PumpMessages();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "brief.txt"), text);
}

}  // namespace

namespace {

// A failure after half of the file was rewritten: a short write, then an error.
void FailHalfWayThroughTheRewrite() {
  kernel_files::faults::Inject({kernel_files::faults::Call::Write, "data.bin", 0, 0, false});
  kernel_files::faults::Inject({kernel_files::faults::Call::Write, "data.bin", 0, EIO, true});
}

// A run with the key "abc" that stops half-way through the rewrite and
// leaves its record, as a program killed then would.
void InterruptARunOfDataBin(const fs::path& data_bin) {
  FailHalfWayThroughTheRewrite();
  cipher_test::SetKey("abc");
  ASSERT_TRUE(TransformFile(data_bin.c_str()).run_recorded);
  kernel_files::faults::Clear();
}

TEST_F(CipherDialogTest, AfterAFailureWhileRewritingOkWithTheSameKeyFinishesTheRun) {
  EXPECT_EXIT(
      {
        FailHalfWayThroughTheRewrite();
        Request("data.bin", "abc");
        ConfirmKeyWhenAsked("abc");
        std::string failure;
        WhenIdle([&] {
          failure = BoxText(FindTopLevel("FehlerMeldung"));
          PressKey(VK_RETURN);
        });
        PumpMessages();
        kernel_files::faults::Clear();
        if (failure.find("erst teilweise ver- oder entschlüsselt") == std::string::npos ||
            failure.find("temp.dat") == std::string::npos ||
            failure.find("Mit demselben Schl\xC3\xBCssel f\xC3\xBChrt \"Ok\"") == std::string::npos)
          std::_Exit(3);
        // Another key is refused, and nothing changes.
        const std::vector<uint8_t> half_done = ReadBytes(dir_ / "data.bin");
        SetDlgItemText(main_, kKeyField, "");
        Enter(kKeyField, "abd");
        PressKey(VK_RETURN);
        std::string refusal;
        WhenIdle([&] {
          refusal = BoxText(FindTopLevel("FehlerMeldung"));
          PressKey(VK_RETURN);
        });
        PumpMessages();
        if (refusal.find("passt nicht") == std::string::npos || ReadBytes(dir_ / "data.bin") != half_done)
          std::_Exit(4);
        // The key of the run finishes it, and the program ends as after any run.
        SetDlgItemText(main_, kKeyField, "");
        Enter(kKeyField, "abc");
        PressKey(VK_RETURN);
        PumpMessages();
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "abc"));
  EXPECT_FALSE(fs::exists(dir_ / "temp.dat"));
}

TEST_F(CipherDialogTest, AtStartAnInterruptedRunIsOfferedAndItsKeyAndOkFinishIt) {
  ASSERT_NO_FATAL_FAILURE(InterruptARunOfDataBin(dir_ / "data.bin"));
  EXPECT_EXIT(
      {
        std::string offer;
        WhenIdle([&] {
          offer = BoxText(FindTopLevel("Ver- oder Entschlüsseln unterbrochen"));
          PressKey(VK_RETURN);
        });
        OfferUnfinishedRuns(main_);
        if (offer.find("\"" + (dir_ / "data.bin").string() + "\"") == std::string::npos ||
            offer.find("\"" + (dir_ / "temp.dat").string() + "\"") == std::string::npos)
          std::_Exit(3);
        // The file is named and the key field has the focus: the key and "&Ok" are all it takes.
        if (Field(kFileNameField) != (dir_ / "data.bin").string() || GetFocus() != Item(kKeyField)) std::_Exit(4);
        TypeText("abc");
        PressKey(VK_RETURN);
        PumpMessages();
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), oracle::TransformedBytes(original_, "abc"));
  EXPECT_TRUE(scratch_.Entries() == std::vector<std::string>{"data.bin"});
}

TEST_F(CipherDialogTest, AtStartTheCopyOfARunThatNeverTouchedItsFileIsClearedWithoutAWord) {
  // As a run killed while it copied leaves it.
  cipher_test::WriteBytes(dir_ / "temp.dat", {1, 2, 3});
  const HFILE file = _lopen((dir_ / "data.bin").c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  RunRecord record;
  ASSERT_TRUE(IdentityOfFile(file, &record.identity));
  _lclose(file);
  record.file = (dir_ / "data.bin").string();
  record.intermediate = (dir_ / "temp.dat").string();
  fs::permissions(record.intermediate, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(IdentityOfName(record.intermediate.c_str(), &record.intermediate_identity));
  record.key_length = 3;
  record.boot = BootNumber();
  ASSERT_TRUE(WriteRunRecord(record));
  OfferUnfinishedRuns(main_);  // a box would wait for input here
  EXPECT_TRUE(RecordedRuns().empty());
  EXPECT_TRUE(scratch_.Entries() == std::vector<std::string>{"data.bin"});
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
  EXPECT_EQ(Field(kFileNameField), "");
}

TEST_F(CipherDialogTest, AnInterruptedRunWhoseFileWasMovedIsFinishedUnderItsNewName) {
  // The file alone, or its directory, which holds its copy too.
  struct Case {
    const char* what;
    const char* before;  // where the file was, in the scratch directory
    const char* moved;   // what is moved, to "moved"
    const char* after;   // where the file is now
  };
  const Case cases[] = {
      {"the file", "data.bin", "data.bin", "moved"},
      {"its directory", "folder/data.bin", "folder", "moved/data.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : scratch_.Entries()) fs::remove_all(dir_ / entry);
    fs::create_directories((dir_ / c.before).parent_path());
    cipher_test::WriteBytes((dir_ / c.before).string(), original_);
    ASSERT_NO_FATAL_FAILURE(InterruptARunOfDataBin(dir_ / c.before));
    fs::rename(dir_ / c.moved, dir_ / "moved");
    EXPECT_EXIT(
        {
          std::string offer;
          WhenIdle([&] {
            offer = BoxText(FindTopLevel("Ver- oder Entschlüsseln unterbrochen"));
            PressKey(VK_RETURN);
          });
          OfferUnfinishedRuns(main_);
          if (offer.find("nicht mehr") == std::string::npos || !Field(kFileNameField).empty()) std::_Exit(3);
          Request(c.after, "abc");
          PumpMessages();
          std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(dir_ / c.after), oracle::TransformedBytes(original_, "abc"));
    EXPECT_TRUE(scratch_.Entries() == std::vector<std::string>{"moved"});
    EXPECT_FALSE(fs::exists(dir_ / "moved" / "temp.dat"));
  }
}

TEST_F(CipherDialogTest, StartedWithAFileTheOfferAsksAndLaterKeepsTheFileAndTheRun) {
  ASSERT_NO_FATAL_FAILURE(InterruptARunOfDataBin(dir_ / "data.bin"));
  WriteBytes(dir_ / "other.bin", original_);
  // As "velmar other.bin" or a drop names it before the offer is made.
  SetDlgItemText(main_, kFileNameField, (dir_ / "other.bin").c_str());
  struct Case {
    const char* what;
    UINT key;
    std::string field;  // the name field afterwards
    HWND focus;
  };
  const Case cases[] = {
      {"Später (Escape)", VK_ESCAPE, (dir_ / "other.bin").string(), nullptr},
      {"Ja (Enter)", VK_RETURN, (dir_ / "data.bin").string(), Item(kKeyField)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string offer;
    WhenIdle([&] {
      offer = BoxText(FindTopLevel("Ver- oder Entschlüsseln unterbrochen"));
      PressKey(c.key);
    });
    OfferUnfinishedRuns(main_);
    EXPECT_NE(offer.find("Jetzt zu Ende f\xC3\xBChren?"), std::string::npos) << offer;
    EXPECT_NE(offer.find("Sp\xC3\xA4ter"), std::string::npos) << offer;
    EXPECT_NE(offer.find("\"" + (dir_ / "temp.dat").string() + "\""), std::string::npos) << offer;
    EXPECT_EQ(Field(kFileNameField), c.field);
    if (c.focus != nullptr) {
      EXPECT_EQ(GetFocus(), c.focus);
    }
    EXPECT_EQ(RecordedRuns().size(), 1u) << "the run stays recorded until it is finished";
  }
}

TEST_F(CipherDialogTest, StartedWithTheUnfinishedFileTheOfferOnlyTells) {
  ASSERT_NO_FATAL_FAILURE(InterruptARunOfDataBin(dir_ / "data.bin"));
  SetDlgItemText(main_, kFileNameField, (dir_ / "data.bin").c_str());
  std::string offer;
  WhenIdle([&] {
    offer = BoxText(FindTopLevel("Ver- oder Entschlüsseln unterbrochen"));
    PressKey(VK_RETURN);
  });
  OfferUnfinishedRuns(main_);
  EXPECT_EQ(offer.find("Jetzt zu Ende"), std::string::npos) << offer;
  EXPECT_NE(offer.find("Geben Sie den Schl\xC3\xBCssel"), std::string::npos) << offer;
  EXPECT_EQ(Field(kFileNameField), (dir_ / "data.bin").string());
  EXPECT_EQ(GetFocus(), Item(kKeyField));
}

TEST_F(CipherDialogTest, AtStartRecordsThatCannotBeUsedAreToldAndWhatTheyNameIsLeftAlone) {
  // A run killed while it copied, whose copy the user deleted and whose name
  // another file took; and a record that is cut short.
  const std::vector<uint8_t> taker = cipher_test::PatternBytes(3000, 12);
  WriteBytes(dir_ / "temp.dat", taker);
  const HFILE file = _lopen((dir_ / "data.bin").c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  RunRecord stale;
  ASSERT_TRUE(IdentityOfFile(file, &stale.identity));
  _lclose(file);
  stale.file = (dir_ / "data.bin").string();
  stale.intermediate = (dir_ / "temp.dat").string();
  stale.intermediate_identity = {.device = stale.identity.device, .inode = 1, .born_ns = 2};
  stale.key_length = 3;
  ASSERT_TRUE(WriteRunRecord(stale));
  const fs::path cut = fs::path(RunRecordDirectory()) / "0123456789abcdef.run";
  WriteBytes(cut, {'v', 'e', 'l', 'm', 'a', 'r', ' ', 'r', 'u', 'n', ' ', '2', '\n', 'f', 'i'});
  fs::permissions(cut, fs::perms::owner_read | fs::perms::owner_write);
  std::string notes;
  WhenIdle([&] {
    notes = BoxText(FindTopLevel("Unterbrochenes Ver- oder Entschl\xC3\xBCsseln"));
    PressKey(VK_RETURN);
  });
  OfferUnfinishedRuns(main_);
  for (const std::string& said :
       {stale.record, (dir_ / "temp.dat").string(), cut.string(), std::string("nicht anger\xC3\xBChrt")})
    EXPECT_NE(notes.find(said), std::string::npos) << said << " in " << notes;
  EXPECT_EQ(ReadBytes(dir_ / "temp.dat"), taker);
  EXPECT_EQ(ReadBytes(dir_ / "data.bin"), original_);
  EXPECT_TRUE(fs::exists(cut));
  EXPECT_EQ(Field(kFileNameField), "");
}

}  // namespace
