#pragma once
// Putting a finished new file in its place: giving it its permissions, and a
// name that nothing had, so that no file is ever replaced.
#include <sys/types.h>

#include "platform/kernel/file_calls.h"

// Sets the permission bits of the file behind an open handle (fchmod); false
// with errno.
bool SetFileMode(HFILE file, mode_t mode);

// Gives a file the name `to`, which must name nothing yet: EEXIST when it
// does, and nothing is replaced, also when another program makes that name at
// the same moment. Where the file system cannot rename that way, the file is
// linked to the new name and its old name removed. False with errno.
bool RenameToNewName(const char* from, const char* to);
