#pragma once
// Window classes of the program's own, which the accessibility layer cannot
// know by their names: the program tells what they are when it registers them.
#include <string_view>

#include "platform/window/win_types.h"

namespace accessibility {

struct ProgressBarClass {
  UINT get_share;  // the message that answers the share done
  int whole;       // the share of a finished run
};

// Windows of `class_name` are progress bars: `get_share` answers the share
// done, from 0 to `whole`.
void DescribeProgressBarClass(LPCSTR class_name, UINT get_share, int whole);
// nullptr for a class that is none.
const ProgressBarClass* FindProgressBarClass(std::string_view class_name);

}  // namespace accessibility
