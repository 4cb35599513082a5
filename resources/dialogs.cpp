// The dialog templates. Texts are UTF-8; positions and sizes are dialog
// units; the order of the items is the tab order.
#include "platform/classlib/file_dialog.h"
#include "resources/program_resources.h"

namespace {

// It carries visibility alone, so an item written without it is created hidden, as the group box
// of the main dialog is, whose style is just BS_GROUPBOX.
constexpr DWORD kChild = WS_VISIBLE;  // every item is WS_CHILD already
// The custom-control library's recessed horizontal line.
constexpr DWORD kShadeRecessedLine = 2;

// The order also sets the groups that the arrow keys walk. WS_GROUP on kCryptButton opens a group
// that runs over kDeCryptButton and the line, up to the icon, whose own WS_GROUP ends it; a moved
// item or a lost flag changes which radio buttons exclude each other. The icon's text "#100" is a
// resource number and must match kProgramIconId.
constexpr DialogItemTemplate kMainItems[] = {
    {"EDIT", "", kFileNameField, 56, 12, 102, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Dateiname :", -1, 7, 14, 49, 8, kChild | SS_CENTER | WS_GROUP},
    // The key is a secret: shown as asterisks, never copied out.
    {"EDIT", "", kKeyField, 56, 32, 102, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD},
    {"STATIC", "Schlüssel :", -1, 7, 34, 49, 8, kChild | SS_CENTER | WS_GROUP},
    {"BorBtn", "&Ok", IDOK, 15, 90, 32, 20, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BorBtn", "&Hilfe", kHelpButton, 69, 90, 32, 20, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BorBtn", "&Abbruch", IDCANCEL, 123, 90, 32, 20, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "", -1, 6, 51, 51, 26, BS_GROUPBOX},
    {"BorRadio", "Crypt", kCryptButton, 7, 56, 49, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {"BorRadio", "DeCrypt", kDeCryptButton, 7, 66, 49, 10, kChild | BS_AUTORADIOBUTTON | WS_TABSTOP},
    {"BorShade", "", 106, 1, 82, 166, 2, kChild | kShadeRecessedLine},
    {"STATIC", "#100", -1, 141, 57, 15, 19, kChild | SS_ICON | WS_GROUP},
};

// WS_GROUP on each line of text ends the group of the controls before it.
constexpr DWORD kInfoText = kChild | SS_LEFT | WS_GROUP;
// Each STATIC holds one row of the running text, broken by hand to fit 164 units, so a longer
// wording has to be split over the rows again. The key length in the last row is text alone:
// changing it changes no limit.
constexpr DialogItemTemplate kInformationItems[] = {
    {"STATIC", "Velmar chiffriert oder dechiffriert zuverlässig Ihre ", -1, 8, 6, 164, 10, kInfoText},
    {"STATIC", "Dateien in einem mehrstufigem Verfahren. Sie", -1, 8, 15, 164, 10, kInfoText},
    {"STATIC", "müssen sich nur den De/Cryptzustand der Datei", -1, 8, 25, 164, 11, kInfoText},
    {"STATIC", "und natürlich den Schlüssel merken.", -1, 8, 36, 164, 11, kInfoText},
    {"STATIC", "Schlüssel [1..20] Zeichen lang.", -1, 8, 71, 164, 11, kInfoText},
    {"BorBtn", "&Ok", IDOK, 140, 111, 32, 20, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// The key once more before a file is enciphered: a typo in the key field
// alone would make the file unrecoverable.
constexpr DialogItemTemplate kKeyConfirmationItems[] = {
    {"STATIC", "Bitte geben Sie den Schlüssel zur Sicherheit", -1, 8, 6, 152, 10, kInfoText},
    {"STATIC", "noch einmal ein:", -1, 8, 16, 152, 10, kInfoText},
    {"EDIT", "", kConfirmedKeyField, 56, 32, 102, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD},
    {"STATIC", "Schlüssel :", -1, 7, 34, 49, 8, kChild | SS_CENTER | WS_GROUP},
    {"BorBtn", "&Ok", IDOK, 42, 58, 32, 20, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BorBtn", "&Abbruch", IDCANCEL, 96, 58, 32, 20, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {"BorShade", "", -1, 1, 51, 166, 2, kChild | kShadeRecessedLine},
};

// Here a label stands before its control, because the letter marked with & in a STATIC moves the
// focus to the next control that can take it: Alt+N reaches ID_FNAME, Alt+D the file list, Alt+V
// the directory list. The marked letters N, D, V, O and A must stay distinct.
constexpr DialogItemTemplate kFileItems[] = {
    {"STATIC", "Datei&name:", -1, 6, 5, 36, 10, kChild | SS_LEFT | WS_GROUP},
    {"EDIT", "", ID_FNAME, 43, 4, 154, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "Verzeichnis:", -1, 6, 19, 40, 11, kChild | SS_LEFT | WS_GROUP},
    {"STATIC", "", ID_FPATH, 46, 19, 151, 11, kChild | SS_LEFT | WS_GROUP},
    {"STATIC", "&Dateien:", -1, 6, 33, 65, 11, kChild | SS_LEFT | WS_GROUP},
    {"LISTBOX", "", ID_FLIST, 6, 44, 64, 82, kChild | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "&Verzeichnisse:", -1, 76, 33, 65, 11, kChild | SS_LEFT | WS_GROUP},
    {"LISTBOX", "", ID_DLIST, 76, 44, 64, 82, kChild | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "&OK", IDOK, 147, 83, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "&Abbrechen", IDCANCEL, 147, 109, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
};

}  // namespace

// A template reads as the table it comes from.
// clang-format off
const DialogTemplate kMainDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN,
    6, 16, 167, 117, "BorDlg", "VelmarDialog", nullptr, 0, kMainItems};

// Having no DS_ABSALIGN, unlike the main dialog, it opens at an offset from its owner and moves
// with the place of that window.
const DialogTemplate kInformationDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    45, 18, 179, 146, "BorDlg", "Information", nullptr, 0, kInformationItems};

// At x 0 and with the main dialog's width of 167 units it lines up with its owner's sides.
const DialogTemplate kKeyConfirmationDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0, 24, 167, 84, "BorDlg", "Schlüssel bestätigen", nullptr, 0, kKeyConfirmationItems};

// DS_SETFONT goes with the font name and size at the end; the other templates here have neither.
// Dialog units follow the font, so another font or size rescales the whole dialog, items included.
const DialogTemplate kFileDialog = {
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    20, 24, 202, 130, "BorDlg", "Datei Öffnen", "Helv", 8, kFileItems};
// clang-format on
