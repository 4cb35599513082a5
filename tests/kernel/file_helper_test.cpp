// Files large enough that a handle reads and writes in large pieces and its
// helper thread keeps several write-outs under way: the bytes arrive as
// written, in every order of calls, and a failure on the helper is reported by
// a later call of the handle, never lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_faults.h"
#include "platform/kernel/handle_buffer.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

using cipher_test::PatternBytes;
using cipher_test::ReadBytes;
using cipher_test::ScratchDir;
using cipher_test::SetKey;
using cipher_test::WriteBytes;
namespace faults = kernel_files::faults;
using kernel_files::detail::HandleBuffer;

constexpr size_t kLarge = 6 << 20;  // well past the first megabyte, taken one buffer at a time

class FileHelper : public ::testing::Test {
 protected:
  void TearDown() override { faults::Clear(); }
  ScratchDir dir_;
};

TEST_F(FileHelper, SmallWritesAndReadsOfALargeFileArriveInOrder) {
  const std::vector<uint8_t> bytes = PatternBytes(kLarge, 7);
  const HFILE file = _lcreat("large.bin", kCreateNormal);
  ASSERT_NE(file, HFILE_ERROR);
  const size_t sizes[] = {1, 19, 4096, 7, 65535, 3};
  for (size_t done = 0, k = 0; done < bytes.size(); ++k) {
    const size_t n = std::min(sizes[k % 6], bytes.size() - done);
    ASSERT_EQ(_lwrite(file, bytes.data() + done, static_cast<unsigned>(n)), n);
    done += n;
  }
  // Back to the middle, on the same handle: what is read is what was written.
  ASSERT_EQ(_llseek(file, kLarge / 2, kSeekFromStart), static_cast<int64_t>(kLarge / 2));
  std::vector<uint8_t> back(kLarge / 2);
  for (size_t done = 0; FileAtEnd(file) == 0;) {
    const unsigned got =
        _lread(file, back.data() + done, static_cast<unsigned>(std::min<size_t>(9362, back.size() - done)));
    ASSERT_NE(got, kFileCountError);
    done += got;
  }
  EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + kLarge / 2));
  ASSERT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadBytes("large.bin"), bytes);
}

TEST_F(FileHelper, WritingOverBytesReadAheadIsSeenByTheNextRead) {
  WriteBytes("large.bin", PatternBytes(kLarge, 8));
  const HFILE file = _lopen("large.bin", OF_READWRITE);
  std::vector<uint8_t> piece(4096);
  for (int k = 0; k < 300; ++k) ASSERT_EQ(_lread(file, piece.data(), 4096), 4096u);  // the helper reads ahead
  const std::vector<uint8_t> patch(70000, 0xA5);
  ASSERT_EQ(_lwrite(file, patch.data(), 70000), 70000u);  // over bytes already read ahead
  ASSERT_EQ(_llseek(file, 300 * 4096, kSeekFromStart), 300 * 4096);
  std::vector<uint8_t> back(70000);
  ASSERT_EQ(_lread(file, back.data(), 70000), 70000u);
  EXPECT_EQ(back, patch);
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FileHelper, AFailedWriteOutIsReportedByALaterWrite) {
  // The first MiB goes out in small buffers, then in pieces, each in system calls of a small
  // buffer's size: the write-out of the piece from 3 MiB on fails, and the file is long enough
  // that the caller waits for it.
  constexpr size_t kFailing = HandleBuffer::kOneAtATime + 2 * HandleBuffer::kPiece;
  constexpr int kBefore = kFailing / HandleBuffer::kSmallBuffer;
  faults::Inject({.call = faults::Call::Write, .file = "full.bin", .passes = kBefore, .error = ENOSPC});
  const HFILE file = _lcreat("full.bin", kCreateNormal);
  const std::vector<uint8_t> bytes = PatternBytes(kFailing + 16 * HandleBuffer::kPiece, 9);
  size_t accepted = 0;
  while (accepted < bytes.size() && _lwrite(file, bytes.data() + accepted, 19) == 19u) accepted += 19;
  EXPECT_EQ(errno, ENOSPC);
  // Not before the failing write-out was handed over, and while the file was still being written.
  EXPECT_GE(accepted, kFailing + HandleBuffer::kPiece - 19);
  EXPECT_LT(accepted, bytes.size());
  EXPECT_EQ(_lwrite(file, "x", 1), kFileCountError);
  EXPECT_EQ(SyncFile(file), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(faults::Strikes(), 1);  // nothing more was written after the failure
  // Every byte before the failed write-out reached the file.
  const std::vector<uint8_t> back = ReadBytes("full.bin");
  ASSERT_GE(back.size(), kFailing);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kFailing, back.begin()));
}

TEST_F(FileHelper, AFailedReadIsReportedByTheReadOfItsBytes) {
  const std::vector<uint8_t> bytes = PatternBytes(kLarge, 10);
  WriteBytes("large.bin", bytes);
  // The 19th read of the file is the piece from 3 MiB on.
  constexpr int kBefore = HandleBuffer::kOneAtATime / HandleBuffer::kSmallBuffer + 2;
  faults::Inject({.call = faults::Call::Read, .file = "large.bin", .passes = kBefore, .error = EIO, .lasting = false});
  const HFILE file = _lopen("large.bin", OF_READ);
  std::vector<uint8_t> back(bytes.size());
  size_t done = 0;
  unsigned got = 0;
  while (done < back.size() && (got = _lread(file, back.data() + done, 4096)) != kFileCountError) done += got;
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(done, HandleBuffer::kOneAtATime + 2 * HandleBuffer::kPiece);  // every byte before it arrived, none after
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + done, bytes.begin()));
  EXPECT_EQ(_lclose(file), 0);  // a failed read loses nothing written
}

TEST_F(FileHelper, TransformsOfALargeFileMatchTheModel) {
  const std::vector<uint8_t> plain = PatternBytes(3 << 20, 11);
  for (const std::string key : {"Schl\xFC"
                                "ssel",
                                "Verschl\xFCsselungXYZ\x80"}) {
    SCOPED_TRACE("key length " + std::to_string(key.size()));
    WriteBytes("data.bin", plain);
    SetKey(key);
    ASSERT_TRUE(TransformFile("data.bin").ok());
    EXPECT_EQ(ReadBytes("data.bin"), oracle::TransformedBytes(plain, key));
  }
}

}  // namespace
