#pragma once
// The custom controls' window classes, registered by the library's LibMain
// under the names the dialog templates use.
#include "platform/window/win_types.h"

constexpr LPCSTR kBorDialogClass = "BorDlg";
constexpr LPCSTR kBorButtonClass = "BorBtn";
constexpr LPCSTR kBorRadioClass = "BorRadio";
constexpr LPCSTR kBorShadeClass = "BorShade";

// Each fills in its class under `instance`; FALSE when it cannot be registered.
BOOL RegisterBorDialog(HINSTANCE instance);
BOOL RegisterBorButton(HINSTANCE instance);
BOOL RegisterBorRadio(HINSTANCE instance);
BOOL RegisterBorShade(HINSTANCE instance);

// A class of the library's controls, built on the window manager's control
// skeleton, with the arrow cursor.
BOOL RegisterControlClass(HINSTANCE instance, LPCSTR name, WNDPROC proc);
