#pragma once
// What every mode of crypt and decrypt asks of a file before it transforms
// it, and the words for what then became of it.
#include <string>

#include "analysis/plausibility.h"
#include "cipher/file_transform.h"
#include "cli/file_report.h"
#include "cli/transform_request.h"

// Whether a run of this program is on the file: one going on now, or one
// interrupted while it rewrote the file, which only "velmar-cli resume" can
// finish (what the file looks like says nothing then), or the file is a
// run's intermediate file, whose transform is nothing the user wants.
// Reported; true: the file is to be left alone.
bool RunOnTheFile(const char* path, const std::string& shown, FileReport& report);

// Whether a file that looks like `p` may be transformed in `request`'s
// direction; a skip is reported.
bool LooksRight(const TransformRequest& request, const Plausibility& p, const std::string& shown, FileReport& report);

// "verschlüsselt", or "entschlüsselt (PDF document ...)" with the type that
// the plain form showed.
std::string DoneWords(Direction direction, const Plausibility& p);

// The shared report of a failed run, on the file's line.
std::string FailureWords(const char* file, const TransformResult& result);
