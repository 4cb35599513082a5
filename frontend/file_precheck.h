#pragma once
// What can be known of a file before its key is asked for a second time:
// that it is there, a regular file, readable and writable, and that no other
// run holds it. The run checks all of it again; this spares the user typing a
// key for a file that would be refused anyway.
#include <optional>

#include "cipher/file_transform.h"

// The failure a run on `path` would meet at once, in the run's terms; nothing
// when the file looks fit for a run.
std::optional<TransformResult> ObviousFailureOf(const char* path);
