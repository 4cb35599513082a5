#pragma once
// Inside the cipher: the XOR at the heart of both stages, `to` = `from` XOR
// `mask`, as wide as the processor allows. A byte at a time it would cost as
// much as the rest of a run.
#include <cstddef>

namespace transform_run {

// `to` may be `from`; neither may overlap `mask` otherwise.
void XorBytes(const unsigned char* from, const unsigned char* mask, unsigned char* to, size_t count);

}  // namespace transform_run
