/*
 * XORs a stream with two masks made once from the key's values: head_ for the first
 * kKeystreamLength bytes, block_ over and over after them. Next keeps its place in offset_ alone,
 * so the result does not depend on how the caller cuts the stream.
 */
#include "cipher/stream_transform.h"

#include <string.h>

#include <algorithm>

#include "cipher/keystream.h"
#include "cipher/xor_bytes.h"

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
  // Transforming zeros leaves the bare mask.
  std::fill(head_, head_ + kKeystreamLength, uint8_t{0});
  TransformBuffer(head_, kKeystreamLength, 0, values);
}

void StreamTransform::Next(uint8_t* data, size_t size) {
  size_t done = 0;
  if (offset_ < kKeystreamLength) {
    const size_t n = std::min(size, static_cast<size_t>(kKeystreamLength - offset_));
    transform_run::XorBytes(data, head_ + offset_, data, n);
    done = n;
  }
  while (done < size) {
    const int64_t offset = offset_ + static_cast<int64_t>(done);
    // Counted from the start of the stream, not from the end of head_: offset 4096 with a block
    // size of 65535 uses block_[4096].
    const int64_t in_block = offset % block_size_;
    const size_t n = std::min(size - done, static_cast<size_t>(block_size_ - in_block));
    transform_run::XorBytes(data + done, block_ + in_block, data + done, n);
    done += n;
  }
  offset_ += static_cast<int64_t>(size);
}
