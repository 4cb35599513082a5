#pragma once
// Dialog templates of the class library's tests, in a module of their own.
#include "platform/window/resources.h"

constexpr WORD kPlainDialogId = 200;    // the window manager's dialog class
constexpr WORD kCustomDialogId = 201;   // names "BorDlg", which only the custom controls supply
constexpr WORD kMissingDialogId = 299;  // no such template
constexpr int kNameField = 300;
constexpr int kMoreButton = 301;

// kPlainDialogId and kCustomDialogId, and SD_FILEOPEN with the program's
// own file-selection template.
HINSTANCE TestModule();
