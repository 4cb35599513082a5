/*
 * Describes the tests' dialogs and one icon as constant tables and registers them as a single
 * module. Item arrays feed the dialog templates, kDialogs and kIcons give templates and icon their
 * numbers, and kTable joins the two for Module(). The tables have static storage, so the addresses
 * handed over stay valid for the whole run.
 */
#include "tests/window/test_dialogs.h"

namespace testdialogs {
namespace {

constexpr DWORD kShown = WS_VISIBLE;

// Item order matters: a group runs from one WS_GROUP to the next, so Crypt opens the radio group
// and DeCrypt, without the style, belongs to it. The group box has no kShown and stays hidden.
// "#100" names the icon by its number, kIconId.
constexpr DialogItemTemplate kMainItems[] = {
    {"EDIT", "", kFileField, 56, 12, 102, 12, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Dateiname :", -1, 7, 14, 49, 8, kShown | SS_CENTER | WS_GROUP},
    {"EDIT", "", kKeyField, 56, 32, 102, 12, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Schlüssel :", -1, 7, 34, 49, 8, kShown | SS_CENTER | WS_GROUP},
    {"BUTTON", "&Ok", IDOK, 15, 90, 32, 20, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Hilfe", kHelp, 69, 90, 32, 20, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Abbruch", IDCANCEL, 123, 90, 32, 20, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "", kGroupBox, 6, 51, 51, 26, BS_GROUPBOX},
    {"BUTTON", "Crypt", kCrypt, 7, 56, 49, 10, kShown | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {"BUTTON", "DeCrypt", kDeCrypt, 7, 66, 49, 10, kShown | BS_AUTORADIOBUTTON | WS_TABSTOP},
    {"STATIC", "", kLine, 1, 82, 166, 2, kShown | SS_LEFT},
    {"STATIC", "#100", kIcon, 141, 57, 15, 19, kShown | SS_ICON | WS_GROUP},
};

constexpr DialogItemTemplate kModalItems[] = {
    {"EDIT", "", kModalField, 8, 8, 100, 12, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"BUTTON", "OK", IDOK, 8, 30, 40, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "Abbrechen", IDCANCEL, 60, 30, 40, 14, kShown | WS_TABSTOP},
};

// The label stands directly before the list box, because the mnemonic of a static control leads to
// the control after it.
constexpr DialogItemTemplate kListItems[] = {
    {"STATIC", "&Dateien:", kListLabel, 6, 4, 64, 10, kShown | SS_LEFT | WS_GROUP},
    {"LISTBOX", "", kListBox, 6, 16, 64, 82, kShown | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "&OK", IDOK, 80, 16, 50, 14, kShown | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

constexpr DialogItemTemplate kOneButton[] = {
    {"BUTTON", "OK", IDOK, 8, 8, 40, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

constexpr DialogItemTemplate kTwoDefaultItems[] = {
    {"STATIC", "Mitte", 50, 8, 2, 40, 8, kShown | SS_CENTER},
    {"EDIT", "", 12, 8, 12, 60, 12, kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"BUTTON", "&Eins", kFirstDefault, 8, 30, 40, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Zwei", kSecondDefault, 60, 30, 40, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// Has no WS_VISIBLE, so a dialog created from it alone stays hidden until it is shown.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// DS_ABSALIGN makes the position count from the screen's corner; kModalDialog lacks it.
constexpr DialogTemplate kMainDialog{kPopup | DS_ABSALIGN, 6, 16, 167, 117, nullptr, "Main", nullptr, 0, kMainItems};
constexpr DialogTemplate kModalDialog{kPopup, 45, 18, 120, 52, nullptr, "Modal", nullptr, 0, kModalItems};
// DS_SETFONT goes together with the font name and size at the end; the other templates pass
// nullptr and 0 there.
constexpr DialogTemplate kListDialog{
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 20, 24, 140, 104, nullptr, "List", "Helv", 8, kListItems};
// Names a window class of its own where the other templates pass nullptr.
constexpr DialogTemplate kUnknownClassDialog{kPopup,    0,       0, 60,        30, "NoSuchDialogClass",
                                             "Unknown", nullptr, 0, kOneButton};
constexpr DialogTemplate kVisibleDialog{
    kPopup | WS_VISIBLE | DS_ABSALIGN, 10, 10, 60, 30, nullptr, "Visible", nullptr, 0, kOneButton};

constexpr DialogTemplate kTwoDefaultsDialog{kPopup, 0, 0, 110, 50, nullptr, "Two", nullptr, 0, kTwoDefaultItems};

// One row of pixels a line.
// clang-format off
constexpr const char* kIconRows[] = {
    "cccc", "c..c", "c..c", "cccc",
};
// clang-format on
constexpr IconTemplate kIconPicture{4, 4, kIconRows};

// MAKEINTRESOURCE values are looked up by these numbers, so a new template can be created by a
// test only once it has a row here.
constexpr NumberedDialog kDialogs[] = {
    {kMain, &kMainDialog},       {kModal, &kModalDialog},
    {kList, &kListDialog},       {kUnknownClass, &kUnknownClassDialog},
    {kVisible, &kVisibleDialog}, {kTwoDefaults, &kTwoDefaultsDialog},
};
constexpr NumberedIcon kIcons[] = {{kIconId, &kIconPicture}};
constexpr ResourceTable kTable{kDialogs, kIcons};

}  // namespace

// Tests call this at each use, passing the same table every time.
HINSTANCE Module() { return RegisterModuleResources(&kTable); }

}  // namespace testdialogs
