#include "cipher/run_result.h"

#include <algorithm>
#include <cerrno>
#include <new>
#if defined(__x86_64__)
// The same hash, with the widest vector unit the processor has, chosen when
// first used: with AVX2 it sums the bytes in half the time SSE2 takes.
#include <xxh_x86dispatch.h>
#endif

#include "cipher/xor_bytes.h"

namespace transform_run {

namespace {

constexpr size_t kStretch = 4096;  // the longest stretch XorInto takes: a stage-1 block
// Large enough that the calls cost nothing beside the copy out of the cache,
// small enough to stay in the processor's cache while it is summed.
constexpr size_t kReadBackPiece = 1 << 20;

}  // namespace

Checksum::Checksum() : state_(XXH3_createState()) { XXH3_128bits_reset(state_); }

Checksum::~Checksum() { XXH3_freeState(state_); }

void Checksum::Add(const unsigned char* bytes, size_t count) { XXH3_128bits_update(state_, bytes, count); }

std::string Checksum::Hex() const {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : canonical.digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

MirrorStream::MirrorStream(const unsigned char* key, int length, int32_t block_size) : block_size_(block_size) {
  size_ = static_cast<size_t>(block_size) + kStretch;
  bytes_.reset(new (std::nothrow) unsigned char[size_]);
  if (bytes_ == nullptr) return;
  unsigned char mirror[19];
  for (int r = 0; r < length; ++r) mirror[r] = key[r] ^ key[length - 1 - r];
  // The group position restarts with every stage-2 block.
  for (size_t i = 0; i < size_; ++i) bytes_[i] = mirror[(i % static_cast<size_t>(block_size)) % length];
  explicit_bzero(mirror, sizeof mirror);
}

MirrorStream::~MirrorStream() {
  if (bytes_ != nullptr) explicit_bzero(bytes_.get(), size_);
}

void MirrorStream::XorInto(const unsigned char* from, unsigned char* to, size_t count, int64_t offset) const {
  const unsigned char* stream = bytes_.get() + offset % block_size_;
  XorBytes(from, stream, to, count);
}

void AddRewritten(Checksum& sum, const MirrorStream& mirror, const unsigned char* bytes, size_t count, int64_t offset,
                  unsigned char* scratch) {
  mirror.XorInto(bytes, scratch, count, offset);
  sum.Add(scratch, count);
}

bool ReadsBackAs(HFILE file, int64_t size, const std::string& expected) {
  // No more than the file needs: a batch reads back many small files.
  const auto piece_size = static_cast<size_t>(std::clamp<int64_t>(size, 1, kReadBackPiece));
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[piece_size]);
  if (piece == nullptr) {
    errno = ENOMEM;
    return false;
  }
  if (_llseek(file, 0, kSeekFromStart) == HFILE_ERROR) return false;
  Checksum sum;
  for (int64_t done = 0; done < size;) {
    const auto want = static_cast<unsigned int>(std::min<int64_t>(piece_size, size - done));
    const unsigned int got = _lread(file, piece.get(), want);
    if (got == kFileCountError) return false;
    if (got != want) {
      errno = 0;
      return false;
    }
    sum.Add(piece.get(), got);
    done += got;
    // Reading gigabytes back is a wait for the disk as a sync is: a program
    // with windows keeps them alive meanwhile.
    if (WhileWaitingForDisk != nullptr) WhileWaitingForDisk();
  }
  errno = 0;
  return sum.Hex() == expected;
}

}  // namespace transform_run
