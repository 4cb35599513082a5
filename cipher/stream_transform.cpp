#include "cipher/stream_transform.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "cipher/keystream.h"

StreamTransform::StreamTransform(const TransformValues& values) { MakeMasks(values); }

StreamTransform::StreamTransform() {
  TransformValues values = TransformValuesOfKey(KeyBuffer, KeyTextLength());
  MakeMasks(values);
  explicit_bzero(&values, sizeof values);
}

StreamTransform::~StreamTransform() {
  explicit_bzero(head_, sizeof head_);
  explicit_bzero(block_, sizeof block_);
}

void StreamTransform::MakeMasks(const TransformValues& values) {
  block_size_ = StageTwoBlockSize(values.key_length);
  for (int64_t i = 0; i < block_size_; ++i) block_[i] = values.mirrored[KeyPositionOfOffset(i, values.key_length)];
  std::fill(head_, head_ + kKeystreamLength, uint8_t{0});
  TransformBuffer(head_, kKeystreamLength, 0, values);
}

namespace {

// to[i] ^= mask[i] for `count` bytes, a word at a time: the build's
// optimisation level need not make the byte loop wide.
void XorInto(uint8_t* to, const uint8_t* mask, size_t count) {
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint64_t word, with;
    std::memcpy(&word, to + i, sizeof word);
    std::memcpy(&with, mask + i, sizeof with);
    word ^= with;
    std::memcpy(to + i, &word, sizeof word);
  }
  for (; i < count; ++i) to[i] ^= mask[i];
}

}  // namespace

void StreamTransform::Next(uint8_t* data, size_t size) {
  size_t done = 0;
  if (offset_ < kKeystreamLength) {
    const size_t n = std::min(size, static_cast<size_t>(kKeystreamLength - offset_));
    XorInto(data, head_ + offset_, n);
    done = n;
  }
  while (done < size) {
    const int64_t offset = offset_ + static_cast<int64_t>(done);
    const int64_t in_block = offset % block_size_;
    const size_t n = std::min(size - done, static_cast<size_t>(block_size_ - in_block));
    XorInto(data + done, block_ + in_block, n);
    done += n;
  }
  offset_ += static_cast<int64_t>(size);
}
