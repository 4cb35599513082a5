/*
 * Builds a throwaway directory for a test and clears it away afterwards. The constructor remembers
 * the current directory, and the destructor returns there before it deletes.
 */
#include "tests/classlib/temp_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string CurrentDirectory() { return fs::current_path().string(); }

TempTree::TempTree() : saved_cwd_(CurrentDirectory()) {
  std::string pattern = (fs::temp_directory_path() / "classlib-XXXXXX").string();
  // mkdtemp writes the name it chose over the X characters, so it needs the string's own buffer.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
  // Resolved, so that it equals what CurrentDirectory reports after Enter.
  root_ = fs::canonical(pattern).string();
}

TempTree::~TempTree() {
  std::error_code ignored;
  // Errors are collected and ignored, as a destructor must not throw.
  fs::current_path(saved_cwd_, ignored);
  // Make what a test locked away removable again.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void TempTree::File(std::string_view path, std::string_view contents) {
  // The parent directory must exist already; a stream creates only the file.
  std::ofstream(fs::path(root_) / path) << contents;
}

void TempTree::Directory(std::string_view path) { fs::create_directories(fs::path(root_) / path); }

std::string TempTree::Path(std::string_view below) const {
  return below.empty() ? root_ : root_ + "/" + std::string(below);
}

void TempTree::Enter(std::string_view below) const {
  fs::current_path(below.empty() ? fs::path(root_) : fs::path(root_) / below);
}
