// The offer, at start, to finish a run that was interrupted: what the run left
// and the question, "&Ja" to name its file in the main dialog, "&Später" to
// keep it for the next start. Texts are UTF-8, positions and sizes dialog
// units; the text's height follows what it says (frontend/unfinished_runs).
#include "resources/program_resources.h"

namespace {

constexpr DWORD kChild = WS_VISIBLE;

constexpr DialogItemTemplate kRunOfferItems[] = {
    {"STATIC", "", kRunOfferText, 8, 8, 232, 40, kChild | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL},
    {"BorBtn", "&Ja", IDOK, 76, 56, 40, 20, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
    {"BorBtn", "&Später", IDCANCEL, 132, 56, 40, 20, kChild | WS_TABSTOP | BS_PUSHBUTTON},
};

}  // namespace

// clang-format off
const DialogTemplate kRunOfferDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0, 24, 248, 84, "BorDlg", "Ver- oder Entschlüsseln unterbrochen", nullptr, 0, kRunOfferItems};
// clang-format on
