#pragma once
// Putting a finished new file in its place: giving it its permissions, and a
// name that nothing had, so that no file is ever replaced. Best of all the
// file has no name while it is written: then an interruption of any kind,
// kill -9 and power loss included, leaves nothing behind.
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

// A new regular file in `directory` that has no name (O_TMPFILE), open for
// reading and writing, readable and writable by the owner only; it is gone
// when its handle is closed, unless it was named first. HFILE_ERROR with
// errno; EOPNOTSUPP where the file system or the system cannot make one.
HFILE CreateUnnamedFile(const char* directory);

// Gives the unnamed file of `file` its first name `to`, which must name
// nothing yet: EEXIST when it does, and nothing is replaced. False with errno.
bool NameUnnamedFile(HFILE file, const char* to);
