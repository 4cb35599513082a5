#include "platform/classlib/path_completion.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/kernel/code_page.h"

namespace {

bool IsNativeDirectory(const std::string& native) {
  struct stat info;
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

bool IsDirectoryPath(std::string_view path) { return !path.empty() && IsNativeDirectory(codepage::ToUtf8(path)); }

PathParts SplitAtLastSlash(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {".", name};
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

std::optional<std::string> CompleteFilePath(std::string_view name, size_t max_length) {
  if (name.empty() || HasControlCharacter(name)) return std::nullopt;
  auto [directory, last] = SplitAtLastSlash(name);
  std::string native_last = codepage::ToUtf8(last);
  if (last.empty() || last == "." || last == ".." || native_last.size() > NAME_MAX) return std::nullopt;

  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(codepage::ToUtf8(directory).c_str(), nullptr),
                                                         std::free);
  if (!resolved || !IsNativeDirectory(resolved.get())) return std::nullopt;
  std::string full = resolved.get();
  if (full.back() != '/') full += '/';
  full += native_last;
  std::optional<std::string> text = codepage::FromUtf8(full);
  if (!text || text->size() > max_length) return std::nullopt;
  return text;
}
