// The transform of bytes as they stream past, cut into pieces of any size,
// against the independent model and the file transform in place.
#include "cipher/stream_transform.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "tests/support/cipher_support.h"
#include "tests/support/seed_oracle.h"

namespace {

std::vector<uint8_t> Streamed(const std::vector<uint8_t>& in, std::mt19937& random) {
  StreamTransform transform;
  std::vector<uint8_t> out = in;
  // Pieces from one byte to past a block, so that every edge falls inside one.
  std::uniform_int_distribution<size_t> piece(1, 70000);
  for (size_t at = 0; at < out.size();) {
    const size_t n = std::min(piece(random), out.size() - at);
    transform.Next(out.data() + at, n);
    at += n;
    EXPECT_EQ(transform.offset(), static_cast<int64_t>(at));
  }
  return out;
}

// Every key length; the bytes cover the keystream, its edge and for every
// length more than one stage-2 block (65535 for a one-character key).
TEST(StreamTransform, InPiecesOfAnySizeGivesTheBytesOfTheModelAndOfTheFileTransform) {
  std::mt19937 random(11);
  const std::vector<uint8_t> in = cipher_test::PatternBytes(2 * 65535 + 4100, 5);
  cipher_test::ScratchDir scratch;
  for (int length = 1; length <= 19; ++length) {
    SCOPED_TRACE(length);
    std::string key;
    std::uniform_int_distribution<int> byte(0x01, 0xFF);
    for (int i = 0; i < length; ++i) key += static_cast<char>(byte(random));
    cipher_test::SetKey(key);
    const std::vector<uint8_t> streamed = Streamed(in, random);
    EXPECT_TRUE(streamed == oracle::TransformedBytes(in, key));
    EXPECT_EQ(KeyTextLength(), length) << "the key in KeyBuffer is kept";

    const std::string file = scratch.Name("datei");
    cipher_test::WriteBytes(file, in);
    ASSERT_TRUE(TransformFile(file.c_str()).ok());
    EXPECT_TRUE(streamed == cipher_test::ReadBytes(file));
  }
}

}  // namespace
