/*
 * Supplies the dialog templates for the class library's tests as a resource module. TestModule
 * registers the table and returns the handle by which a dialog finds its template.
 */
#include "tests/classlib/test_resources.h"

#include "platform/classlib/file_dialog.h"
#include "resources/program_resources.h"

namespace {

constexpr DWORD kChild = WS_VISIBLE;

// Shared by both small dialogs, which differ only in window class and title.
constexpr DialogItemTemplate kPlainItems[] = {
    {"EDIT", "", kNameField, 8, 8, 100, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"BUTTON", "&OK", IDOK, 8, 30, 40, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Abbrechen", IDCANCEL, 56, 30, 40, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {"BUTTON", "&Mehr", kMoreButton, 104, 30, 40, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
};

constexpr DialogTemplate kPlainDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 160, 52, nullptr, "Schlicht", nullptr, 0, kPlainItems};
constexpr DialogTemplate kCustomDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 160, 52, "BorDlg", "Eigen", nullptr, 0, kPlainItems};

constexpr NumberedDialog kDialogs[] = {
    {kPlainDialogId, &kPlainDialog},
    {kCustomDialogId, &kCustomDialog},
    {SD_FILEOPEN, &kFileDialog},
};
// Has static lifetime, because its address is what gets registered.
const ResourceTable kTable = {kDialogs, {}};

}  // namespace

HINSTANCE TestModule() { return RegisterModuleResources(&kTable); }
