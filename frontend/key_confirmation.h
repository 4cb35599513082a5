#pragma once
// Before a file is enciphered, the key once more: a typo in a field that
// shows only asterisks would otherwise make the file unrecoverable.
#include <cstdint>
#include <string>

#include "platform/classlib/dialog.h"

enum class KeyConfirmation : uint8_t { Same, Different, Cancelled };

// Runs the key confirmation modally over `parent` and compares what is typed
// there with `typed`, the key field's text.
KeyConfirmation ConfirmKey(TWindowsObject* parent, const std::string& typed);
