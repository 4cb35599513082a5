#pragma once
// The transform of a file's bytes as they pass by, from offset 0 on, for a
// copy or a stream that reads the file and leaves it as it is: byte for byte
// what TransformFile writes at each offset. The masks of one stage-2 block and
// of the keystream's bytes are made once, so that a block of data costs one
// XOR of two buffers.
#include <cstddef>
#include <cstdint>

#include "cipher/keystream_values.h"

class StreamTransform {
 public:
  // With the values of a key (keystream_values.h).
  explicit StreamTransform(const TransformValues& values);
  // With the key in KeyBuffer, 1 to 19 characters; KeyBuffer and the
  // generator keep their state.
  StreamTransform();
  // Wipes everything that the key gave.
  ~StreamTransform();
  StreamTransform(const StreamTransform&) = delete;
  StreamTransform& operator=(const StreamTransform&) = delete;

  // Transforms the next `size` bytes of the stream in place.
  void Next(uint8_t* data, size_t size);
  // The offset of the next byte: how many have passed.
  int64_t offset() const { return offset_; }

 private:
  void MakeMasks(const TransformValues& values);

  // head_[p] for the offsets p < 4096, where the keystream counts as well;
  // block_[p mod BlockSize] from there on.
  uint8_t head_[kKeystreamLength];
  uint8_t block_[65535];
  int64_t block_size_ = 0;
  int64_t offset_ = 0;
};
