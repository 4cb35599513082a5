#pragma once
// The three ways crypt and decrypt transform: each listed file in place, each
// into a copy in an output directory, or one file or stream to standard
// output. The key is held by the caller and put into KeyBuffer for each file;
// what became of each file is reported.
#include <vector>

#include "cli/file_list.h"
#include "cli/file_report.h"
#include "cli/key_input.h"
#include "cli/transform_request.h"

void TransformInPlace(const std::vector<ListedFile>& files, const TransformRequest& request, const HeldKey& key,
                      FileReport& report);

// The copies go under their names in request.output_directory, written to a
// temporary name there and put in place once complete and durable; a name
// that exists is never replaced. The files themselves are only read.
void TransformIntoCopies(const std::vector<ListedFile>& files, const TransformRequest& request, const HeldKey& key,
                         FileReport& report);

// The transform of the file `operand` names, or of standard input for "-",
// to standard output, byte for byte as in place; the file is only read.
void TransformToStandardOutput(const char* operand, const TransformRequest& request, const HeldKey& key,
                               FileReport& report);
