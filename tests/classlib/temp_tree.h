#pragma once
// A directory tree of one test, under a fresh temporary directory. The test
// may change the current directory at will: it is put back, and the tree
// removed, when the test ends.
#include <string>
#include <string_view>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Paths relative to the root, in UTF-8 as the file system holds them.
  void File(std::string_view path, std::string_view contents = "");
  void Directory(std::string_view path);

  // The root with every link resolved, as the current directory reports it.
  const std::string& Root() const { return root_; }
  // The root, or a path below it.
  std::string Path(std::string_view below = "") const;
  void Enter(std::string_view below = "") const;

 private:
  std::string saved_cwd_;
  std::string root_;
};

// The current directory in UTF-8.
std::string CurrentDirectory();
