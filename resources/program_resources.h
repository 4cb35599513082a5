#pragma once
// The program's resources: the main dialog, the information dialog, the
// progress window, the key confirmation, the offer to finish an interrupted
// run, the file-selection dialog and the program icon. Nothing else lives here.
#include "platform/window/resources.h"

constexpr WORD kMainDialogId = 101;
constexpr WORD kInformationDialogId = 110;
constexpr WORD kProgressDialogId = 120;
constexpr WORD kKeyConfirmationDialogId = 130;
constexpr WORD kRunOfferDialogId = 140;
constexpr WORD kFileDialogId = 32512;
constexpr WORD kProgramIconId = 100;

// The main dialog's controls that the program reads or drives.
constexpr int kFileNameField = 102;
constexpr int kKeyField = 103;
constexpr int kHelpButton = 998;
constexpr int kCryptButton = 104;
constexpr int kDeCryptButton = 105;
// The key confirmation's field.
constexpr int kConfirmedKeyField = 131;
// The text of the offer to finish an interrupted run.
constexpr int kRunOfferText = 141;

// The progress window's items, and the window class of the program's own
// that draws its bar.
constexpr int kProgressCopyNote = 121;
constexpr int kProgressRewriteNote = 122;
constexpr int kProgressFileName = 123;
constexpr int kProgressBar = 124;
constexpr int kProgressShare = 125;
constexpr int kProgressCheckNote = 126;
constexpr LPCSTR kProgressBarClass = "VelmarProgressBar";

extern const DialogTemplate kMainDialog;
extern const DialogTemplate kInformationDialog;
extern const DialogTemplate kKeyConfirmationDialog;
extern const DialogTemplate kFileDialog;
extern const DialogTemplate kProgressDialog;
extern const DialogTemplate kRunOfferDialog;
extern const IconTemplate kKeyBoxIcon;

const ResourceTable& ProgramResources();
