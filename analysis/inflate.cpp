#include "analysis/inflate.h"

#include <zlib.h>

#include <vector>

namespace analysis {

Inflation Inflate(std::span<const uint8_t> in, int window_bits,
                  const std::function<void(std::span<const uint8_t>)>& take) {
  z_stream z{};
  const int started = inflateInit2(&z, window_bits);
  if (started != Z_OK) return {started, 0};
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::vector<uint8_t> out(64 << 10);
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    result = inflate(&z, Z_NO_FLUSH);
    if (take) take(std::span<const uint8_t>(out.data(), out.size() - z.avail_out));
  }
  const Inflation done{result, static_cast<size_t>(z.total_in)};
  inflateEnd(&z);
  return done;
}

}  // namespace analysis
