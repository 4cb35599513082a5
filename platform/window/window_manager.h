#pragma once
// The window manager stand-in: windows and classes, the message queue, dialogs
// and the dialog manager, message boxes, cursors and icons. It knows no
// desktop; it shows its windows through a Screen (platform/screen/screen.h).
#include <functional>
#include <string>

#include "platform/window/resources.h"
#include "platform/window/win_types.h"

namespace screen {
class Screen;
}

// ---- Start-up: the screen every top-level window is shown on. Must be set
// before the first window is created; the screen outlives every window.
void SetScreen(screen::Screen* screen);
screen::Screen* GetScreen();
// Destroys every window and forgets all classes, queued messages and event
// hooks, so that a test can start from nothing.
void ResetWindowManager();

// ---- Window classes
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR class_name, WNDCLASS* out);

// ---- Windows
// lpParam arrives in WM_CREATE's lParam. A child's x, y are relative to its
// parent's client area; a top-level window's are screen coordinates. Returns
// nullptr when the class is unknown or WM_CREATE answers -1.
HWND CreateWindow(LPCSTR class_name, LPCSTR text, DWORD style, int x, int y, int width, int height,
                  HWND parent_or_owner, int id, HINSTANCE instance, void* lpParam);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int show_command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns TRUE if it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT screen_pt);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level window
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Pointer-sized per-window slots for the objects behind a window.
intptr_t GetWindowPtr(HWND hwnd, int index);
intptr_t SetWindowPtr(HWND hwnd, int index, intptr_t value);
int GetClassName(HWND hwnd, LPSTR buffer, int max_count);

// Window text, in UTF-8 (a file name in a field keeps its bytes, UTF-8 or
// not). GetWindowText copies at most max_count - 1 bytes, never part of a
// character, always terminates the buffer and returns the length copied.
int GetWindowText(HWND hwnd, LPSTR buffer, int max_count);
int GetWindowTextLength(HWND hwnd);
// The whole window text, however long.
std::string WindowText(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);

HWND SetFocus(HWND hwnd);  // returns the window that had the focus
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();

// ---- Messages
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the next message. When none is waiting it gives the screen a short
// wait for input first, as the old platform yielded to other tasks, so a
// program that polls in a loop does not spin a processor core.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);  // FALSE on WM_QUIT
BOOL TranslateMessage(const MSG* msg);                                   // key messages to character messages
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exit_code);
// The state of VK_SHIFT, VK_CONTROL or VK_MENU as of the input message last
// taken from the queue: negative (the high bit set) while the key is down.
short GetKeyState(int vk);

// The one call that a helper thread may make: `call` runs on the program's
// thread the next time that thread looks for a message, in any message loop
// and in YieldWhileBusy, and a wait for input ends for it. Calls run in the
// order queued.
void CallOnProgramThread(std::function<void()> call);

// Called now and then by a program that works for long without returning to
// its message loop, as programs of the old platform looked at their queue for
// painting during long work: takes the desktop's events (which keeps the
// program answering the desktop's pings), paints and shows every window that
// needs it, and keeps the cursor and the capture as they were. Input reaches
// only `input_window` and its descendants (a progress window's cancel
// button), offered to its dialog keyboard handling first; all other input is
// dropped, so that nothing typed or clicked meanwhile acts afterwards. With
// `input_window` nullptr no window takes input.
void YieldWhileBusy(HWND input_window);

// ---- Accelerators: the resources hold no tables, but the calls work.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// ---- Dialogs
// The dialog window's procedure calls the dialog procedure first and falls
// back to the dialog defaults (DefDlgProc) when it answers FALSE.
HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM init_param);
// Runs the dialog modally with its own message loop; the owner's top-level
// window is disabled meanwhile. Returns the EndDialog result, or -1 when the
// dialog cannot be created. A dialog that ends without EndDialog (destroyed,
// or a WM_QUIT arrived, which is posted again for the outer loop) gives IDCANCEL.
int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM init_param);
BOOL EndDialog(HWND dialog, int result);
// Calls the dialog procedure first, then the defaults. A dialog procedure that
// itself calls DefDlgProc for the message it is handling gets the defaults.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int max_count);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
// What an automatic radio button does when it is pressed: checks itself and
// unchecks the other radio buttons of its group, hidden and disabled ones
// too. The group runs from the control with WS_GROUP at or before it up to
// the next control with WS_GROUP, as the arrow keys walk it.
void CheckAutoRadioButton(HWND radio);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, RECT* rect);  // dialog units to pixels with the dialog's font
LONG GetDialogBaseUnits();                    // of the system font: LOWORD x, HIWORD y

// The window class that a dialog template names must be registered; a class
// of a custom-control library uses this as its window procedure's fallback.
constexpr LPCSTR kDialogClassName = "#32770";

// ---- Message boxes (modal, owned; text and caption in UTF-8)
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// ---- Cursors, capture, icons
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);  // nullptr instance: IDC_ARROW, IDC_WAIT, IDC_IBEAM
HCURSOR SetCursor(HCURSOR cursor);                    // returns the previous cursor
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HICON LoadIcon(HINSTANCE instance, LPCSTR name);  // nullptr instance: the standard IDI_ icons
const IconTemplate* GetIconTemplate(HICON icon);

// ---- Accessibility events, in process: a hook is called at once, on the
// program's thread, for each event from event_min to event_max, with the
// window and the part of it (OBJID_) the event is about. The window manager
// itself tells of windows created, destroyed (parents before children),
// shown and hidden, of the focus, of the window that becomes active
// (EVENT_SYSTEM_FOREGROUND), of window text set (EVENT_OBJECT_NAMECHANGE)
// and of the run of every modal dialog and message box (EVENT_SYSTEM_DIALOGSTART
// when it is shown, EVENT_SYSTEM_DIALOGEND when its loop ends); a control
// tells what only it knows (its value, selection, state, caret) itself.
// nullptr for no procedure or an empty range.
HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, WINEVENTPROC proc);
BOOL UnhookWinEvent(HWINEVENTHOOK hook);  // FALSE for a hook that is not set
// Calls the hooks that hear the event in the order they were set. A hook may
// set, remove and notify from inside its call: one removed meanwhile is not
// called, one set meanwhile hears only the events after this one.
void NotifyWinEvent(DWORD event, HWND hwnd, LONG id_object, LONG id_child);

// ---- Clipboard text, UTF-8; a stray byte of a name goes out as U+FFFD.
BOOL SetClipboardText(LPCSTR text);
std::string GetClipboardText();
// The desktop's primary selection, the same way.
BOOL SetPrimarySelectionText(LPCSTR text);
std::string GetPrimarySelectionText();
