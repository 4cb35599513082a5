#pragma once
// The files of one call of crypt or decrypt, gathered and checked before any
// of them is transformed: the names given (symbolic links followed), with -r
// the files in the directories given (symbolic links inside them not
// followed), and each file once. A file is known by its device and inode, so
// that a second name of it (a symbolic or hard link, "./a" beside "a") is
// left out with a line that names the first: no file is transformed twice.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/file_report.h"
#include "cli/transform_request.h"

struct FileKey {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileKey&) const = default;
};

struct ListedFile {
  std::string path;      // the name to open: as given, or below a directory given
  std::string relative;  // its name in an output directory: its own, below that of the directory given
  std::string shown;     // `path` as the lines show it
  FileKey identity;      // the file that was listed and judged
  bool followed = true;  // a name given, whose symbolic link is followed; not one found under -r
};

// The files of `operands` for `request`; every name that is refused or left
// out is reported. In place, only a regular file reached by a name of its own
// is taken: not a stream (/dev/stdin, /proc/self/fd/N), a FIFO or a device,
// whose bytes another process reads. `output_directory`, when there is one,
// is never walked into.
std::vector<ListedFile> ListFiles(const std::vector<const char*>& operands, const TransformRequest& request,
                                  const std::optional<FileKey>& output_directory, FileReport& report);

// Whether `file.path` still names the file that was listed: another program
// may have put another file or a symbolic link in its place meanwhile (while
// the key was asked, say), which is never to be transformed in its stead.
bool StillListed(const ListedFile& file);
