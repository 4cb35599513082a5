#include "tests/classlib/test_resources.h"

#include "platform/classlib/file_dialog.h"

namespace {

constexpr DWORD kChild = WS_VISIBLE;

constexpr DialogItemTemplate kPlainItems[] = {
    {"EDIT", "", kNameField, 8, 8, 100, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"BUTTON", "&OK", IDOK, 8, 30, 40, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Abbrechen", IDCANCEL, 56, 30, 40, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {"BUTTON", "&Mehr", kMoreButton, 104, 30, 40, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
};

constexpr DialogTemplate kPlainDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                         10, 10, 160, 52, nullptr, "Schlicht", nullptr, 0, kPlainItems};
constexpr DialogTemplate kCustomDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                          10, 10, 160, 52, "BorDlg", "Eigen", nullptr, 0, kPlainItems};

constexpr DialogItemTemplate kFileItems[] = {
    {"STATIC", "Datei&name:", -1, 6, 5, 36, 10, kChild | SS_LEFT | WS_GROUP},
    {"EDIT", "", ID_FNAME, 43, 4, 154, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Verzeichnis:", -1, 6, 19, 40, 11, kChild | SS_LEFT | WS_GROUP},
    {"STATIC", "", ID_FPATH, 46, 19, 151, 11, kChild | SS_LEFT | WS_GROUP},
    {"STATIC", "&Dateien:", -1, 6, 33, 65, 11, kChild | SS_LEFT | WS_GROUP},
    {"LISTBOX", "", ID_FLIST, 6, 44, 64, 82,
     kChild | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "&Verzeichnisse:", -1, 76, 33, 65, 11, kChild | SS_LEFT | WS_GROUP},
    {"LISTBOX", "", ID_DLIST, 76, 44, 64, 82,
     kChild | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "&OK", IDOK, 147, 83, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "&Abbrechen", IDCANCEL, 147, 109, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
};

constexpr DialogTemplate kFileDialog = {WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                        20, 24, 202, 130, "BorDlg", "Datei \xD6" "ffnen", "Helv", 8,
                                        kFileItems};

constexpr NumberedDialog kDialogs[] = {
    {kPlainDialogId, &kPlainDialog},
    {kCustomDialogId, &kCustomDialog},
    {SD_FILEOPEN, &kFileDialog},
};
const ResourceTable kTable = {kDialogs, {}};

}  // namespace

HINSTANCE TestModule() { return RegisterModuleResources(&kTable); }
