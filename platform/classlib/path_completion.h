#pragma once
// What a name typed into the file-selection dialog stands for. Names and
// paths are bytes, as the file system has them, with '/' between directories.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

bool IsDirectoryPath(std::string_view path);

// `name` split at its last '/': the directory part ("." when there is no '/',
// "/" for a name right below the root) and the last part, which may be empty.
struct PathParts {
  std::string_view directory;
  std::string_view last;
};
PathParts SplitAtLastSlash(std::string_view name);

// `name`, relative to the current directory or absolute, completed to a full
// path: its directory part resolved, its last part kept as typed, case and
// all. Nothing when it cannot stand for a file: its directory part is missing,
// it holds control characters, its last part is too long for the file
// system, or the full path is longer than `max_length`; `too_long`, if
// given, says whether a length was the reason.
std::optional<std::string> CompleteFilePath(std::string_view name, size_t max_length, bool* too_long = nullptr);
