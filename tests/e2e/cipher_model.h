#pragma once
// An independent model of the file transform, for the expected bytes: the
// key's sum computed with MPFR at a 64-bit significand, correctly rounded,
// and the byte formula applied position by position.
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> ModelTransform(const std::vector<uint8_t>& data, const std::string& cp1252_key);
