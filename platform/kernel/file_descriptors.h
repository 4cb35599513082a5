#pragma once
// Inside the file calls: the descriptor behind an open handle, for the calls
// that work on the file itself (its stamp, its lock) rather than on its bytes.
#include "platform/kernel/file_calls.h"

namespace kernel_files::detail {

// -1 with EBADF when the handle is not open.
int DescriptorOf(HFILE file);

}  // namespace kernel_files::detail
