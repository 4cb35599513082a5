#include "frontend/cipher_dialog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cipher/file_transform.h"
#include "cipher/key_text.h"
#include "cipher/keystream.h"
#include "cipher/run_finish.h"
#include "cipher/run_signals.h"
#include "cipher/transform_report.h"
#include "frontend/dialog_texts.h"
#include "frontend/file_precheck.h"
#include "frontend/key_confirmation.h"
#include "frontend/mode_warning.h"
#include "frontend/run_progress.h"
#include "frontend/unfinished_runs.h"
#include "platform/classlib/application.h"
#include "platform/classlib/file_dialog.h"
#include "platform/kernel/file_calls.h"
#include "platform/window/window_manager.h"
#include "resources/program_resources.h"

int16_t Mode = 0;

namespace {

// The name field and the file-selection dialog share one buffer.
constexpr int kPathBufferSize = kFileDialogPathMax;

// The wait cursor over the dialog while a transform runs; the cursor it
// replaced comes back afterwards.
HCURSOR BeginWait(HWND dialog) {
  SetCapture(dialog);
  return SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void EndWait(HCURSOR previous) {
  SetCursor(previous);
  ReleaseCapture();
}

bool IsDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Where "Datei Öffnen" starts for a name that does not exist: in the
// directory the name points into, with its last part ready to be completed;
// in the current directory when that directory is not there either. In
// `path`, which holds the name and has room for what replaces it.
void StartFileSelectionAt(char* path) {
  std::string typed = path;
  size_t slash = typed.rfind('/');
  std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);
  bool leads_elsewhere = slash != std::string::npos && IsDirectory(slash == 0 ? "/" : typed.substr(0, slash));
  const std::string start = last.empty() ? (leads_elsewhere ? typed + "*.*" : "*.*") : leads_elsewhere ? typed : last;
  std::memcpy(path, start.c_str(), start.size() + 1);
}

// The file named, the key is what the user types next; the name shows its
// end, the file's own name, when it is longer than its field.
void NameFile(HWND dialog, const char* path) {
  SetDlgItemText(dialog, kFileNameField, path);
  const WPARAM end = std::strlen(path);
  SendDlgItemMessage(dialog, kFileNameField, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kKeyField)), TRUE);
}

}  // namespace

void TCipherDialog::GetWindowClass(WNDCLASS& wc) {
  TDialog::GetWindowClass(wc);
  wc.hIcon = LoadIcon(Module(), "MyApp");
}

LPCSTR TCipherDialog::GetClassName() { return "MyApp"; }

void TCipherDialog::InitControls() {
  // A longer name would be cut when it is read, into the name of another file.
  SendDlgItemMessage(HWindow, kFileNameField, EM_LIMITTEXT, kPathBufferSize - 1, 0);
  CheckRadioButton(HWindow, kCryptButton, kDeCryptButton, kCryptButton + Mode);
}

BOOL TCipherDialog::DispatchCommand(int id, RTMessage msg) { return DispatchByTable(this, kCommands, id, msg); }

BOOL TCipherDialog::OnWindowMessage(RTMessage msg) {
  if (msg.Message != WM_DROPFILES) return FALSE;
  // A dropped file only names the file; the user still presses "&Ok".
  const char* path = reinterpret_cast<const char*>(msg.LParam);
  if (path == nullptr || std::strlen(path) >= kPathBufferSize) {
    MessageBeep(MB_ICONEXCLAMATION);
  } else {
    NameFile(HWindow, path);
  }
  return TRUE;
}

void TCipherDialog::OnOk(RTMessage) {
  char path[kPathBufferSize];
  GetDlgItemText(HWindow, kFileNameField, path, kPathBufferSize);
  // Read whole: the key's first 19 characters count, however many bytes they
  // take. The copy goes as soon as KeyBuffer holds the key.
  std::string typed = WindowText(GetDlgItem(HWindow, kKeyField));
  const KeyTextResult key = SetKeyFromText(typed.c_str());
  explicit_bzero(typed.data(), typed.size());

  // The name is tested first: with a missing name the key is not looked at.
  if (!NameExists(path)) {
    // The key stays in its field, not in memory, while the user looks for the file.
    const int error = errno;
    WipeKeyState();
    if (error == ENAMETOOLONG) {
      MessageBox(HWindow, kNameTooLongText, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    StartFileSelectionAt(path);
    if (GetApplicationObject()->ExecDialog(new TFileDialog(this, SD_FILEOPEN, path)) == IDOK) NameFile(HWindow, path);
    return;
  }
  if (key == KeyTextResult::Empty) {
    MessageBox(HWindow, kEmptyKeyText, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // A key made of other characters than those typed could never be typed again.
  if (key == KeyTextResult::NotInCodePage) {
    MessageBox(HWindow, kKeyNotInCodePageText, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }

  // A file left half-done by an interrupted run is finished from the run's
  // intermediate file, never transformed again. Finishing checks the key
  // against the data itself, and the half-done file tells nothing of the mode.
  const std::optional<RunRecord> unfinished = UnfinishedRunOf(path);
  if (!unfinished && (RefusedAtOnce(path) || !ConfirmModeAndKey(path))) {
    WipeKeyState();
    return;
  }

  HCURSOR previous = BeginWait(HWindow);
  TransformResult result =
      unfinished ? FinishShowingProgress(this, path, *unfinished) : TransformShowingProgress(this, path);
  EndWait(previous);
  if (result.ok()) std::exit(0);
  // A signal ends the program as it would have without the run.
  if (result.signal != 0) RaiseRunSignal(result.signal);
  // Stopped by the user before the file was touched: nothing to report,
  // unless it was the finishing of a run, which is still unfinished.
  if (result.failed_step == TransformStep::Cancelled && result.signal == 0 && !result.run_recorded) return;

  // A failure is never reported as success: the dialog stays open with its
  // fields, so that the user can mend the cause and try again. A copy that
  // was kept but is no longer needed only warrants a word before the end.
  const std::string report = DescribeTransformFailure(path, result) + FinishingHint(result);
  MessageBox(HWindow, report.c_str(), kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
  if (result.failed_step == TransformStep::RemoveIntermediate) std::exit(0);
}

bool TCipherDialog::RefusedAtOnce(const char* path) {
  const std::optional<TransformResult> failure = ObviousFailureOf(path);
  if (!failure) return false;
  MessageBox(HWindow, DescribeTransformFailure(path, *failure).c_str(), kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

bool TCipherDialog::ConfirmModeAndKey(const char* path) {
  if (Mode == 0) {
    std::string typed = WindowText(GetDlgItem(HWindow, kKeyField));
    const KeyConfirmation confirmation = ConfirmKey(this, typed);
    explicit_bzero(typed.data(), typed.size());
    if (confirmation == KeyConfirmation::Different)
      MessageBox(HWindow, kKeysDifferText, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    if (confirmation != KeyConfirmation::Same) return false;
  }
  return ModeFitsOrUserAgrees(HWindow, path, Mode);
}

void TCipherDialog::OnHelp(RTMessage) { GetApplicationObject()->ExecDialog(new TDialog(this, kInformationDialogId)); }

void TCipherDialog::OnCrypt(RTMessage) { Mode = 0; }

void TCipherDialog::OnDeCrypt(RTMessage) { Mode = 1; }
