// The kernel file calls of the platform stand-in, on real files.
#include "platform/kernel/file_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/file_faults.h"
#include "platform/kernel/file_locks.h"
#include "tests/support/cipher_support.h"

namespace {

using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::ScratchDir;
using cipher_test::WriteBytes;
namespace faults = kernel_files::faults;

// Each test gets its own scratch directory and starts with no injected faults. The bare file names
// in the tests land in that directory, since the names test below finds them in dir_.Entries() and
// under dir_.path().
class FileCalls : public ::testing::Test {
 protected:
  // Injected faults stay in force after the call that set them, and several tests use the same
  // file names. GoogleTest runs TearDown even when an ASSERT has ended the body early, so a failed
  // test hands no fault on to the next one.
  void TearDown() override { faults::Clear(); }
  ScratchDir dir_;
};

// Writes `bytes` in pieces of the given sizes, in turn.
void WriteInPieces(HFILE file, const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes) {
  // Counts the bytes written so far and is also the offset of the next piece. The loop ends only
  // if sizes is not empty and holds at least one size above zero.
  size_t done = 0;
  for (size_t k = 0; done < bytes.size(); ++k) {
    // The sizes repeat, and the last piece is cut to what is left. With the 400000 bytes and
    // eleven sizes of the next test, one full round writes 336334 and the following six pieces
    // bring that to 340522, so the next piece is 59478 instead of 65535.
    const size_t n = std::min(sizes[k % sizes.size()], bytes.size() - done);
    // An ASSERT in a helper leaves only the helper. The calling test goes on and fails later, when
    // it compares the contents.
    ASSERT_EQ(_lwrite(file, bytes.data() + done, static_cast<unsigned>(n)), n);
    done += n;
  }
}

// The sizes lie on and around powers of two and mix tiny pieces with large ones, so that pieces
// end at many different places relative to any buffer in between.
TEST_F(FileCalls, WritesAndReadsBackInPiecesOfEverySize) {
  const std::vector<uint8_t> bytes = PatternBytes(400000, 1);
  const std::vector<size_t> sizes = {1, 7, 19, 32, 33, 4096, 65535, 65536, 70000, 3, 131072};
  HFILE file = _lcreat("pieces.bin", kCreateNormal);
  ASSERT_NE(file, HFILE_ERROR);
  WriteInPieces(file, bytes, sizes);
  ASSERT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadBytes("pieces.bin"), bytes);

  file = _lopen("pieces.bin", OF_READWRITE);
  ASSERT_NE(file, HFILE_ERROR);
  std::vector<uint8_t> back;
  // Must hold the largest entry of sizes, 131072, because _lread is asked for up to that many
  // bytes at once.
  std::vector<uint8_t> piece(131072);
  // FileAtEnd gives 0 while bytes remain, 1 at the end and HFILE_ERROR for a bad handle, so
  // comparing with 0 also ends the loop on an error.
  for (size_t k = 0; FileAtEnd(file) == 0; ++k) {
    // Starting three sizes further on, with 32 instead of 1, makes the reads end at other offsets
    // than the writes did.
    const unsigned asked = static_cast<unsigned>(sizes[(k + 3) % sizes.size()]);
    const unsigned got = _lread(file, piece.data(), asked);
    // The count is unsigned, so failure is a special value and not a negative one. It has to be
    // ruled out before got is used as a length in piece.
    ASSERT_NE(got, kFileCountError);
    // Only the read that reaches the end may be short. Here that is the one asking for 65535 at
    // offset 340495, which gets the remaining 59505.
    ASSERT_TRUE(got == asked || back.size() + got == bytes.size()) << "short read before the end";
    back.insert(back.end(), piece.begin(), piece.begin() + got);
  }
  EXPECT_EQ(back, bytes);
  // Reading at the end is no error: the count is simply 0.
  EXPECT_EQ(_lread(file, piece.data(), 10), 0u);
  EXPECT_EQ(_lclose(file), 0);
}

// The handle has one position that reads, writes and seeks share, whatever has been read ahead.
// The vector expected is changed in step with the file and compared with it at the close.
TEST_F(FileCalls, SeekWriteAndReadAgreeOnOneHandle) {
  WriteBytes("mixed.bin", PatternBytes(100000, 2));
  std::vector<uint8_t> expected = ReadBytes("mixed.bin");
  const HFILE file = _lopen("mixed.bin", OF_READWRITE);
  ASSERT_NE(file, HFILE_ERROR);
  uint8_t first[10];
  ASSERT_EQ(_lread(file, first, 10), 10u);  // fills the read-ahead buffer
  const uint8_t patch[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(_lwrite(file, patch, 5), 5u);  // at offset 10, inside the read-ahead
  std::copy(patch, patch + 5, expected.begin() + 10);
  // The patch covers offsets 10 to 14, so offset 12 holds its third byte and the read must give 3,
  // 4, 5. Stale read-ahead would give the old pattern instead.
  ASSERT_EQ(_llseek(file, 12, kSeekFromStart), 12);
  uint8_t again[3];
  ASSERT_EQ(_lread(file, again, 3), 3u);
  EXPECT_EQ(std::vector<uint8_t>(again, again + 3), std::vector<uint8_t>({3, 4, 5}));
  // One byte before the end of 100000 is 99999. The five bytes written there replace the last old
  // byte and bring the size to 100004.
  ASSERT_EQ(_llseek(file, -1, kSeekFromEnd), 99999);
  ASSERT_EQ(_lwrite(file, patch, 5), 5u);  // extends the file by 4
  expected.resize(99999);
  expected.insert(expected.end(), patch, patch + 5);
  // A seek by 0 from the current position moves nothing and serves to ask where the handle stands.
  EXPECT_EQ(_llseek(file, 0, kSeekFromCurrent), 100004);
  EXPECT_EQ(FileAtEnd(file), 1);
  ASSERT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadBytes("mixed.bin"), expected);
}

TEST_F(FileCalls, OffsetsBeyondFourGiBWork) {
  const int64_t far = (int64_t{5} << 30) + 3;  // past 2^32, in a sparse file
  const HFILE file = _lcreat("sparse.bin", kCreateNormal);
  ASSERT_NE(file, HFILE_ERROR);
  // Cut to 32 bits, this offset of 5368709123 would become 1073741827, and the position returned
  // would show it.
  ASSERT_EQ(_llseek(file, far, kSeekFromStart), far);
  ASSERT_EQ(_lwrite(file, "tail", 4), 4u);
  // The end must include the four bytes just written, even if they were still in a buffer when the
  // seek was called.
  ASSERT_EQ(_llseek(file, 0, kSeekFromEnd), far + 4);
  ASSERT_EQ(_llseek(file, far, kSeekFromStart), far);
  EXPECT_EQ(FileAtEnd(file), 0);
  // Zeroed and larger than the tail, so the four bytes read are followed by a terminator for the
  // string comparison.
  char back[8] = {};
  ASSERT_EQ(_lread(file, back, 8), 4u);
  EXPECT_STREQ(back, "tail");
  EXPECT_EQ(FileAtEnd(file), 1);
  ASSERT_EQ(_lclose(file), 0);
  EXPECT_EQ(std::filesystem::file_size("sparse.bin"), static_cast<uintmax_t>(far + 4));
}

TEST_F(FileCalls, EndOfFileTest) {
  WriteBytes("empty.bin", {});
  HFILE file = _lopen("empty.bin", OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  // An empty file is at its end before any read, unlike feof in C, which turns true only after a
  // read has failed.
  EXPECT_EQ(FileAtEnd(file), 1);
  EXPECT_EQ(_lclose(file), 0);

  WriteBytes("four.bin", {1, 2, 3, 4});
  file = _lopen("four.bin", OF_READ);
  EXPECT_EQ(FileAtEnd(file), 0);
  uint8_t buffer[4];
  ASSERT_EQ(_lread(file, buffer, 3), 3u);
  EXPECT_EQ(FileAtEnd(file), 0);
  ASSERT_EQ(_lread(file, buffer, 1), 1u);
  // The end is reported as soon as the last byte has been taken; no read that returns 0 is needed
  // first.
  EXPECT_EQ(FileAtEnd(file), 1);
  ASSERT_EQ(_llseek(file, 10, kSeekFromStart), 10);
  EXPECT_EQ(FileAtEnd(file), 1);  // past the end
  EXPECT_EQ(_lclose(file), 0);
  // A closed handle gives neither 0 nor 1, so callers that test for "not 0" would take the error
  // for the end.
  EXPECT_EQ(FileAtEnd(file), HFILE_ERROR);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(FileCalls, CreationIsExclusiveAndPrivate) {
  const mode_t old_mask = umask(0);  // the mode is the call's own, not the mask's
  const HFILE file = _lcreat("new.bin", kCreateNormal);
  // The mask belongs to the whole process. It is put back before the first assertion, so that a
  // failure there cannot leave it at 0 for later tests.
  umask(old_mask);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(cipher_test::IdentityOf("new.bin").mode & 07777, 0600u);
  EXPECT_EQ(_lclose(file), 0);

  WriteBytes("taken.bin", {9, 9, 9});
  // A taken name is refused rather than emptied, and the old contents must still be there
  // afterwards.
  EXPECT_EQ(_lcreat("taken.bin", kCreateNormal), HFILE_ERROR);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadBytes("taken.bin"), std::vector<uint8_t>({9, 9, 9}));

  WriteBytes("target.bin", {7});
  std::filesystem::create_symlink("target.bin", "link.bin");
  // The link itself counts as the existing name. Following it would empty target.bin, a file the
  // caller never named.
  EXPECT_EQ(_lcreat("link.bin", kCreateNormal), HFILE_ERROR);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadBytes("target.bin"), std::vector<uint8_t>({7}));

  std::filesystem::create_symlink("nowhere.bin", "dangling.bin");
  // The harder case: the link's target does not exist, so a check that follows links would find
  // the name free and create nowhere.bin through it.
  EXPECT_EQ(_lcreat("dangling.bin", kCreateNormal), HFILE_ERROR);
  EXPECT_FALSE(std::filesystem::exists("nowhere.bin"));

  const HFILE read_only = _lcreat("readonly.bin", kCreateReadOnly);
  ASSERT_NE(read_only, HFILE_ERROR);
  // Unix checks the mode when a file is opened, so 0400 binds later opens and not the handle that
  // created the file.
  EXPECT_EQ(_lwrite(read_only, "x", 1), 1u);  // the new handle itself may write
  EXPECT_EQ(_lclose(read_only), 0);
  EXPECT_EQ(cipher_test::IdentityOf("readonly.bin").mode & 0777, 0400u);
}

// Opening a FIFO for reading normally blocks until a writer comes. The call has to find out the
// kind of file without such a wait, and errno tells a directory from the other kinds.
TEST_F(FileCalls, OpenRefusesWhatIsNotARegularFileWithoutWaiting) {
  alarm(20);  // a hang on the FIFO ends the test instead of the suite's time
  std::filesystem::create_directory("folder");
  EXPECT_EQ(_lopen("folder", OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(_lopen("folder", OF_READ), HFILE_ERROR);
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  EXPECT_EQ(_lopen("pipe", OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_lopen("pipe", OF_READ), HFILE_ERROR);
  // A device opens without trouble as such, so this refusal comes from the call's own check of the
  // file's kind.
  EXPECT_EQ(_lopen("/dev/null", OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_lopen("missing.bin", OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(errno, ENOENT);
  // Cancels the timer, which would otherwise end the process during some later test.
  alarm(0);
}

TEST_F(FileCalls, NamesAreBytesPassedOnUnchanged) {
  // UTF-8 as the desktop writes it, and bytes that are no UTF-8 at all.
  for (const std::string name : {"Schl\xC3\xBCssel.bin", "Schl\xFCssel.bin", "\x80\xFF.bin"}) {
    SCOPED_TRACE(name);
    const HFILE file = _lcreat(name.c_str(), kCreateNormal);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    // The directory listing must show exactly these bytes, with nothing converted, escaped or
    // added.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>({name}));
    EXPECT_TRUE(NameExists(name.c_str()));
    const HFILE again = _lopen(name.c_str(), OF_READWRITE);
    EXPECT_NE(again, HFILE_ERROR);
    EXPECT_EQ(_lclose(again), 0);
    EXPECT_EQ(FullName(name.c_str()), dir_.path().string() + "/" + name);
    // Leaves the directory empty again, which the check for a single entry in the next round
    // relies on.
    EXPECT_TRUE(RemoveFile(name.c_str()));
    EXPECT_TRUE(dir_.Entries().empty());
  }
}

TEST_F(FileCalls, FullNameTakesWhatTheFileSystemTakes) {
  EXPECT_EQ(FullName("/abs/name"), "/abs/name");
  const std::string longest(kMaxPath - 1, 'n');
  // The slash replaces one character, so this name is kMaxPath - 1 long and just fits. Below, the
  // slash comes on top, which makes kMaxPath and is refused.
  EXPECT_EQ(FullName(("/" + longest.substr(1)).c_str()), "/" + longest.substr(1));
  // Cleared first, so that the value checked afterwards can only come from this call.
  errno = 0;
  EXPECT_EQ(FullName(("/" + longest).c_str()), std::nullopt);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(FileCalls, ExistenceTestOpensNothing) {
  WriteBytes("plain.bin", {1});
  std::filesystem::create_directory("folder");
  WriteBytes("locked.bin", {1});
  // Read permission alone, without write, must not make an existing file look missing.
  std::filesystem::permissions("locked.bin", std::filesystem::perms::owner_read);
  EXPECT_TRUE(NameExists("plain.bin"));
  EXPECT_TRUE(NameExists("folder"));
  EXPECT_TRUE(NameExists("locked.bin"));
  EXPECT_FALSE(NameExists("missing.bin"));
  EXPECT_FALSE(NameExists(""));
  EXPECT_EQ(KindOfName("plain.bin"), NameKind::RegularFile);
  EXPECT_EQ(KindOfName("folder"), NameKind::Directory);
  EXPECT_EQ(KindOfName("/dev/null"), NameKind::Other);
  EXPECT_EQ(KindOfName("missing.bin"), NameKind::Missing);
  int opens = 0;
  // The comparison adds 1 for an open and 0 for any other call. What NameExists answers does not
  // matter here, only that the count stays at 0.
  faults::Observe([&](faults::Call call, const std::string&) { opens += call == faults::Call::Open; });
  NameExists("plain.bin");
  EXPECT_EQ(opens, 0);
}

TEST_F(FileCalls, RemoveDeletesByName) {
  WriteBytes("gone.bin", {1});
  EXPECT_TRUE(RemoveFile("gone.bin"));
  EXPECT_FALSE(NameExists("gone.bin"));
  EXPECT_FALSE(RemoveFile("gone.bin"));
  EXPECT_EQ(errno, ENOENT);
}

// Small writes are held back, so an error can appear after _lwrite has already reported success.
// The handle therefore keeps the first error and repeats it, and a caller that checks nothing but
// the close still learns of it.
TEST_F(FileCalls, FailedWriteBehindIsReportedByCloseAndEveryLaterCall) {
  faults::Inject({.call = faults::Call::Write, .file = "full.bin", .error = ENOSPC});
  HFILE file = _lcreat("full.bin", kCreateNormal);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, "abc", 3), 3u);  // only buffered so far
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(faults::Strikes(), 1);

  // The failed file still has its name, and _lcreat refuses a name that is taken. The injected
  // fault stays in force for the new file.
  ASSERT_TRUE(RemoveFile("full.bin"));
  file = _lcreat("full.bin", kCreateNormal);
  const std::vector<uint8_t> big = PatternBytes(70000, 3);
  // This is too much to be merely buffered, so the failure shows in the write itself and not first
  // at the close.
  EXPECT_EQ(_lwrite(file, big.data(), 70000), kFileCountError);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(_lwrite(file, "a", 1), kFileCountError);  // the small-write path too
  EXPECT_EQ(_llseek(file, 0, kSeekFromStart), HFILE_ERROR);
  uint8_t buffer[4];
  EXPECT_EQ(_lread(file, buffer, 4), kFileCountError);
  EXPECT_EQ(SyncFile(file), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_EQ(errno, ENOSPC);
}

// Writes `bytes` through a cursor in pieces of the given sizes, in turn.
void WriteThroughCursor(HFILE file, const std::vector<uint8_t>& bytes, size_t from, size_t to,
                        const std::vector<size_t>& sizes) {
  // Lives until the function returns. Its end gives the handle back, which the caller's next
  // _lwrite on the same handle needs.
  WriteCursor cursor(file);
  for (size_t k = 0; from < to; ++k) {
    const size_t n = std::min(sizes[k % sizes.size()], to - from);
    // The position in bytes is also the offset in the file, so the caller must have written
    // exactly the first from bytes beforehand.
    ASSERT_EQ(_lwrite(cursor, bytes.data() + from, static_cast<unsigned>(n)), n);
    from += n;
  }
}

TEST_F(FileCalls, ACursorsWritesLandBetweenTheHandlesOwnInOrder) {
  // Across many buffers, with writes on the handle before, between and after two cursors.
  const std::vector<uint8_t> bytes = PatternBytes(3 << 20, 4);
  const HFILE file = _lcreat("cursor.bin", kCreateNormal);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_lwrite(file, bytes.data(), 5), 5u);
  // The parts join without a gap: the handle writes 0 to 4, the cursor up to 1048576, the handle
  // 70000 more up to 1118576, the second cursor up to the last byte, and the handle that one.
  WriteThroughCursor(file, bytes, 5, 1 << 20, {1, 3, 19, 7, 65535, 2});
  ASSERT_EQ(_lwrite(file, bytes.data() + (1 << 20), 70000), 70000u);
  WriteThroughCursor(file, bytes, (1 << 20) + 70000, bytes.size() - 1, {19, 1, 100000});
  ASSERT_EQ(_lwrite(file, bytes.data() + bytes.size() - 1, 1), 1u);
  // The handle's own position must count what went through the cursors, 3145728 in all.
  EXPECT_EQ(_llseek(file, 0, kSeekFromCurrent), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadBytes("cursor.bin"), bytes);
}

// While a cursor is alive, reads, writes and seeks on the handle fail with EBUSY. Unlike a failed
// write-out, this refusal does not stick: once the cursor is gone the handle works again.
TEST_F(FileCalls, WhileACursorHoldsTheRoomTheHandleTakesNoOtherCall) {
  const HFILE file = _lcreat("held.bin", kCreateNormal);
  {
    WriteCursor cursor(file);
    ASSERT_EQ(_lwrite(cursor, "ab", 2), 2u);
    uint8_t buffer[2];
    EXPECT_EQ(_lwrite(file, "x", 1), kFileCountError);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(_lread(file, buffer, 2), kFileCountError);
    EXPECT_EQ(_llseek(file, 0, kSeekFromStart), HFILE_ERROR);
    WriteCursor second(file);  // refused a room: its writes fail and change nothing
    EXPECT_EQ(_lwrite(second, "y", 1), kFileCountError);
    EXPECT_EQ(errno, EBUSY);
    // The refused calls in between have not disturbed the first cursor, which goes on right after
    // "ab".
    ASSERT_EQ(_lwrite(cursor, "c", 1), 1u);
  }
  EXPECT_EQ(_lwrite(file, "d", 1), 1u);
  ASSERT_EQ(_lclose(file), 0);
  // Neither the "x" nor the "y" of the refused writes may appear.
  EXPECT_EQ(ReadBytes("held.bin"), std::vector<uint8_t>({'a', 'b', 'c', 'd'}));
}

TEST_F(FileCalls, AFailedWriteOutThroughACursorIsReportedByItAndEveryLaterCall) {
  faults::Inject({.call = faults::Call::Write, .file = "full.bin", .error = ENOSPC});
  const HFILE file = _lcreat("full.bin", kCreateNormal);
  const std::vector<uint8_t> bytes = PatternBytes(300000, 5);  // several write-outs
  {
    WriteCursor cursor(file);
    size_t accepted = 0;
    while (accepted < bytes.size() && _lwrite(cursor, bytes.data() + accepted, 7) == 7u) accepted += 7;
    EXPECT_EQ(errno, ENOSPC);
    // The error must come up while the data is still being handed over, not first at the close,
    // because 300000 bytes need more than one write-out.
    EXPECT_LT(accepted, bytes.size());
    EXPECT_EQ(_lwrite(cursor, "a", 1), kFileCountError);
    EXPECT_EQ(errno, ENOSPC);
  }
  // The error passes from the cursor to the handle and outlasts the cursor.
  EXPECT_EQ(_lwrite(file, "a", 1), kFileCountError);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_EQ(errno, ENOSPC);
  // After the first failure nothing more is sent to the disk; neither the later writes nor the
  // close tries again.
  EXPECT_EQ(faults::Strikes(), 1);
}

TEST_F(FileCalls, SeekWritesTheBufferOut) {
  faults::Inject({.call = faults::Call::Write, .file = "seek.bin", .error = EIO});
  const HFILE file = _lcreat("seek.bin", kCreateNormal);
  EXPECT_EQ(_lwrite(file, "abc", 3), 3u);
  // The buffered bytes belong at the old position, so they go out before the move, and their
  // failure becomes the seek's.
  EXPECT_EQ(_llseek(file, 0, kSeekFromStart), HFILE_ERROR);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
}

TEST_F(FileCalls, SyncMakesContentsAndNewNameDurable) {
  std::vector<std::pair<faults::Call, std::string>> calls;
  faults::Observe([&](faults::Call call, const std::string& name) { calls.emplace_back(call, name); });
  const HFILE file = _lcreat("durable.bin", kCreateNormal);
  EXPECT_EQ(_lwrite(file, "abc", 3), 3u);
  EXPECT_EQ(SyncFile(file), 0);
  // Read through a separate open while the handle is still in use, so bytes left in its buffer
  // would be missing here.
  EXPECT_EQ(ReadBytes("durable.bin").size(), 3u);  // written out by the sync
  EXPECT_EQ(_lclose(file), 0);
  // The order matters: contents are written before the file is synced, and the directory is synced
  // too, because syncing a file does not by itself make its new name durable. The close finds
  // nothing left to write.
  const std::vector<std::pair<faults::Call, std::string>> expected = {{faults::Call::Create, "durable.bin"},
                                                                      {faults::Call::Write, "durable.bin"},
                                                                      {faults::Call::Sync, "durable.bin"},
                                                                      {faults::Call::Sync, "."},
                                                                      {faults::Call::Close, "durable.bin"}};
  EXPECT_EQ(calls, expected);

  faults::Clear();
  faults::Inject({.call = faults::Call::Sync, .file = "durable.bin", .error = EIO});
  const HFILE again = _lopen("durable.bin", OF_READWRITE);
  EXPECT_EQ(SyncFile(again), HFILE_ERROR);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(_lwrite(again, "x", 1), kFileCountError);  // a failed sync may have lost data
  EXPECT_EQ(_lclose(again), HFILE_ERROR);
}

// What a program's wait hook saw while a sync waited for the disk.
struct DiskWait {
  static void Hook() {
    ++calls;
    // Combined with the earlier value, so that a single call from another thread stays on record.
    on_caller_thread = on_caller_thread && std::this_thread::get_id() == caller;
  }
  static inline int calls = 0;
  static inline bool on_caller_thread = true;
  static inline std::thread::id caller;
};

TEST_F(FileCalls, ASlowSyncOrRemovalCallsTheWaitHookOnTheCallersThreadAndKeepsItsResult) {
  // Has to be set before the hook can run, as the hook compares against it.
  DiskWait::caller = std::this_thread::get_id();
  WhileWaitingForDisk = DiskWait::Hook;
  // A disk that takes a quarter of a second for each of them.
  faults::Observe([](faults::Call call, const std::string& name) {
    // The name keeps the delay off the directory's sync, which is reported as "." and would add
    // waiting of its own.
    if ((call == faults::Call::Sync || call == faults::Call::Remove) && name == "slow.bin")
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
  });
  const HFILE file = _lcreat("slow.bin", kCreateNormal);
  EXPECT_EQ(_lwrite(file, "abc", 3), 3u);
  EXPECT_EQ(SyncFile(file), 0);
  // Four calls in 250 ms means one about every 60 ms, often enough to keep windows alive during
  // the wait.
  EXPECT_GE(DiskWait::calls, 4);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_TRUE(RemoveFile("slow.bin"));
  // The count is not reset, so this is four for the sync and four more for the removal.
  EXPECT_GE(DiskWait::calls, 8);
  EXPECT_FALSE(std::filesystem::exists("slow.bin"));
  EXPECT_TRUE(DiskWait::on_caller_thread);

  // A failure on the waiting thread reaches the caller with its errno.
  faults::Clear();
  faults::Inject({.call = faults::Call::Sync, .file = "failing.bin", .error = EIO});
  const HFILE failing = _lcreat("failing.bin", kCreateNormal);
  // errno is separate for each thread, so a value set where the sync runs must be carried over to
  // the caller. Clearing it here shows that this was done.
  errno = 0;
  EXPECT_EQ(SyncFile(failing), HFILE_ERROR);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(_lclose(failing), HFILE_ERROR);
  errno = 0;
  EXPECT_FALSE(RemoveFile("missing.bin"));
  EXPECT_EQ(errno, ENOENT);
  // The hook is a global of the program and not of the fixture; left in place, it would be called
  // during later tests too.
  WhileWaitingForDisk = nullptr;
}

TEST_F(FileCalls, ShortTransfersAreCompleted) {
  // With error 0 the fault does not fail the call but shortens the transfer. The file calls must
  // then carry on with the rest until the count asked for is reached.
  faults::Inject({.call = faults::Call::Write, .file = {}, .error = 0});
  faults::Inject({.call = faults::Call::Read, .file = {}, .error = 0});
  const std::vector<uint8_t> bytes = PatternBytes(300000, 4);
  HFILE file = _lcreat("short.bin", kCreateNormal);
  WriteInPieces(file, bytes, {5, 70000, 4096});
  ASSERT_EQ(_lclose(file), 0);
  file = _lopen("short.bin", OF_READ);
  std::vector<uint8_t> back(bytes.size());
  ASSERT_EQ(_lread(file, back.data(), 100000), 100000u);
  ASSERT_EQ(_lread(file, back.data() + 100000, 200000), 200000u);
  EXPECT_EQ(FileAtEnd(file), 1);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(back, bytes);
  // Shows that transfers really were cut short; without this the test would also pass if the fault
  // never took effect.
  EXPECT_GT(faults::Strikes(), 10);
}

TEST_F(FileCalls, RunningOutOfHandlesLeavesNothingBehind) {
  std::vector<HFILE> files;
  // Takes up the whole handle table, so this needs every handle of earlier tests to have been
  // closed.
  for (int k = 0; k < kernel_files::detail::kMaxOpenFiles; ++k) {
    files.push_back(_lcreat(("f" + std::to_string(k)).c_str(), kCreateNormal));
    ASSERT_NE(files.back(), HFILE_ERROR);
  }
  EXPECT_EQ(_lcreat("one-too-many", kCreateNormal), HFILE_ERROR);
  EXPECT_EQ(errno, EMFILE);
  // The refusal must not leave an empty file behind under the new name.
  EXPECT_FALSE(NameExists("one-too-many"));
  for (HFILE file : files) EXPECT_EQ(_lclose(file), 0);
  // Closing twice is reported as a bad handle, and so are numbers that belong to no open file,
  // below and above zero.
  EXPECT_EQ(_lclose(files[0]), HFILE_ERROR);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(_lwrite(-1, "a", 1), kFileCountError);
  EXPECT_EQ(_lwrite(99, "a", 1), kFileCountError);
}

}  // namespace

namespace {

// The lock belongs to the open file and not to the handle number, so the HLOCK stays good after
// _lclose and is released by UnlockFile. Opening the file is still allowed; it is the second lock
// that is refused.
TEST_F(FileCalls, ALockKeepsEveryOtherOpenOutAndOutlivesItsHandle) {
  WriteBytes("locked.bin", {1, 2, 3});
  const HFILE first = _lopen("locked.bin", OF_READWRITE);
  const HFILE second = _lopen("locked.bin", OF_READWRITE);
  ASSERT_NE(first, HFILE_ERROR);
  ASSERT_NE(second, HFILE_ERROR);
  const HLOCK lock = LockFile(first);
  ASSERT_NE(lock, kNoLock);
  // With classic POSIX record locks this close would drop the lock, and the attempt below would
  // succeed.
  ASSERT_EQ(_lclose(first), 0);
  // Another open of the file, in this process, is refused at once.
  errno = 0;
  EXPECT_EQ(LockFile(second), kNoLock);
  EXPECT_EQ(errno, EAGAIN);
  UnlockFile(lock);
  // The same handle that was refused gets the lock once it is free, so a refusal leaves no mark on
  // it.
  const HLOCK again = LockFile(second);
  EXPECT_NE(again, kNoLock);
  UnlockFile(again);
  EXPECT_EQ(_lclose(second), 0);
}

TEST_F(FileCalls, AStampTellsTheFileItsSizeAndItsLastChange) {
  WriteBytes("stamped.bin", PatternBytes(1234, 3));
  const HFILE file = _lopen("stamped.bin", OF_READWRITE);
  ASSERT_NE(file, HFILE_ERROR);
  FileStamp before, after;
  ASSERT_TRUE(StampOfFile(file, &before));
  struct stat st;
  ASSERT_EQ(stat("stamped.bin", &st), 0);
  EXPECT_EQ(before.inode, st.st_ino);
  EXPECT_EQ(before.size, 1234);
  // Leaves the access time alone and moves the modification time by seven seconds, more than any
  // rounding of file times. Size and inode stay the same, so the time alone makes the two stamps
  // differ.
  const timespec later[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 7, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "stamped.bin", later, 0), 0);
  ASSERT_TRUE(StampOfFile(file, &after));
  // SameFile asks whether it is still the same file, while == also asks whether it is unchanged. A
  // file altered in place passes the first and fails the second.
  EXPECT_TRUE(after.SameFile(before));
  EXPECT_FALSE(after == before);
  EXPECT_EQ(_lclose(file), 0);
}

}  // namespace
