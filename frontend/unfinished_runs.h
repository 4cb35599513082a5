#pragma once
// Runs that were interrupted (a crash, a kill, a power loss, a failure while
// the file was rewritten), as the main dialog finishes them: the file's name
// and the run's key in the dialog, and "&Ok", are all it takes.
#include <string>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "platform/window/window_manager.h"

// At start. What a crash left of records is cleared, and so is every run that
// never touched its file, with its copy when that is still its copy. Records
// that cannot be used, or whose copy is gone, are told in one box, and nothing
// they name is touched. A run that may have rewritten part of its file is
// offered with the question "Jetzt zu Ende führen?": "&Ja" names its file in
// the dialog's name field and puts the focus into the key field, so that the
// key and "&Ok" finish it; "&Später" keeps it for the next start and the
// dialog as it is. A file the program was started with stays in the field
// unless the user answers "&Ja"; when it is the unfinished file itself, the
// box only says so. A file that is no longer found under its name may have
// been moved: the box says so; so is a run whose file and copy are both gone
// from their names, which may have moved with their directory. Runs going on in another program are left
// alone.
void OfferUnfinishedRuns(HWND dialog);

// The text of the offer for a run, whether its file is still found under its
// name, how many more runs there are, and whether it asks (or only tells).
std::string DescribeUnfinishedRun(const RunRecord& record, bool found, size_t more, bool asking);

// What the failure box adds when "&Ok" with the same key can finish the run.
std::string FinishingHint(const TransformResult& result);
