#pragma once
// cipher_bench --finish (finish_bench.cpp): finishing a recorded run next to a
// clean run's second stage, the read-back next to the floor, and the records
// of many small runs. argv[0] is "--finish"; `parse_size` reads a size as the
// bench's other options do.
#include <cstdint>
#include <string_view>

int RunFinishBench(int argc, char** argv, uint64_t (*parse_size)(std::string_view text));
