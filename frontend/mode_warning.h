#pragma once
// Before a transform, a word when the chosen mode does not fit the file:
// "DeCrypt" on a file that looks plain, or that gives no known type either
// way (a wrong key?), "Crypt" on one that looks enciphered with this key.
#include <cstdint>
#include <string>

#include "analysis/plausibility.h"
#include "platform/window/win_types.h"

// The caption of that word's box.
extern const char kModeWarningCaption[];

// True to go on: the file fits the mode, the check cannot tell, or the user
// answered "Ja". `mode` is 0 for "Crypt", 1 for "DeCrypt"; the key is in
// KeyBuffer and stays there.
bool ModeFitsOrUserAgrees(HWND owner, const char* path, int16_t mode);

// The word for a file judged so under `mode`, ending in the question; empty
// when the mode looks right.
std::string ModeWarning(const Plausibility& p, int16_t mode);
