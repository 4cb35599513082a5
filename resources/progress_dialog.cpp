// The progress window of a long run, owned by the main dialog and placed over
// it. Texts are UTF-8, positions and sizes dialog units, as in the other
// templates. The notes share one place, one for each stage of the run: the
// copy, the rewrite of the file itself, and the check of the key with which
// an interrupted run is finished.
#include "resources/program_resources.h"

namespace {

constexpr DWORD kChild = WS_VISIBLE;

constexpr DialogItemTemplate kProgressItems[] = {
    {"STATIC", "Die Datei wird kopiert. Abbrechen lässt sie unverändert.", kProgressCopyNote, 8, 6, 140, 18,
     kChild | SS_LEFT | SS_NOPREFIX},
    {"STATIC", "Die Datei wird neu geschrieben und kann jetzt nicht sicher abgebrochen werden.", kProgressRewriteNote,
     8, 6, 140, 18, SS_LEFT | SS_NOPREFIX},
    {"STATIC", "Der Schlüssel wird geprüft. Abbrechen ändert nichts; die Datei bleibt, wie sie ist.",
     kProgressCheckNote, 8, 6, 140, 18, SS_LEFT | SS_NOPREFIX},
    {"STATIC", "", kProgressFileName, 8, 27, 140, 9, kChild | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS},
    {kProgressBarClass, "", kProgressBar, 8, 40, 110, 10, kChild},
    {"STATIC", "0 %", kProgressShare, 120, 41, 28, 9, kChild | SS_CENTER | SS_NOPREFIX},
    {"BorBtn", "&Abbrechen", IDCANCEL, 58, 56, 40, 20, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

}  // namespace

// Without DS_ABSALIGN the position is relative to the owner: over its middle.
// A template reads as the table it comes from.
// clang-format off
const DialogTemplate kProgressDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    6, 22, 156, 82, "BorDlg", "Fortschritt", nullptr, 0, kProgressItems};
// clang-format on
