/*
 * Ties a C++ object to a dialog window made from a resource template. Create and Execute pass
 * `this` through the creation parameter; DialogProcedure attaches the object at WM_INITDIALOG and
 * hands later messages to its HandleMessage. Commands go to the derived class first and then to
 * the defaults Ok and Cancel, which both end in CloseWindow.
 */
#include "platform/classlib/dialog.h"

#include <cstdint>

#include "platform/classlib/application.h"
#include "platform/classlib/error_codes.h"
#include "platform/window/window_manager.h"

TDialog::TDialog(TWindowsObject* parent, int resource_id, HINSTANCE module)
    : TWindowsObject(parent), resource_id_(resource_id), module_(module) {
  if (module_ == nullptr)
    if (TApplication* app = GetApplicationObject()) module_ = app->hInstance;
}

TDialog::~TDialog() = default;

HWND TDialog::OwnerWindow() const {
  if (Parent != nullptr) return Parent->HWindow;
  TApplication* app = GetApplicationObject();
  // The main window has no owner. MainWindow already points to it while it is being created, hence
  // the comparison with `this`.
  if (app == nullptr || app->MainWindow == nullptr || app->MainWindow == this) return nullptr;
  return app->MainWindow->HWindow;
}

BOOL TDialog::Create() {
  // Set before the window exists, because InitControls runs during creation and may already call
  // CloseWindow, which depends on it.
  is_modal_ = false;
  if (!RegisterObjectClass(module_) ||
      CreateDialogParam(module_, MAKEINTRESOURCE(static_cast<WORD>(resource_id_)), OwnerWindow(), DialogProcedure,
                        reinterpret_cast<LPARAM>(this)) == nullptr) {
    Status = EM_INVALIDWINDOW;
    return FALSE;
  }
  return TRUE;
}

int TDialog::Execute() {
  is_modal_ = true;
  if (!RegisterObjectClass(module_)) {
    Status = EM_INVALIDWINDOW;
    return Status;
  }
  int result = DialogBoxParam(module_, MAKEINTRESOURCE(static_cast<WORD>(resource_id_)), OwnerWindow(), DialogProcedure,
                              reinterpret_cast<LPARAM>(this));
  // Without a window the result of DialogBoxParam says nothing about the user's choice, so it is
  // replaced by the error status.
  if (!window_created_) {
    Status = EM_INVALIDWINDOW;
    return Status;
  }
  return result;
}

void TDialog::CloseWindow(int result) {
  if (HWindow == nullptr) return;
  if (is_modal_)
    EndDialog(HWindow, result);
  else
    DestroyWindow(HWindow);
}

void TDialog::GetWindowClass(WNDCLASS& wc) {
  // The dialog defaults of the window manager, under this object's class name.
  GetClassInfo(nullptr, kDialogClassName, &wc);
  wc.hInstance = module_;
}

LPCSTR TDialog::GetClassName() { return kDialogClassName; }

BOOL TDialog::DispatchCommand(int, RTMessage) { return FALSE; }

void TDialog::Ok(RTMessage) { CloseWindow(IDOK); }

void TDialog::Cancel(RTMessage) { CloseWindow(IDCANCEL); }

BOOL TDialog::OnWindowMessage(RTMessage) { return FALSE; }

BOOL TDialog::DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<TDialog*>(lParam);
    // Attached before InitControls, which needs HWindow to reach the controls.
    dialog->Attach(hwnd);
    dialog->window_created_ = true;
    dialog->InitControls();
    return TRUE;  // the dialog manager puts the focus on the first tab stop
  }
  // Only dialogs attach themselves through this procedure.
  auto* dialog = static_cast<TDialog*>(FromHandle(hwnd));
  return dialog != nullptr ? dialog->HandleMessage(message, wParam, lParam) : FALSE;
}

BOOL TDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  TMessage msg{HWindow, message, wParam, lParam, 0};
  switch (message) {
    case WM_COMMAND: {
      // Control ids are signed 16-bit: a static's -1 arrives as 0xFFFF.
      int id = static_cast<int16_t>(LOWORD(wParam));
      // Asked first, so a derived dialog can take over even IDOK and IDCANCEL by answering TRUE.
      if (DispatchCommand(id, msg)) return TRUE;
      if (id == IDOK) {
        Ok(msg);
        return TRUE;
      }
      if (id == IDCANCEL) {
        Cancel(msg);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      Cancel(msg);
      return TRUE;
    case WM_DESTROY: {
      TApplication* app = GetApplicationObject();
      // Decided before Detach, while the object is still tied to its window. The quit message
      // carries the present Status, so the message loop stores the same value back.
      bool is_main_window = app != nullptr && app->MainWindow == this;
      Detach();
      if (is_main_window) PostQuitMessage(app->Status);
      return FALSE;
    }
    default:
      if (!OnWindowMessage(msg)) return FALSE;
      // A dialog procedure returns only whether it handled the message; the actual result travels
      // in DWL_MSGRESULT. The handle comes from msg, which holds it as it was before the handler
      // ran.
      SetWindowPtr(msg.Receiver, DWL_MSGRESULT, msg.Result);
      return TRUE;
  }
}
