/*
 * Lets the user browse directories and pick a file name, which goes into the caller's buffer only
 * when Ok accepts it. The name field drives everything: list selections write into it, and Ok
 * either browses what it holds or completes it to a path. Browsing runs through ShowDirectory,
 * which changes the process's current directory, so relative names are always meant from the
 * directory on display. The current pattern is kept in pattern_ from one directory to the next.
 */
#include "platform/classlib/file_dialog.h"

#include <cstring>
#include <vector>

#include "platform/classlib/directory_listing.h"
#include "platform/classlib/file_pattern.h"
#include "platform/classlib/path_completion.h"
#include "platform/window/window_manager.h"

namespace {

// Leaves room for the terminating zero, so the caller's buffer must hold kFileDialogPathMax bytes.
constexpr size_t kNameMax = kFileDialogPathMax - 1;
constexpr LPCSTR kNameTooLong =
    "Der Name ist länger, als das Dateisystem erlaubt: höchstens 255 Zeichen für jeden Teil des Pfades und "
    "4095 für den ganzen Pfad, wobei Umlaute und andere besondere Zeichen doppelt oder mehr zählen.";

std::string SelectedEntry(HWND dialog, int list_id) {
  LRESULT index = SendDlgItemMessage(dialog, list_id, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return {};
  LRESULT length = SendDlgItemMessage(dialog, list_id, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};
  // LB_GETTEXT also writes a terminating zero; the extra byte takes it and is cut off again below.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, list_id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// "[name]" in the directory list stands for the directory "name".
std::string DirectoryOfEntry(const std::string& entry) {
  // Only the outer pair goes: \"[..]\" gives \"..\" and \"[[old]]\" gives \"[old]\".
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') return entry.substr(1, entry.size() - 2);
  return entry;
}

void FillList(HWND dialog, int list_id, const std::vector<std::string>& items) {
  SendDlgItemMessage(dialog, list_id, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    SendDlgItemMessage(dialog, list_id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

bool EndsWithParent(std::string_view name) { return name == ".." || name.ends_with("/.."); }

// A name that the dialog browses rather than returns.
bool NamesDirectoryOrPattern(std::string_view name) {
  // `name` must not be empty, as back() needs a character; Ok turns empty names away beforehand.
  return name.back() == '/' || HasWildcard(name) || EndsWithParent(name) || IsDirectoryPath(name);
}

}  // namespace

TFileDialog::TFileDialog(TWindowsObject* parent, int resource_id, char* file_path, HINSTANCE module)
    : TDialog(parent, resource_id, module), file_path_(file_path) {}

void TFileDialog::InitControls() {
  SendDlgItemMessage(HWindow, ID_FNAME, EM_LIMITTEXT, kNameMax, 0);
  // A directory longer than its line loses its middle to "…", keeping the
  // directory the user is in.
  if (HWND path = GetDlgItem(HWindow, ID_FPATH))
    SetWindowLong(path, GWL_STYLE, GetWindowLong(path, GWL_STYLE) | SS_PATHELLIPSIS);
  std::string start(file_path_, strnlen(file_path_, kNameMax));
  if (start.empty()) start = pattern_;
  // A starting pattern may lead into another directory, and so may a name in
  // one, which then waits in the name field to be completed; any other start
  // is shown as it is, over the current directory.
  if (HasWildcard(start) && Browse(start)) return;
  PathParts parts = SplitAtLastSlash(start);
  if (!HasWildcard(start) && !parts.last.empty() && parts.directory != "." &&
      ShowDirectory(parts.directory, pattern_)) {
    // Set after ShowDirectory, which has just put the pattern into the field.
    SetName(std::string(parts.last));
    return;
  }
  // Also reached when the directory in the starting name could not be shown; the whole name then
  // stays in the field for the user to correct.
  ShowDirectory(".", pattern_);
  SetName(start);
}

BOOL TFileDialog::DispatchCommand(int id, RTMessage msg) {
  WORD code = HIWORD(msg.WParam);
  switch (id) {
    case ID_FNAME:
      if (code == EN_CHANGE) UpdateOkButton();
      return TRUE;
    case ID_FLIST:
      if (code == LBN_SELCHANGE) SetName(SelectedEntry(HWindow, ID_FLIST));
      // Ok reads the name field, so this relies on the selection having put the file's name there.
      if (code == LBN_DBLCLK) Ok(msg);
      return TRUE;
    case ID_DLIST: {
      std::string entry = SelectedEntry(HWindow, ID_DLIST);
      // Without a selection the line below would build \"/\" plus the pattern, which names the
      // root directory.
      if (entry.empty()) return TRUE;
      if (code == LBN_SELCHANGE) SetName(DirectoryOfEntry(entry) + "/" + pattern_);
      if (code == LBN_DBLCLK && !ShowDirectory(DirectoryOfEntry(entry), pattern_)) Refuse();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void TFileDialog::Ok(RTMessage msg) {
  // Enter in the directory list opens the directory picked there.
  if (GetFocus() == GetDlgItem(HWindow, ID_DLIST)) {
    std::string entry = SelectedEntry(HWindow, ID_DLIST);
    // With nothing selected, the current directory is listed afresh.
    if (!ShowDirectory(entry.empty() ? "." : DirectoryOfEntry(entry), pattern_)) Refuse();
    return;
  }
  std::string name = WindowText(GetDlgItem(HWindow, ID_FNAME));
  if (name.empty()) {
    Refuse();
    return;
  }
  if (NamesDirectoryOrPattern(name)) {
    if (!Browse(name)) Refuse();
    return;
  }
  bool too_long = false;
  std::optional<std::string> path = CompleteFilePath(name, kNameMax, &too_long);
  if (!path) {
    // A beep alone would leave the user guessing at a name that looks fine.
    Refuse(too_long ? kNameTooLong : nullptr);
    return;
  }
  // The limit given to CompleteFilePath makes the path and its zero fit. This is the only write to
  // the buffer, so a cancelled dialog leaves it as it was.
  std::memcpy(file_path_, path->c_str(), path->size() + 1);
  TDialog::Ok(msg);
}

bool TFileDialog::ShowDirectory(std::string_view directory, std::string_view pattern) {
  std::optional<DirectoryListing> listing = EnterDirectory(directory, pattern);
  // Nothing has been touched yet, so after a failure the lists, the pattern and the current
  // directory still belong together.
  if (!listing) return false;
  pattern_ = pattern;
  std::vector<std::string> directories;
  if (listing->has_parent) directories.push_back("[..]");
  for (const std::string& name : listing->directories) directories.push_back("[" + name + "]");
  FillList(HWindow, ID_FLIST, listing->files);
  FillList(HWindow, ID_DLIST, directories);
  SetDlgItemText(HWindow, ID_FPATH, CurrentDirectoryText().c_str());
  SetName(pattern_);
  // With the whole pattern selected, typing replaces it.
  SendDlgItemMessage(HWindow, ID_FNAME, EM_SETSEL, 0, -1);
  return true;
}

bool TFileDialog::Browse(std::string_view name) {
  auto [directory, last] = SplitAtLastSlash(name);
  if (!HasWildcard(last)) return ShowDirectory(name, pattern_);
  return ShowDirectory(directory, last);
}

void TFileDialog::Refuse(LPCSTR reason) {
  if (reason != nullptr)
    MessageBox(HWindow, reason, WindowText(HWindow).c_str(), MB_OK | MB_ICONEXCLAMATION);
  else
    MessageBeep(0);
  HWND field = GetDlgItem(HWindow, ID_FNAME);
  // Done after the message box has closed, so that the user can type a new name over the selected
  // one at once.
  SetFocus(field);
  SendMessage(field, EM_SETSEL, 0, -1);
}

void TFileDialog::SetName(const std::string& text) { SetDlgItemText(HWindow, ID_FNAME, text.c_str()); }

void TFileDialog::UpdateOkButton() {
  // Keeps OK disabled while the name field is empty; Ok still checks for an empty name itself.
  EnableWindow(GetDlgItem(HWindow, IDOK), GetWindowTextLength(GetDlgItem(HWindow, ID_FNAME)) > 0);
}
