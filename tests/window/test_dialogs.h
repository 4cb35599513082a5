#pragma once
// Dialog templates for the tests, with the standard classes in place of the
// custom controls, registered as one module.
#include "platform/window/resources.h"

namespace testdialogs {

// Shaped like the program's main dialog: two fields with their labels, three
// default buttons, a hidden group box, two radio buttons, a line, an icon.
constexpr WORD kMain = 1;
constexpr int kFileField = 102;
constexpr int kKeyField = 103;
constexpr int kHelp = 998;
constexpr int kCrypt = 104;
constexpr int kDeCrypt = 105;
constexpr int kLine = 106;
constexpr int kGroupBox = 107;
constexpr int kIcon = 108;
// A modal dialog: a field and OK, Cancel; placed relative to its owner.
constexpr WORD kModal = 2;
constexpr int kModalField = 201;
// A list with labels, as in a file-selection dialog, in its own font.
constexpr WORD kList = 3;
constexpr int kListBox = 301;
constexpr int kListLabel = 302;
// A dialog whose class nobody registered.
constexpr WORD kUnknownClass = 4;
// A dialog whose template says WS_VISIBLE.
constexpr WORD kVisible = 5;
// Two default buttons, neither of them IDOK, after a centred label.
constexpr WORD kTwoDefaults = 6;
constexpr int kFirstDefault = 10;
constexpr int kSecondDefault = 11;
constexpr WORD kIconId = 100;

HINSTANCE Module();

}  // namespace testdialogs
