// RIFF WAV of PCM samples: the header's fields consistent with each other
// and with the file, and samples that run as sound runs. A keystream byte
// wrong in the header breaks the fields' arithmetic; one wrong in a sample
// makes that sample jump away from its neighbours and back, which sampled
// sound seldom does. The second is a judgement, not a proof: a reading it
// passes is ranked first, never taken as exact on its word.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/format_bytes.h"

namespace analysis {
namespace {

constexpr size_t kHeader = 44;
constexpr uint32_t kMaxChannels = 8;

struct Layout {
  uint32_t channels;
  uint32_t bytes_per_sample;
  size_t data_end;  // within the file
};

bool Printable(std::span<const uint8_t> b, size_t at) {
  return std::all_of(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + 4),
                     [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// The fmt and data chunks of a canonical header; after the data, the file
// ends or another chunk follows with a readable name and a length within it.
bool HeaderHolds(std::span<const uint8_t> b, int64_t size, uint32_t bits, Layout& layout) {
  if (b.size() < kHeader) return false;
  const uint32_t channels = Little16(b, 22), rate = Little32(b, 24), block = Little16(b, 32);
  if (channels == 0 || channels > kMaxChannels || rate < 1000 || rate > 192000) return false;
  if (block != channels * bits / 8 || Little32(b, 28) != rate * block) return false;
  const uint64_t length = Little32(b, 40), end = kHeader + length, next = end + (length & 1);
  if (length % block != 0 || end > static_cast<uint64_t>(size)) return false;
  if (next < static_cast<uint64_t>(size)) {
    if (next + 8 > static_cast<uint64_t>(size)) return false;
    if (next + 8 <= b.size() && (!Printable(b, next) || next + 8 + Little32(b, next + 4) > static_cast<uint64_t>(size)))
      return false;
  }
  layout = {channels, bits / 8, static_cast<size_t>(end)};
  return true;
}

int Sample(std::span<const uint8_t> b, size_t at, uint32_t bytes) {
  return bytes == 1 ? b[at] - 0x80 : static_cast<int16_t>(Little16(b, at));
}

// The samples of channel `c` whose bytes lie in the head.
std::vector<int> Channel(std::span<const uint8_t> b, const Layout& layout, int64_t head, uint32_t c) {
  const size_t end = std::min({layout.data_end, b.size(), static_cast<size_t>(head)});
  const size_t block = layout.channels * layout.bytes_per_sample;
  std::vector<int> s;
  for (size_t at = kHeader + c * layout.bytes_per_sample; at + layout.bytes_per_sample <= end; at += block)
    s.push_back(Sample(b, at, layout.bytes_per_sample));
  return s;
}

// No sample of a channel that leaps from both neighbours in opposite
// directions by far more than the channel's typical step.
bool SamplesRun(std::span<const uint8_t> b, const Layout& layout, int64_t head) {
  const int floor = layout.bytes_per_sample == 1 ? 8 : 2048;  // a 32nd of the range
  for (uint32_t c = 0; c < layout.channels; ++c) {
    const std::vector<int> s = Channel(b, layout, head, c);
    if (s.size() < 3) continue;
    std::vector<int> steps(s.size() - 1);
    for (size_t i = 1; i < s.size(); ++i) steps[i - 1] = std::abs(s[i] - s[i - 1]);
    std::vector<int> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2), sorted.end());
    const int limit = 8 * sorted[sorted.size() / 2] + floor;
    for (size_t i = 1; i + 1 < s.size(); ++i)
      if (steps[i - 1] > limit && steps[i] > limit && (s[i] - s[i - 1] > 0) != (s[i + 1] - s[i] > 0)) return false;
  }
  return true;
}

bool VerifyWav(std::span<const uint8_t> b, int64_t size, int64_t head, uint32_t bits) {
  Layout layout;
  return HeaderHolds(b, size, bits, layout) && SamplesRun(b, layout, head);
}

// The sum of the samples' second differences: a wrong byte in a sample adds
// a spike to a curve that sound keeps smooth.
int64_t Roughness(std::span<const uint8_t> b, int64_t size, int64_t head, uint32_t bits) {
  Layout layout;
  if (!HeaderHolds(b, size, bits, layout)) return INT64_MAX;
  int64_t sum = 0;
  for (uint32_t c = 0; c < layout.channels; ++c) {
    const std::vector<int> s = Channel(b, layout, head, c);
    for (size_t i = 1; i + 1 < s.size(); ++i) sum += std::abs(s[i + 1] - 2 * s[i] + s[i - 1]);
  }
  return sum;
}

}  // namespace

bool VerifyWav16(std::span<const uint8_t> b, int64_t size, int64_t head) { return VerifyWav(b, size, head, 16); }
bool VerifyWav8(std::span<const uint8_t> b, int64_t size, int64_t head) { return VerifyWav(b, size, head, 8); }
int64_t RoughnessOfWav16(std::span<const uint8_t> b, int64_t size, int64_t head) {
  return Roughness(b, size, head, 16);
}
int64_t RoughnessOfWav8(std::span<const uint8_t> b, int64_t size, int64_t head) { return Roughness(b, size, head, 8); }

}  // namespace analysis
