#pragma once
// What the user is told when a transform did not complete, worded once for
// every front end: German, UTF-8.
#include <string>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"

// Names the file (its name's bytes shown as UTF-8, any byte that is not
// replaced by U+FFFD), says what failed and why, what state the file is in,
// and names the intermediate file when the run kept it.
std::string DescribeTransformFailure(const char* path, const TransformResult& result);

// What keeps a record from being used (run_record.h): names the record, says
// why and what it names, and that nothing it names is touched.
std::string DescribeRecordProblem(const RecordProblem& problem);

// What a name that is no regular file names instead, for a command that
// reads files and refuses it without waiting on it.
std::string DescribeNotAFile(NameKind kind);

// The cause of a failed call in the user's words, German; empty for 0.
std::string DescribeError(int error);

// A name's bytes as UTF-8 text: valid UTF-8 stays as it is, every byte that
// starts no character becomes U+FFFD.
std::string DisplayName(const std::string& name);
