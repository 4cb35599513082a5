#pragma once
// Inside the cipher: the checksum of the bytes a rewrite writes, worked out
// while the intermediate file is made (the bytes are in the cache then), kept
// in the run's record, and compared with the user's file read back after the
// rewrite was made durable. A file that does not read back as exactly what was
// meant is no success, whatever another program did to it; and finishing a
// run later can tell by it that a key gives what the run would have given.
#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/file_calls.h"

namespace transform_run {

// XXH3 with 128 bits: a collision by chance is out of the question, and it
// costs a fraction of reading the bytes from the cache. No program that could
// change the file would need to forge one: it could as well change the file
// after the run.
class Checksum {
 public:
  Checksum();
  ~Checksum();
  Checksum(const Checksum&) = delete;
  Checksum& operator=(const Checksum&) = delete;

  void Add(const unsigned char* bytes, size_t count);
  // 32 lower-case hexadecimal digits.
  std::string Hex() const;

 private:
  XXH3_state_t* state_;
};

// Stage 2's XOR for any offset of the file, for a key of `length` bytes and
// the stage-2 block size: the key's mirrored bytes laid out for one block and
// one stage-1 block beyond it, so that any stretch of up to 4096 bytes is one
// XOR with a stretch of them. The bytes are wiped when it goes.
class MirrorStream {
 public:
  MirrorStream(const unsigned char* key, int length, int32_t block_size);
  ~MirrorStream();
  MirrorStream(const MirrorStream&) = delete;
  MirrorStream& operator=(const MirrorStream&) = delete;

  bool ok() const { return bytes_ != nullptr; }
  // Writes to `to` the `count` (at most 4096) bytes `from` that lie at
  // `offset` in the file, XORed as stage 2 XORs them.
  void XorInto(const unsigned char* from, unsigned char* to, size_t count, int64_t offset) const;

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  size_t size_ = 0;
  int32_t block_size_;
};

// The checksum of what stage 2 makes of `count` bytes at `offset`, which are
// bytes of the intermediate file; `scratch` holds at least 4096 bytes.
void AddRewritten(Checksum& sum, const MirrorStream& mirror, const unsigned char* bytes, size_t count, int64_t offset,
                  unsigned char* scratch);

// Whether the first `size` bytes of the file, read back through its handle
// from its start, have the checksum `expected`; false with errno 0 when they
// differ (or the file is shorter), with the read's errno when it failed.
bool ReadsBackAs(HFILE file, int64_t size, const std::string& expected);

}  // namespace transform_run
