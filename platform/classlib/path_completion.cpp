/*
 * Checks typed names against the file system and joins them into full paths. CompleteFilePath
 * refuses unusable text first, then lets realpath resolve just the directory part. The file itself
 * therefore need not exist, and a link in last place keeps its own name.
 */
#include "platform/classlib/path_completion.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasControlCharacter(std::string_view text) {
  // The cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
  // below 0x20.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

bool IsDirectoryPath(std::string_view path) { return !path.empty() && IsDirectory(std::string(path)); }

PathParts SplitAtLastSlash(std::string_view name) {
  // The parts can be views into `name`, so it must outlive them; "docs/" gives "docs" and an empty
  // last part.
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {".", name};
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

std::optional<std::string> CompleteFilePath(std::string_view name, size_t max_length, bool* too_long) {
  bool length_refused = false;
  if (too_long == nullptr) too_long = &length_refused;
  *too_long = false;
  if (name.empty() || HasControlCharacter(name)) return std::nullopt;
  auto [directory, last] = SplitAtLastSlash(name);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  if (last.size() > NAME_MAX || name.size() > max_length) {
    *too_long = true;
    return std::nullopt;
  }

  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(std::string(directory).c_str(), nullptr), std::free);
  if (!resolved || !IsDirectory(resolved.get())) return std::nullopt;
  std::string full = resolved.get();
  if (full.back() != '/') full += '/';
  full += last;
  // A short relative name can outgrow the limit once its directory is resolved.
  if (full.size() > max_length) {
    *too_long = true;
    return std::nullopt;
  }
  return full;
}
