#pragma once
// How a control without a text of its own is named: by the static text that
// labels it in its dialog, and how a control's text becomes its name.
#include <string>
#include <string_view>

#include "platform/window/win_types.h"

namespace accessibility {

// The static text beside the control on its left, on the same row, or else
// the one just above it, over the same columns; nullptr when there is none.
// Found by where they stand, not by their order: in a template each label
// may come before or after its field.
HWND FindLabel(HWND control);

// "&Ok" as it is read: "Ok" ("&&" stands for "&").
std::string WithoutMnemonic(std::string_view text);
// A label's text as the name of the field it labels: "Dateiname :" names "Dateiname".
std::string NameFromLabel(std::string_view label);
// The mnemonic of a control's text as the desktop writes a key: "<Alt>o"; empty without one.
std::string KeyBindingOf(std::string_view text);

}  // namespace accessibility
