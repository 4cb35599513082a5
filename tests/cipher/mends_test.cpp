// Failures of a transform, each made for real where the machine allows it: the
// user's file survives every one, the intermediate file is removed or kept as
// the failure demands, and the caller learns what failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "platform/kernel/file_faults.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

using cipher_test::IdentityOf;
using cipher_test::Leaf;
using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::RunInChild;
using cipher_test::ScratchDir;
using cipher_test::Send;
using cipher_test::SetKey;
using cipher_test::WriteBytes;
namespace faults = kernel_files::faults;
using Strings = std::vector<std::string>;

// The two literals join into nine key bytes, one of them, 0xFC, outside ASCII. The tests hand the
// same constant to the oracle for their expected bytes.
constexpr char kKey[] =
    "Schl\xFC"
    "ssel";

// Fixture for all tests here. The process works inside dir_, so a bare name such as "data.bin" and
// dir_.Name("data.bin") mean the same file. A test that changes the current directory has to come
// back before it uses the helpers below.
class Mends : public ::testing::Test {
 protected:
  // Every test starts with a fresh file and a key in place. A run wipes the key whether it
  // succeeds or fails, so a second run within one test needs its own SetKey.
  void SetUp() override {
    plain_ = PatternBytes(300000, 21);  // several stage-2 blocks and write-behind buffers
    WriteBytes("data.bin", plain_);
    SetKey(kKey);
  }
  // Observers capture locals of the test body by reference, so none may stay installed once that
  // body has returned. This also runs before dir_ is destroyed.
  void TearDown() override { faults::Clear(); }

  // The user's file is as it was, and nothing else is left in the directory.
  void ExpectUntouched(const TransformResult& result, const Strings& entries = {"data.bin"}) {
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.output_touched);
    EXPECT_EQ(result.kept_intermediate, "");
    EXPECT_EQ(ReadBytes("data.bin"), plain_);
    // Whole lists are compared, so a test that makes further entries has to pass the complete
    // list, "data.bin" included.
    EXPECT_EQ(dir_.Entries(), entries);
  }

  // The stage-1 copy: the keystream on the first 4096 bytes.
  std::vector<uint8_t> StageOneCopy() const {
    std::vector<uint8_t> copy = plain_;
    // The keystream comes from the oracle and not from the code under test, so a fault in the
    // keystream cannot hide by appearing on both sides. Bytes from 4096 up to 300000 stay plain in
    // the copy.
    const std::vector<uint8_t> keystream = oracle::Keystream(oracle::SeedBits(kKey), 4096);
    for (size_t p = 0; p < 4096; ++p) copy[p] ^= keystream[p];
    return copy;
  }

  // The failure kept the intermediate file, complete and private, and named it.
  void ExpectKeptCopy(const TransformResult& result) {
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.output_touched);
    // Expects the first candidate name, so it holds only where nothing called temp.dat existed
    // before the run.
    EXPECT_EQ(result.kept_intermediate, dir_.Name("temp.dat"));
    EXPECT_EQ(ReadBytes("temp.dat"), StageOneCopy());
    EXPECT_EQ(IdentityOf("temp.dat").mode & 0777, 0600u);
  }

  ScratchDir dir_;
  // The bytes of data.bin before any run, kept as the reference for both the untouched and the
  // transformed file.
  std::vector<uint8_t> plain_;
};

// ---- Stops before the user's file is rewritten ----

TEST_F(Mends, ReadOnlyFileByItsPermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores permission bits; ImmutableFile and ReadOnlyFileSystem cover this";
  chmod("data.bin", 0444);
  const TransformResult result = TransformFile("data.bin");
  // With mode 0444 the owner could still read the file. Failing already at this step shows that
  // the right to write is tested before any copy is made.
  EXPECT_EQ(result.failed_step, TransformStep::OpenSource);
  EXPECT_EQ(result.error, EACCES);
  ExpectUntouched(result);
}

// Sets or clears the immutable attribute (chattr +i); false where the file
// system or the process cannot.
bool SetImmutable(const std::string& name, bool on) {
  // Read-only, because an immutable file cannot be opened for writing and the attribute must still
  // be removable through this descriptor. O_NONBLOCK keeps the open from waiting should the name
  // be a FIFO.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first so that setting or clearing one bit leaves the file's other
  // attributes as they are.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// Holds the immutable attribute for one scope. A test has to look at set before relying on it,
// because many file systems and unprivileged processes cannot change the attribute.
struct Immutable {
  explicit Immutable(std::string name) : name(std::move(name)), set(SetImmutable(this->name, true)) {}
  // Clears the attribute only if this object set it. As a local of the test body it goes before
  // the fixture's dir_, which could not delete an immutable entry.
  ~Immutable() {
    if (set) SetImmutable(name, false);
  }
  // Must stay declared before set: members are initialised in this order, and set is computed from
  // this->name after the parameter has been moved from.
  std::string name;
  bool set;
};

TEST_F(Mends, ImmutableFile) {
  const Immutable immutable(dir_.Name("data.bin"));
  if (!immutable.set) GTEST_SKIP() << "this file system or process cannot set the immutable attribute";
  const TransformResult result = TransformFile("data.bin");
  EXPECT_EQ(result.failed_step, TransformStep::OpenSource);
  // The immutable attribute gives EPERM, where missing permission bits give EACCES.
  EXPECT_EQ(result.error, EPERM);
  ExpectUntouched(result);
}

// What a child tells of its run, as plain bytes through the pipe.
struct ChildReport {
  bool could = false;  // the child could make the fault
  TransformStep failed_step = TransformStep::None;
  int error = 0;
  bool output_touched = false;
  // A flag in place of the name, since a std::string cannot travel as raw bytes between processes.
  // Every field here has to stay trivially copyable for the memcpy in Report.
  bool kept = false;  // an intermediate file was kept
  bool unchanged = false;
  bool directory_empty = false;

  void Take(const TransformResult& result) {
    failed_step = result.failed_step;
    error = result.error;
    output_touched = result.output_touched;
    kept = !result.kept_intermediate.empty();
  }
  // Rebuilds a result that the fixture's checks can use. The text "(kept)" only makes the name
  // non-empty, so it serves comparisons with "" but not with a real path.
  TransformResult result() const {
    TransformResult result;
    result.failed_step = failed_step;
    result.error = error;
    result.output_touched = output_touched;
    if (kept) result.kept_intermediate = "(kept)";
    return result;
  }
};

// A child that sent nothing, or a different number of bytes, yields the default report. Its could
// is false, so the caller skips or fails and does not judge half a result.
ChildReport Report(const std::optional<std::string>& bytes) {
  ChildReport report;
  if (bytes && bytes->size() == sizeof report) std::memcpy(&report, bytes->data(), sizeof report);
  return report;
}

TEST_F(Mends, ReadOnlyFileSystem) {
  std::filesystem::create_directory("ro");
  const std::string name = dir_.Name("ro/data.bin");
  const ChildReport report = Report(RunInChild([&] {
    ChildReport r;
    // The mounts are made in the child's own namespace: the parent never sees them, and they
    // vanish with the child.
    if (!cipher_test::EnterPrivateMounts() || mount("velmar", "ro", "tmpfs", 0, "size=1m") != 0)
      return Send(&r, sizeof r);
    WriteBytes(name, plain_);
    // The file has to be written while the mount is still writable; only then is the same mount
    // turned read-only.
    if (mount("velmar", "ro", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return Send(&r, sizeof r);
    r.could = true;
    SetKey(kKey);
    r.Take(TransformFile(name.c_str()));
    r.unchanged = ReadBytes(name) == plain_;
    Send(&r, sizeof r);
  }));
  if (!report.could) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(report.result().failed_step, TransformStep::OpenSource);
  EXPECT_EQ(report.result().error, EROFS);
  EXPECT_TRUE(report.unchanged);
  // Seen from the parent, "ro" is still the plain directory, as the mount existed only in the
  // child.
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "ro"}));
}

TEST_F(Mends, FullDisk) {
  // The file lies on a file system with room for it but not for its copy:
  // stage 1 fills it.
  std::filesystem::create_directory("small");
  const std::string name = dir_.Name("small/data.bin");
  const ChildReport report = Report(RunInChild([&] {
    ChildReport r;
    // 400k is 409600 bytes, or 100 pages of 4096. The file's 300000 bytes take 74 of them, which
    // leaves 26 pages, about 106 kB, for a copy that needs 300000 bytes.
    if (!cipher_test::EnterPrivateMounts() || mount("velmar", "small", "tmpfs", 0, "size=400k") != 0) {
      return Send(&r, sizeof r);
    }
    WriteBytes(name, plain_);
    r.could = true;
    SetKey(kKey);
    r.Take(TransformFile(name.c_str()));
    r.unchanged = ReadBytes(name) == plain_;
    // Despite the field's name, this says only that temp.dat is gone; data.bin still lies in the
    // directory.
    r.directory_empty = std::filesystem::directory_entry("small/temp.dat").exists() == false;
    Send(&r, sizeof r);
  }));
  if (!report.could) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(report.result().failed_step, TransformStep::WriteIntermediate);
  EXPECT_EQ(report.result().error, ENOSPC);
  EXPECT_FALSE(report.result().output_touched);
  EXPECT_EQ(report.result().kept_intermediate, "");
  EXPECT_TRUE(report.unchanged);
  EXPECT_TRUE(report.directory_empty);
}

TEST_F(Mends, NoMemoryForTheBuffer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator does not fail under an address-space limit";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's allocator cannot start under an address-space limit";
#endif
  const ChildReport report = Report(RunInChild([&] {
    ChildReport r;
    // Room for a little more than the process has, then all of it taken.
    long pages = 0;
    // The first number in statm is the total size of the address space in pages, the quantity that
    // RLIMIT_AS limits.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // The present size plus 4 << 20 bytes, that is 4 MiB, so that the loop below soon runs into
    // the limit.
    const rlim_t room = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + (4 << 20);
    const rlimit limit{room, room};
    // If statm could not be read, pages is 0 and the limit would be a bare 4 MiB, below what the
    // process already uses; the test gives up instead.
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return Send(&r, sizeof r);
    void* held = nullptr;
    // Takes memory in 256-byte blocks until malloc refuses, each pointing to the one before. What
    // remains is then too small for the transform's work buffer, which has at least 4096 bytes.
    // Nothing is freed; the child's end returns it all.
    while (void* block = std::malloc(256)) {
      *static_cast<void**>(block) = held;
      held = block;
    }
    r.could = true;
    r.Take(TransformFile("data.bin"));
    Send(&r, sizeof r);
  }));
  ASSERT_TRUE(report.could);
  EXPECT_EQ(report.result().failed_step, TransformStep::Allocate);
  EXPECT_EQ(report.result().error, ENOMEM);
  // The child had no mounts of its own and ran on the fixture's data.bin, so the parent can check
  // the real file and directory.
  ExpectUntouched(report.result());
}

// One failing system call each: the step and the error the caller learns,
// and what the failure leaves of the file and its copy.
TEST_F(Mends, InjectedFailures) {
  // What a case leaves behind; it selects the checks in the loop below.
  enum class Left : uint8_t {
    Untouched,    // the file as it was, nothing else in the directory
    KeptCopy,     // the file partly rewritten, the stage-1 copy kept
    Transformed,  // the file transformed, the copy left behind
  };
  struct Case {
    const char* what;
    // passes is the number of matching calls that succeed before one fails. With passes = 1 on
    // Open of data.bin, the source's open goes through and the output's fails.
    faults::Fault fault;
    TransformStep step;
    std::optional<int> error;  // not looked at when empty
    Left left;
    std::optional<Strings> entries = std::nullopt;
  };
  // When a call fails matters as much as which one. If the first read of temp.dat fails, nothing
  // has been written to the user's file and the copy can go; after two good reads part of the file
  // is rewritten, and the copy must stay.
  const Case cases[] = {
      // Stops before the user's file is rewritten.
      {"write failure in stage 1",
       {.call = faults::Call::Write, .file = "temp.dat", .passes = 2, .error = EIO},
       TransformStep::WriteIntermediate,
       EIO,
       Left::Untouched},
      {"failed sync of the intermediate file",
       {.call = faults::Call::Sync, .file = "temp.dat", .error = EIO},
       TransformStep::WriteIntermediate,
       std::nullopt,
       Left::Untouched},
      {"read failure of the user's file",
       {.call = faults::Call::Read, .file = "data.bin", .passes = 2, .error = EIO},
       TransformStep::ReadSource,
       EIO,
       Left::Untouched},
      {"intermediate file cannot be created",
       {.call = faults::Call::Create, .file = "temp.dat", .error = EACCES},
       TransformStep::CreateIntermediate,
       EACCES,
       Left::Untouched},
      // The first open is the source's, the second the output's.
      {"output cannot be opened",
       {.call = faults::Call::Open, .file = "data.bin", .passes = 1, .error = EACCES},
       TransformStep::OpenOutput,
       EACCES,
       Left::Untouched},
      {"first read of the intermediate file fails",
       {.call = faults::Call::Read, .file = "temp.dat", .error = EIO},
       TransformStep::ReadIntermediate,
       std::nullopt,
       Left::Untouched},
      // Failures while the user's file is rewritten keep the stage-1 copy.
      {"write failure in stage 2",
       {.call = faults::Call::Write, .file = "data.bin", .passes = 2, .error = EIO},
       TransformStep::WriteOutput,
       EIO,
       Left::KeptCopy,
       Strings({"data.bin", "temp.dat"})},
      {"failed sync of the output",
       {.call = faults::Call::Sync, .file = "data.bin", .error = EIO},
       TransformStep::SyncOutput,
       EIO,
       Left::KeptCopy},
      {"failed close of the output",
       {.call = faults::Call::Close, .file = "data.bin", .passes = 1, .error = EIO},
       TransformStep::SyncOutput,
       std::nullopt,
       Left::KeptCopy},
      {"later read of the intermediate file fails",
       {.call = faults::Call::Read, .file = "temp.dat", .passes = 2, .error = EIO},
       TransformStep::ReadIntermediate,
       std::nullopt,
       Left::KeptCopy},
      // The transform itself is complete.
      {"intermediate file cannot be removed",
       {.call = faults::Call::Remove, .file = "temp.dat", .error = EBUSY},
       TransformStep::RemoveIntermediate,
       EBUSY,
       Left::Transformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A temp.dat left by the case before would take that name and push the next copy to temp1.dat.
    for (const std::string& entry : dir_.Entries()) std::filesystem::remove(entry);
    // Records of earlier runs go too, so each case starts without any trace of the one before.
    std::filesystem::remove_all(dir_.state() / "velmar");
    WriteBytes("data.bin", plain_);
    SetKey(kKey);
    // The fault is in force for this one run only and is cleared before the checks read the files.
    faults::Inject(c.fault);
    const TransformResult result = TransformFile("data.bin");
    faults::Clear();
    EXPECT_EQ(result.failed_step, c.step);
    if (c.error) {
      EXPECT_EQ(result.error, *c.error);
    }
    switch (c.left) {
      case Left::Untouched:
        ExpectUntouched(result);
        break;
      case Left::KeptCopy:
        ExpectKeptCopy(result);
        break;
      // The run counts as failed although the user's file is fully transformed, so the data is
      // checked against the oracle and the leftover copy must still be named.
      case Left::Transformed:
        EXPECT_TRUE(result.output_touched);
        EXPECT_EQ(result.kept_intermediate, dir_.Name("temp.dat"));
        EXPECT_EQ(ReadBytes("data.bin"), oracle::TransformedBytes(plain_, kKey));
        break;
    }
    if (c.entries) {
      EXPECT_EQ(dir_.Entries(), *c.entries);
    }
  }
}

TEST_F(Mends, DirectoryOfTheFileThatTakesNoNewNames) {
  // The file may be rewritten, but its directory takes no intermediate file;
  // wherever the run was started, nothing else may take it.
  std::filesystem::create_directory("locked");
  WriteBytes("locked/data.bin", plain_);
  // The attribute stops root as well, whom the permission bits below would not. An ordinary
  // process usually cannot set it and relies on chmod.
  const Immutable immutable(dir_.Name("locked"));
  if (geteuid() != 0) {
    chmod("locked", 0555);
  } else if (!immutable.set) {
    GTEST_SKIP() << "root ignores permission bits, and the immutable attribute cannot be set here";
  }
  const TransformResult result = TransformFile("locked/data.bin");
  // Undone before any check, so that the scratch directory can be emptied however the test ends.
  if (geteuid() != 0) chmod("locked", 0755);
  EXPECT_EQ(result.failed_step, TransformStep::CreateIntermediate);
  // The permission bits give EACCES, the immutable attribute EPERM; which one applies depends on
  // who runs the test.
  EXPECT_TRUE(result.error == EACCES || result.error == EPERM) << result.error;
  EXPECT_EQ(result.intermediate_directory, dir_.Name("locked"));
  EXPECT_FALSE(result.output_touched);
  EXPECT_EQ(ReadBytes("locked/data.bin"), plain_);
  // One entry, the file itself: no intermediate file was left under any name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("locked"), {}), 1);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "locked"}));
}

TEST_F(Mends, TheCopyLiesBesideTheFileWhereverTheRunStarts) {
  std::filesystem::create_directory("elsewhere");
  std::filesystem::create_directory("files");
  WriteBytes("files/data.bin", plain_);
  // A relative link target is resolved from the link's own directory, so from "elsewhere" it leads
  // to files/data.bin.
  std::filesystem::create_symlink("../files/data.bin", "elsewhere/link.bin");
  Strings created;
  faults::Observe([&](faults::Call call, const std::string& name) {
    // The run creates its record file too; the "temp" prefix keeps that out of the list.
    if (call == faults::Call::Create && Leaf(name).starts_with("temp")) created.push_back(name);
  });
  std::filesystem::current_path("elsewhere");
  const TransformResult result = TransformFile("link.bin");
  // Back to the scratch directory before the first assertion, since the relative names below and
  // in later steps count on it.
  std::filesystem::current_path(dir_.path());
  ASSERT_TRUE(result.ok()) << static_cast<int>(result.failed_step);
  // Beside the file the link leads to, on its file system.
  EXPECT_EQ(created, Strings({dir_.Name("files/temp.dat")}));
  EXPECT_EQ(ReadBytes("files/data.bin"), oracle::TransformedBytes(plain_, kKey));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "elsewhere", "files"}));
}

TEST_F(Mends, EmptyKeyIsRefused) {
  SetKey("");
  const TransformResult result = TransformFile("data.bin");
  // An empty key is turned down in the same step as an unsuitable file, before anything is opened
  // or copied.
  EXPECT_EQ(result.failed_step, TransformStep::CheckFile);
  EXPECT_EQ(result.error, EINVAL);
  ExpectUntouched(result);
}

// ---- Failures while the user's file is rewritten keep the stage-1 copy ----

TEST_F(Mends, IntermediateFileShrinkingUnderTheRunIsNoticed) {
  bool cut = false;
  faults::Observe([&](faults::Call call, const std::string& name) {
    // Cuts the copy from 300000 to 100000 bytes at its first read in stage 2, once only. The first
    // blocks are still there, so the user's file is already partly rewritten when the data runs
    // out.
    if (call == faults::Call::Read && Leaf(name) == "temp.dat" && !cut) cut = truncate("temp.dat", 100000) == 0;
  });
  const TransformResult result = TransformFile("data.bin");
  EXPECT_TRUE(cut);
  EXPECT_EQ(result.failed_step, TransformStep::ReadIntermediate);
  // Reading past the end is no error to the system, which just returns no bytes; the transform
  // itself has to turn the missing data into EIO.
  EXPECT_EQ(result.error, EIO);
  EXPECT_TRUE(result.output_touched);
  EXPECT_EQ(result.kept_intermediate, dir_.Name("temp.dat"));
}

// ---- The intermediate file never touches an existing name ----

TEST_F(Mends, TempDatIsASymbolicLinkToAnotherFile) {
  WriteBytes("victim.bin", {1, 2, 3});
  std::filesystem::create_symlink("victim.bin", "temp.dat");
  Strings created;
  faults::Observe([&](faults::Call call, const std::string& name) {
    if (call == faults::Call::Create && Leaf(name).starts_with("temp")) created.push_back(Leaf(name));
  });
  const TransformResult result = TransformFile("data.bin");
  ASSERT_TRUE(result.ok());
  // The observer sees attempts, not only successes: temp.dat was tried, found taken, and temp1.dat
  // used in its place.
  EXPECT_EQ(created, Strings({"temp.dat", "temp1.dat"}));
  EXPECT_EQ(ReadBytes("victim.bin"), std::vector<uint8_t>({1, 2, 3}));
  EXPECT_TRUE(std::filesystem::is_symlink("temp.dat"));
  EXPECT_EQ(std::filesystem::read_symlink("temp.dat"), "victim.bin");
  EXPECT_EQ(ReadBytes("data.bin"), oracle::TransformedBytes(plain_, kKey));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "temp.dat", "victim.bin"}));
}

TEST_F(Mends, TempDatIsADanglingSymbolicLink) {
  std::filesystem::create_symlink("nowhere.bin", "temp.dat");
  ASSERT_TRUE(TransformFile("data.bin").ok());
  // An open with O_CREAT but without O_EXCL would follow the link and create its target. That
  // nowhere.bin does not exist shows the link was not followed.
  EXPECT_FALSE(std::filesystem::exists("nowhere.bin"));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "temp.dat"}));
  EXPECT_EQ(ReadBytes("data.bin"), oracle::TransformedBytes(plain_, kKey));
}

// With two names taken the search has to go on to another one, and both files must come through
// with their bytes unchanged.
TEST_F(Mends, TempDatAndTemp1DatAreTaken) {
  WriteBytes("temp.dat", {4, 4});
  WriteBytes("temp1.dat", {5});
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_EQ(ReadBytes("temp.dat"), std::vector<uint8_t>({4, 4}));
  EXPECT_EQ(ReadBytes("temp1.dat"), std::vector<uint8_t>({5}));
  EXPECT_EQ(ReadBytes("data.bin"), oracle::TransformedBytes(plain_, kKey));
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "temp.dat", "temp1.dat"}));
}

// Here the source itself holds the first candidate name. Reusing it would overwrite the user's
// only data, and removing the copy at the end would delete it.
TEST_F(Mends, TheUsersFileIsTempDat) {
  std::filesystem::rename("data.bin", "temp.dat");
  ASSERT_TRUE(TransformFile("temp.dat").ok());
  EXPECT_EQ(ReadBytes("temp.dat"), oracle::TransformedBytes(plain_, kKey));
  EXPECT_EQ(dir_.Entries(), Strings({"temp.dat"}));
}

// ---- Only regular files ----

TEST_F(Mends, DirectoryIsRefused) {
  std::filesystem::create_directory("folder");
  const TransformResult result = TransformFile("folder");
  EXPECT_EQ(result.failed_step, TransformStep::CheckFile);
  EXPECT_EQ(result.error, EISDIR);
  ExpectUntouched(result, {"data.bin", "folder"});
}

TEST_F(Mends, FifoIsRefusedWithoutHanging) {
  alarm(20);  // a hang ends the test, not the suite's time
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  // Opening a FIFO can block until another process opens the other end, and here none ever does.
  const TransformResult result = TransformFile("pipe");
  alarm(0);
  EXPECT_EQ(result.failed_step, TransformStep::CheckFile);
  EXPECT_EQ(result.error, EINVAL);
  ExpectUntouched(result, {"data.bin", "pipe"});
}

TEST_F(Mends, FifoSwappedInAfterTheCheckIsRefusedWithoutHanging) {
  faults::Observe([&](faults::Call call, const std::string& name) {
    // The swap happens as the source is about to be opened, after the name has passed the check as
    // a regular file. It must happen once: a second pass would rename the FIFO over saved.bin. The
    // run stops at this first open, so there is no second.
    if (call == faults::Call::Open && Leaf(name) == "data.bin") {
      std::filesystem::rename("data.bin", "saved.bin");
      mkfifo("data.bin", 0600);
    }
  });
  alarm(20);
  const TransformResult result = TransformFile("data.bin");
  alarm(0);
  EXPECT_EQ(result.failed_step, TransformStep::OpenSource);
  EXPECT_EQ(result.error, EINVAL);
  EXPECT_EQ(ReadBytes("saved.bin"), plain_);
  EXPECT_EQ(dir_.Entries(), Strings({"data.bin", "saved.bin"}));
}

TEST_F(Mends, DeviceIsRefused) {
  const TransformResult result = TransformFile("/dev/null");
  EXPECT_EQ(result.failed_step, TransformStep::CheckFile);
  // This looks at data.bin and the scratch directory, to show that the refused run left nothing
  // behind.
  ExpectUntouched(result);
}

TEST_F(Mends, MissingFileIsReported) {
  const TransformResult result = TransformFile("missing.bin");
  EXPECT_EQ(result.failed_step, TransformStep::CheckFile);
  EXPECT_EQ(result.error, ENOENT);
  ExpectUntouched(result);
}

// ---- The file stays the same file, durable before the copy goes ----

TEST_F(Mends, FileKeepsLengthPermissionsOwnerAndIdentity) {
  chmod("data.bin", 0640);
  // The second name shares the inode. If the run put a new file in place of data.bin, link.bin
  // would still show the old bytes.
  std::filesystem::create_hard_link("data.bin", "link.bin");
  const auto before = IdentityOf("data.bin");
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_EQ(IdentityOf("data.bin"), before);
  EXPECT_EQ(IdentityOf("data.bin").mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes("link.bin"), oracle::TransformedBytes(plain_, kKey));  // rewritten in place
}

TEST_F(Mends, CopyRecordAndOutputAreDurableInTheirOrder) {
  // Every observed call in order; the checks below compare positions in this list.
  std::vector<std::pair<faults::Call, std::string>> calls;
  faults::Observe([&](faults::Call call, const std::string& name) { calls.emplace_back(call, name); });
  ASSERT_TRUE(TransformFile("data.bin").ok());
  const std::string records = (dir_.state() / "velmar").string();
  const auto record = [&](const std::pair<faults::Call, std::string>& c) {
    // The slash limits the match to files inside the records directory and leaves out calls on the
    // directory itself.
    return c.second.rfind(records + "/", 0) == 0;
  };
  const auto is = [](faults::Call call, const std::string& name) {
    return [=](const std::pair<faults::Call, std::string>& c) { return c == std::make_pair(call, name); };
  };
  // Gives the position of the first match, or the list's length if there is none. On the left of
  // EXPECT_LT a missing call thus counts as last and fails the check.
  auto first = [&](auto match) { return std::find_if(calls.begin(), calls.end(), match) - calls.begin(); };
  const auto end = static_cast<ptrdiff_t>(calls.size());
  // The copy is observed under its full path, while the user's file appears under the name the
  // caller passed, "data.bin".
  const std::string copy = dir_.Name("temp.dat");
  const auto first_write = first(is(faults::Call::Write, "data.bin"));
  const auto removal = first(is(faults::Call::Remove, copy));
  ASSERT_LT(removal, end);
  // The copy, its name, and the record saying that the file may now be
  // rewritten are durable before the file's first write.
  EXPECT_LT(first(is(faults::Call::Sync, copy)), first_write);
  // Syncing a file does not make its name durable; that takes a sync of the directory holding it.
  EXPECT_LT(first(is(faults::Call::Sync, dir_.path().string())), first_write);
  std::vector<ptrdiff_t> record_renames, record_syncs, record_writes;
  for (ptrdiff_t k = 0; k < end; ++k) {
    if (calls[k].first == faults::Call::Rename && record(calls[k])) record_renames.push_back(k);
    if (calls[k].first == faults::Call::Sync && record(calls[k])) record_syncs.push_back(k);
    if (calls[k].first == faults::Call::Write && record(calls[k])) record_writes.push_back(k);
  }
  // Written whole and made durable, with one sync of the renamed record
  // itself, before the copy holds a byte; the rewrite's news appended to it,
  // without a sync, before the file's first write.
  ASSERT_EQ(record_renames.size(), 1u);
  ASSERT_EQ(record_syncs.size(), 1u);
  ASSERT_EQ(record_writes.size(), 2u);
  // The sync must be the very next call after the rename, with nothing in between.
  EXPECT_EQ(record_syncs[0], record_renames[0] + 1);
  EXPECT_LT(record_syncs[0], first(is(faults::Call::Write, copy)));
  EXPECT_LT(first(is(faults::Call::Sync, copy)), record_writes[1]);
  EXPECT_LT(record_writes[1], first_write);
  // A position equal to end means never: the records directory itself is not synced.
  EXPECT_EQ(first(is(faults::Call::Sync, records)), end);
  // The file is durable, and read back, before the copy goes; the copy's
  // removal is durable before the record goes, last of all.
  const auto output_sync = first(is(faults::Call::Sync, "data.bin"));
  EXPECT_LT(output_sync, removal);
  // The search starts at the output's sync, because the reads of stage 1 come earlier and would
  // match as well.
  EXPECT_LT(
      std::find(calls.begin() + output_sync, calls.end(), std::make_pair(faults::Call::Read, std::string("data.bin"))) -
          calls.begin(),
      removal);
  EXPECT_EQ(calls[removal + 1], std::make_pair(faults::Call::Sync, dir_.path().string()));
  EXPECT_TRUE(calls[end - 1].first == faults::Call::Remove && record(calls[end - 1]));
  EXPECT_TRUE(std::filesystem::is_empty(records));
}

// ---- The key is wiped when the run is over ----

bool KeyStateIsWiped() {
  // Looks at the whole buffer and not just the first KeyLength bytes, so remains of a longer key
  // would be found too.
  for (unsigned char byte : KeyBuffer) {
    if (byte != 0) return false;
  }
  // The bits are tested because -0.0 compares equal to zero as a float but is not all zero bits.
  return oracle::BitsOfFloat(SeedSum) == 0 && GeneratorState == 0 && KeyLength == 0;
}

TEST_F(Mends, KeyIsWipedAfterASuccessfulRun) {
  bool wiped_at_removal = false;
  // Looks at the moment the copy is removed, which shows that the wipe comes before the end of the
  // run. If that removal never happens, the flag stays false and the test fails.
  faults::Observe([&](faults::Call call, const std::string& name) {
    if (call != faults::Call::Remove || Leaf(name) != "temp.dat") return;
    // The buffer is still allocated here; it is freed last.
    wiped_at_removal = KeyStateIsWiped() && WorkBuffer != nullptr &&
                       std::all_of(WorkBuffer, WorkBuffer + 4096, [](unsigned char b) { return b == 0; });
  });
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_TRUE(wiped_at_removal);
  EXPECT_TRUE(KeyStateIsWiped());
  EXPECT_EQ(WorkBuffer, nullptr);
}

TEST_F(Mends, KeyIsWipedAfterAFailedRun) {
  // Without passes the very first write to the user's file fails, at a point where key and work
  // buffer are both in use.
  faults::Inject({.call = faults::Call::Write, .file = "data.bin", .error = EIO});
  EXPECT_FALSE(TransformFile("data.bin").ok());
  EXPECT_TRUE(KeyStateIsWiped());
  EXPECT_EQ(WorkBuffer, nullptr);
  // The failed run wiped the key, so a new one is needed for the second check to mean anything.
  // This run ends much earlier, at a missing file, and must wipe all the same.
  SetKey(kKey);
  EXPECT_FALSE(TransformFile("folder-that-is-missing").ok());
  EXPECT_TRUE(KeyStateIsWiped());
}

}  // namespace

namespace {

// ---- The progress hook ----

struct Reports {
  std::vector<std::tuple<TransformStage, int64_t, int64_t>> seen;
  bool refuse_in = false;
  TransformStage refuse_stage = TransformStage::Copy;
};
// Global because the hook is a plain function without captures and has nowhere else to keep what
// it sees.
Reports reports;

// Notes the report before answering, so a refused one is in the list as well. Returning false asks
// the run to stop.
bool Report(TransformStage stage, int64_t done, int64_t total) {
  reports.seen.emplace_back(stage, done, total);
  return !(reports.refuse_in && stage == reports.refuse_stage);
}

// Installs the hook for one scope. It resets reports first, so a test has to create it before it
// sets refuse_in or refuse_stage.
struct HookInstalled {
  HookInstalled() {
    reports = {};
    // Report is overloaded in these tests; the type of TransformProgress selects the version with
    // three parameters.
    TransformProgress = Report;
  }
  ~HookInstalled() { TransformProgress = nullptr; }
};

TEST_F(Mends, ProgressIsReportedAfterEveryBlockOfBothStages) {
  const HookInstalled hook;
  ASSERT_TRUE(TransformFile("data.bin").ok());
  const int64_t size = static_cast<int64_t>(plain_.size());
  ASSERT_FALSE(reports.seen.empty());
  // A report comes after its block is done, so the first says 4096 and not 0.
  EXPECT_EQ(reports.seen.front(), std::make_tuple(TransformStage::Copy, int64_t{4096}, size));
  EXPECT_EQ(reports.seen.back(), std::make_tuple(TransformStage::Rewrite, size, size));
  int64_t done = 0;
  TransformStage stage = TransformStage::Copy;
  for (const auto& [s, d, total] : reports.seen) {
    // Each stage counts from zero again. Within a stage the count has to grow strictly, so a
    // repeated or empty report fails.
    if (s != stage) done = 0;
    EXPECT_GT(d, done);
    stage = s;
    done = d;
  }
}

TEST_F(Mends, AHookThatSaysStopEndsTheCopyingAndLeavesTheFileAsItWas) {
  const HookInstalled hook;
  // refuse_stage is left at its default, Copy, so the first report of all is answered with stop.
  reports.refuse_in = true;
  const TransformResult result = TransformFile("data.bin");
  EXPECT_EQ(result.failed_step, TransformStep::Cancelled);
  // One report means that no further block was copied after the refusal.
  EXPECT_EQ(reports.seen.size(), 1u);
  ExpectUntouched(result);
}

TEST_F(Mends, AHookThatSaysStopWhileTheFileIsRewrittenIsNotHeard) {
  const HookInstalled hook;
  reports.refuse_in = true;
  reports.refuse_stage = TransformStage::Rewrite;
  // Stopping here would leave the file half rewritten, so the run carries on to the end and
  // succeeds despite every refusal.
  ASSERT_TRUE(TransformFile("data.bin").ok());
  EXPECT_EQ(ReadBytes("data.bin"), oracle::TransformedBytes(plain_, kKey));
}

}  // namespace
