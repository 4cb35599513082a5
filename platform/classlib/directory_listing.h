#pragma once
// The directories the file-selection dialog browses. Names and paths are
// bytes, as the file system has them, UTF-8 or not: every name is listed and
// handed back unchanged. Hidden names (a leading '.') are left out of both
// lists unless the pattern asks for them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DirectoryListing {
  std::vector<std::string> files;        // regular files that match the pattern
  std::vector<std::string> directories;  // every subdirectory, whatever the pattern
  bool has_parent = false;               // false at the root
};

// Makes `path` the process's current directory and lists it. When it cannot
// be opened, listed or entered, nothing changes and the result is empty.
std::optional<DirectoryListing> EnterDirectory(std::string_view path, std::string_view pattern);

// The current directory, its bytes as the file system has them.
std::string CurrentDirectoryText();
