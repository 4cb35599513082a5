/*
 * Sorts the recorded runs at start into those that can be settled without a key and those that
 * need the user. The first kind goes through FinishRun, and what is worth telling is gathered into
 * notes shown in one box; after that only the first run of the second kind is offered, and the
 * others are merely counted. Accepting the offer does not finish the run: it fills in the file
 * name and moves the focus to the key field. A run's file is recognised by its identity, as its
 * name may have changed or now belong to another file.
 */
#include "frontend/unfinished_runs.h"

#include <optional>
#include <vector>

#include "cipher/run_finish.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "platform/kernel/file_identity.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

namespace {

constexpr LPCSTR kCaption = "Ver- oder Entschlüsseln unterbrochen";
constexpr LPCSTR kNotesCaption = "Unterbrochenes Ver- oder Entschlüsseln";

std::string Quoted(const std::string& name) { return "\"" + DisplayName(name) + "\""; }

// Makes the offer's text as tall as what it says, and the box with it.
void FitText(HWND box, HWND text) {
  RECT place;
  GetWindowRect(text, &place);
  RECT needed{0, 0, place.right - place.left, 0};
  const std::string said = WindowText(text);
  HDC dc = GetDC(text);
  // DT_CALCRECT draws nothing and only sets the height the text needs when wrapped at the present
  // width. DT_NOPREFIX keeps an "&" in a file name from being taken as a mnemonic.
  DrawText(dc, said.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  ReleaseDC(text, dc);
  // A text control 60 high whose text needs 96 gives 36: the control and the box become 36 taller
  // and the other controls move down by 36. Text that already fits changes nothing.
  const int grow = needed.bottom - (place.bottom - place.top);
  if (grow <= 0) return;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT at;
    GetWindowRect(child, &at);
    POINT corner{at.left, at.top};
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child within its
    // parent's client area.
    ScreenToClient(box, &corner);
    // Every child except the text is moved down, so the template must have no control above or
    // beside the text.
    const bool below = child != text;
    MoveWindow(child, corner.x, corner.y + (below ? grow : 0), at.right - at.left,
               at.bottom - at.top + (below ? 0 : grow), TRUE);
  }
  RECT outer;
  GetWindowRect(box, &outer);
  MoveWindow(box, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top + grow, TRUE);
}

BOOL OfferProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    HWND text = GetDlgItem(box, kRunOfferText);
    // The pointer is the one FinishNow passes; its string outlives the box because DialogBoxParam
    // returns only once the box has ended.
    SetWindowText(text, reinterpret_cast<const std::string*>(lParam)->c_str());
    FitText(box, text);
    return TRUE;
  }
  if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) return FALSE;
  EndDialog(box, LOWORD(wParam));
  return TRUE;
}

// "Jetzt zu Ende führen?" Ja (true) or Später.
bool FinishNow(HWND dialog, const std::string& text) {
  const auto module = reinterpret_cast<HINSTANCE>(GetWindowPtr(dialog, GWL_HINSTANCE));
  // Only IDOK counts as a yes; any other result leaves the run for later.
  return DialogBoxParam(module, MAKEINTRESOURCE(kRunOfferDialogId), dialog, OfferProc,
                        reinterpret_cast<LPARAM>(&text)) == IDOK;
}

// Whether the name refers to the recorded file itself.
bool Names(const std::string& name, const RunRecord& record) {
  FileIdentity named;
  // An empty name or a failed lookup counts as no match, and `named` is read only after the lookup
  // succeeded.
  return !name.empty() && IdentityOfName(name.c_str(), &named, true) && named.SameFile(record.identity);
}

// Clears what needs no key and no answer; gives the runs to offer and what
// to tell of the others.
std::vector<RunRecord> ClearWhatNeedsNoKey(std::vector<std::string>& notes) {
  ClearRecordLeftovers();
  const RecordedState state = RecordsInStateDirectory();
  for (const RecordProblem& problem : state.problems) notes.push_back(DescribeRecordProblem(problem));
  std::vector<RunRecord> to_finish;
  for (const RunRecord& record : state.runs) {
    // This test has to come before FinishRun, which must not work on a run that is still going on;
    // such a run gets no note either.
    if (RunGoesOn(record)) continue;
    const RunStanding standing = StandingOf(record);
    // Neither the file nor its copy under their names: moved together with
    // their directory, it may be; the user can name the file where it is now.
    const bool moved = standing == RunStanding::CopyGone && !NameExists(record.file.c_str());
    if (standing == RunStanding::ToFinish || moved) {
      to_finish.push_back(record);
      continue;
    }
    if (standing == RunStanding::Unusable) {
      notes.push_back("Der Eintrag " + Quoted(record.record) + " nennt die Datei " + Quoted(record.file) +
                      " selbst als ihre Zwischendatei; er wird nicht verwendet, und nichts wird angerührt.");
      continue;
    }
    // Whatever reaches this point can be settled without asking. A failure is told in the words of
    // an ordinary failed transform, and the note on a lost copy is added only when FinishRun
    // succeeded, so a run yields one note at most.
    const TransformResult result = FinishRun(record);
    if (result.signal != 0) RaiseRunSignal(result.signal);
    if (!result.ok()) {
      notes.push_back(DescribeTransformFailure(record.file.c_str(), result));
    } else if (standing == RunStanding::CopyLost) {
      notes.push_back("Das abgebrochene Ver- oder Entschlüsseln der Datei " + Quoted(record.file) +
                      " hatte sie nicht verändert. Ihr Eintrag " + Quoted(record.record) +
                      " nannte als Zwischendatei " + Quoted(record.intermediate) +
                      ", die nicht mehr die ihre ist; der Eintrag ist entfernt, diese Datei ist nicht angerührt.");
    }
  }
  return to_finish;
}

}  // namespace

std::string DescribeUnfinishedRun(const RunRecord& record, bool found, size_t more, bool asking) {
  std::string text = "Das Ver- oder Entschlüsseln der Datei " + Quoted(record.file) +
                     " wurde unterbrochen; die Datei ist erst teilweise ver- oder entschlüsselt.\n"
                     "Die Zwischendatei " +
                     Quoted(record.intermediate) + " enthält, was das Programm braucht, um es zu Ende zu führen.\n\n";
  // A missing file outweighs `asking`: there is nothing to put into the name field, so the user is
  // told to enter the new name.
  if (!found) {
    text +=
        "Unter diesem Namen gibt es die Datei nicht mehr. Wenn Sie sie verschoben haben, geben Sie "
        "ihren neuen Namen und den Schlüssel ein, mit dem sie ver- oder entschlüsselt wurde, und drücken Sie "
        "\"Ok\".";
  } else if (asking) {
    text +=
        "Jetzt zu Ende führen? \"Ja\" nennt die Datei im Dialog; dann führen ihr Schlüssel und \"Ok\" das "
        "Ver- oder Entschlüsseln zu Ende. \"Später\" lässt alles, wie es ist; das Programm fragt beim nächsten Start "
        "wieder.";
  } else {
    text += "Geben Sie den Schlüssel ein, mit dem die Datei ver- oder entschlüsselt wurde, und drücken Sie \"Ok\".";
  }
  // `more` leaves out the run described here: 0 adds nothing, 1 takes the singular sentence, and 3
  // gives "3 weitere Dateien".
  if (more == 1)
    text +=
        "\n\nEine weitere Datei ist nicht zu Ende ver- oder entschlüsselt; das Programm nennt sie beim nächsten Start.";
  if (more > 1) {
    text +=
        "\n\n" + std::to_string(more) +
        " weitere Dateien sind nicht zu Ende ver- oder entschlüsselt; das Programm nennt sie bei den nächsten Starts.";
  }
  return text;
}

void OfferUnfinishedRuns(HWND dialog) {
  std::vector<std::string> notes;
  const std::vector<RunRecord> to_finish = ClearWhatNeedsNoKey(notes);
  if (!notes.empty()) {
    std::string text;
    for (const std::string& note : notes) text += (text.empty() ? "" : "\n\n") + note;
    MessageBox(dialog, text.c_str(), kNotesCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  if (to_finish.empty()) return;
  const RunRecord& first = to_finish.front();
  // The return on an empty list must stay ahead of this, as 0 - 1 would wrap round in size_t.
  const size_t more = to_finish.size() - 1;
  // The record names the file as it was; the file is known by its identity.
  const bool found = Names(first.file, first);
  const std::string started_with = WindowText(GetDlgItem(dialog, kFileNameField));
  // The question is put only when agreeing would change the name field. If the program was started
  // with the unfinished file, even under another path, the box just tells and the key field gets
  // the focus; if the file is gone, the name field gets it.
  if (!found || Names(started_with, first)) {
    MessageBox(dialog, DescribeUnfinishedRun(first, found, more, false).c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
    SetFocus(GetDlgItem(dialog, found ? kKeyField : kFileNameField));
    return;
  }
  // Declining returns before either field is touched, so a name given at start stays in place.
  if (!FinishNow(dialog, DescribeUnfinishedRun(first, found, more, true))) return;
  SetDlgItemText(dialog, kFileNameField, first.file.c_str());
  SetFocus(GetDlgItem(dialog, kKeyField));
}

// The text begins with a blank line so that it can be appended to a message, and is empty when no
// run is recorded, as there would be nothing to finish.
std::string FinishingHint(const TransformResult& result) {
  // Where another program changed the file, or the user stopped finishing,
  // the report says what is left.
  const TransformStep step = result.failed_step;
  if (!result.run_recorded || step == TransformStep::Cancelled || step == TransformStep::Changed ||
      step == TransformStep::ReadBack)
    return "";
  return "\n\nMit demselben Schlüssel führt \"Ok\" das Ver- oder Entschlüsseln aus der Zwischendatei zu Ende.";
}
