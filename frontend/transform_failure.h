#pragma once
// What the user is told when a transform did not complete.
#include <string>

#include "cipher/file_transform.h"

// The message, in German and code page 1252, naming the file (code page 1252)
// and what failed, and the kept copy where the file was partly rewritten.
std::string DescribeTransformFailure(const char* path, const TransformResult& result);
