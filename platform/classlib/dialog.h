#pragma once
// A dialog object on a template of its module's resources, modeless (Create)
// or modal (Execute), with a table that binds command ids to its handlers.
#include <cstddef>

#include "platform/classlib/window_object.h"

class TDialog : public TWindowsObject {
 public:
  TDialog(TWindowsObject* parent, int resource_id, HINSTANCE module = nullptr);
  ~TDialog() override;

  // Creates the dialog modelessly; FALSE and a negative Status when it cannot be created.
  virtual BOOL Create();
  // Runs the dialog modally with its parent's window as owner and returns its
  // end code, or a negative code when it cannot be run.
  virtual int Execute();
  // Ends a modal dialog with `result`; destroys a modeless one.
  virtual void CloseWindow(int result);
  void GetWindowClass(WNDCLASS& wc) override;
  LPCSTR GetClassName() override;

  // Command from control `id`, whatever its notification code. Derived
  // dialogs answer through DispatchByTable over their own table; FALSE hands
  // the command to the defaults below.
  virtual BOOL DispatchCommand(int id, RTMessage msg);
  // Defaults: IDOK ends a modal dialog with IDOK; IDCANCEL and the close
  // command end a modal dialog with IDCANCEL and destroy a modeless one at once.
  virtual void Ok(RTMessage msg);
  virtual void Cancel(RTMessage msg);
  // Any other message the dialog window receives (WM_DROPFILES, for one);
  // TRUE when handled, FALSE leaves it to the dialog defaults.
  virtual BOOL OnWindowMessage(RTMessage msg);

  HINSTANCE Module() const { return module_; }

 private:
  static BOOL DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The window that owns this dialog: its parent's, else the main window.
  HWND OwnerWindow() const;

  int resource_id_;
  HINSTANCE module_;
  bool is_modal_ = false;
  // Whether the window came into being, which tells a dialog that could not
  // be created from one that ended with a negative code of its own.
  bool window_created_ = false;
};

template <class D>
struct TCommandEntry {
  int id;
  void (D::*handler)(RTMessage);
};

// Looks `id` up in a derived dialog's command table and calls its handler.
template <class D, std::size_t N>
BOOL DispatchByTable(D* dialog, const TCommandEntry<D> (&table)[N], int id, RTMessage msg) {
  for (const TCommandEntry<D>& entry : table)
    if (entry.id == id) {
      (dialog->*entry.handler)(msg);
      return TRUE;
    }
  return FALSE;
}
