#pragma once
#include "platform/window/resources.h"

namespace paint_device {

// IDI_EXCLAMATION, IDI_HAND, IDI_QUESTION, IDI_ASTERISK, IDI_APPLICATION; else nullptr.
const IconTemplate* StandardIcon(LPCSTR name);

}  // namespace paint_device
