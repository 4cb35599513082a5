/*
 * Turns the names given on the command line into the list of regular files to transform, and
 * reports the names it leaves out. ListFiles passes the operands in order to one Lister; Operand
 * judges a name the user gave, Walk descends into directories, and both hand regular files to Add.
 * The maps of identities already met last across all operands, so a file or directory reached by
 * several names is taken once, under the first. StillListed later repeats the look at a listed
 * name, since the file system may have changed meanwhile.
 */
#include "cli/file_list.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "cipher/transform_report.h"
#include "cli/command_line.h"
#include "platform/kernel/file_calls.h"

namespace {

// An inode number is unique only within its file system, so the device belongs to the key. Hard
// links to one file give equal keys.
FileKey IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Whether the name reaches its file through a link to an open file, as
// /dev/stdin and /proc/self/fd/N do: the file is then some process's stream
// rather than a name of its own. A system without openat2 cannot tell.
bool ThroughOpenFileLink(const char* path) {
  open_how how = {};
  // O_PATH only resolves the name: it needs no read permission on the file.
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
  if (fd >= 0) close(static_cast<int>(fd));
  // ELOOP is the refusal of such a link; ordinary symbolic links are still followed. Any other
  // error, such as ENOSYS from an old kernel, counts as no.
  return fd < 0 && errno == ELOOP;
}

std::string KindWords(mode_t mode) {
  if (S_ISFIFO(mode)) return "ist eine benannte Datenleitung (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ist ein Ger\u00e4t";
  if (S_ISSOCK(mode)) return "ist ein Socket";
  return "ist keine gew\u00f6hnliche Datei";
}

// The last component of a name, trailing slashes left aside.
std::string LastComponent(const std::string& path) {
  // For "a/b//" end is 2 and slash is 1, which gives "b"; "/" alone gives an empty name.
  const size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "";
  const size_t slash = path.find_last_of('/', end);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

// An empty directory adds no slash, so a relative name never becomes an absolute one; "/" and
// "etc" give "/etc".
std::string Joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

class Lister {
 public:
  Lister(const TransformRequest& request, const std::optional<FileKey>& output_directory, FileReport& report)
      : request_(request), output_directory_(output_directory), report_(report) {}

  void Operand(const char* operand);
  std::vector<ListedFile> Take() { return std::move(files_); }

 private:
  bool in_place() const { return request_.output_directory.empty(); }
  void RefuseStream(const std::string& shown, const std::string& what);
  void Walk(const std::string& directory, const std::string& relative, const struct stat& st);
  void Add(const std::string& path, const std::string& relative, const struct stat& st, bool followed);

  const TransformRequest& request_;
  const std::optional<FileKey>& output_directory_;
  FileReport& report_;
  // Where a file or directory was met first: its name, and the name given
  // that led to it, both shown.
  struct FirstName {
    std::string shown;
    std::string given;
  };
  // The words for a second name of a file or a directory met first as `first`.
  static std::string Again(const std::string& shown, const FirstName& first, const std::string& same);

  std::string given_;  // the name given whose files are being listed, shown
  std::map<FileKey, FirstName> files_seen_;
  std::map<FileKey, FirstName> directories_seen_;
  std::vector<ListedFile> files_;
};

void Lister::RefuseStream(const std::string& shown, const std::string& what) {
  const std::string command = std::string("velmar-cli ") + request_.command;
  report_.Failed(shown, what +
                            "; an Ort und Stelle wird nur eine gew\u00f6hnliche Datei unter einem eigenen Namen "
                            "ver- oder entschl\u00fcsselt. Einen Datenstrom nimmt \"" +
                            command + " - < EINGABE > AUSGABE\", eine Datei, ohne sie zu \u00e4ndern, \"" + command +
                            " --stdout DATEI\" oder \"-o VERZEICHNIS\".");
}

std::string Lister::Again(const std::string& shown, const FirstName& first, const std::string& same) {
  // Said before anything is transformed: what becomes of the file is the
  // first name's line.
  if (first.shown != shown) return same + " \"" + first.shown + "\", hier \u00fcbergangen";
  // The same name twice: given itself, or met under a directory given before.
  if (first.given == shown) return "schon genannt, hier \u00fcbergangen";
  // With the operands "d" and "d/a", the file was first shown as "d/a" but given as "d", so this
  // line names "d".
  return "schon mit \"" + first.given + "\" erfasst, hier \u00fcbergangen";
}

void Lister::Operand(const char* operand) {
  const std::string shown = Shown(operand);
  // Set before Walk and Add, which store it with each first name.
  given_ = shown;
  struct stat st;
  // stat follows a symbolic link here, because the user named it; Walk uses lstat and passes links
  // over.
  if (stat(operand, &st) != 0) {
    report_.Failed(shown, "fehlgeschlagen: " + DescribeError(errno));
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (!request_.recursive) {
      report_.Failed(shown, "ist ein Verzeichnis; mit -r werden die Dateien darin ver- oder entschl\u00fcsselt");
      return;
    }
    if (output_directory_ && IdentityOf(st) == *output_directory_) {
      report_.Failed(
          shown, "ist das Verzeichnis f\u00fcr die Kopien (-o) selbst; nichts darin wird ver- oder entschl\u00fcsselt");
      return;
    }
    // ".", ".." and "/" put their files straight into the output directory.
    std::string name = LastComponent(operand);
    // As a prefix, ".." would lead the copies out of the output directory. With an empty one,
    // "./a/b" goes to "a/b" below it.
    if (name == "." || name == "..") name.clear();
    Walk(operand, name, st);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    if (in_place()) {
      RefuseStream(shown, KindWords(st.st_mode));
    } else {
      report_.Failed(shown, KindWords(st.st_mode) + "; einen Datenstrom nimmt --stdout");
    }
    return;
  }
  // Standard input redirected from a regular file passes the test above, so only the link gives it
  // away. Copies merely read the file and need no such refusal.
  if (in_place() && ThroughOpenFileLink(operand)) {
    RefuseStream(shown, "ist ein Verweis auf eine offene Datei (wie /dev/stdin oder /proc/self/fd/N)");
    return;
  }
  Add(operand, LastComponent(operand), st, true);
}

void Lister::Walk(const std::string& directory, const std::string& relative, const struct stat& st) {
  const std::string shown = Shown(directory.c_str());
  if (output_directory_ && IdentityOf(st) == *output_directory_) {
    report_.Detail(shown, "das Zielverzeichnis, \u00fcbergangen");
    return;
  }
  // Entered before the contents are read, so a directory that turns up again below itself ends the
  // descent. The order of operands counts: after "d/sub", walking "d" skips sub, whose files keep
  // relative names starting with "sub/" rather than "d/sub/".
  const auto [first, fresh] = directories_seen_.try_emplace(IdentityOf(st), FirstName{shown, given_});
  if (!fresh) {
    report_.Done(shown, Again(shown, first->second, "dasselbe Verzeichnis wie"));
    return;
  }
  std::optional<std::vector<std::string>> names = NamesIn(directory.c_str());
  if (!names) {
    report_.Failed(shown, "das Verzeichnis l\u00e4sst sich nicht lesen: " + DescribeError(errno));
    return;
  }
  // Directory order is arbitrary; sorting makes the list, and which of two hard links counts as
  // first, repeatable.
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    const std::string path = Joined(directory, name);
    const std::string below = Joined(relative, name);
    struct stat entry;
    // An entry removed since the names were read fails here, and the rest are still visited.
    if (lstat(path.c_str(), &entry) != 0) {
      report_.Failed(Shown(path.c_str()), "fehlgeschlagen: " + DescribeError(errno));
    } else if (S_ISDIR(entry.st_mode)) {
      Walk(path, below, entry);
    } else if (S_ISLNK(entry.st_mode)) {
      report_.Detail(Shown(path.c_str()), "eine symbolische Verkn\u00fcpfung, nicht gefolgt");
    } else if (!S_ISREG(entry.st_mode)) {
      report_.Detail(Shown(path.c_str()), KindWords(entry.st_mode) + ", \u00fcbergangen");
    } else {
      Add(path, below, entry, false);
    }
  }
}

void Lister::Add(const std::string& path, const std::string& relative, const struct stat& st, bool followed) {
  const std::string shown = Shown(path.c_str());
  // try_emplace leaves an existing entry alone, so `first` is the earliest name. Without this test
  // a file with two hard links would be transformed twice.
  const auto [first, fresh] = files_seen_.try_emplace(IdentityOf(st), FirstName{shown, given_});
  if (!fresh) {
    report_.Done(shown, Again(shown, first->second, "dieselbe Datei wie"));
    return;
  }
  files_.push_back({path, relative, shown, IdentityOf(st), followed});
}

}  // namespace

bool StillListed(const ListedFile& file) {
  struct stat st;
  // The same call as at listing: a link put in place of a walked file shows up as a link and fails
  // the test below, while an operand's link is followed again.
  const int got = file.followed ? stat(file.path.c_str(), &st) : lstat(file.path.c_str(), &st);
  // `st` is filled only when the call succeeded, so that is tested first. A match speaks for the
  // file's identity, not for unchanged contents.
  return got == 0 && S_ISREG(st.st_mode) && IdentityOf(st) == file.identity;
}

std::vector<ListedFile> ListFiles(const std::vector<const char*>& operands, const TransformRequest& request,
                                  const std::optional<FileKey>& output_directory, FileReport& report) {
  // The Lister holds references to these arguments, so it must not outlive the call.
  Lister lister(request, output_directory, report);
  for (const char* operand : operands) lister.Operand(operand);
  return lister.Take();
}
