#pragma once
// A model of short text: the cost of a byte given the two before it, over
// classes of bytes (letters of either case as one, the umlauts of code pages
// 1252, 850 and 437 as one letter each, digits, spaces, line ends, kinds of
// punctuation), learnt from German and English texts in the era's code
// pages and line ends (make_text_model.py). Where a letter or a note has
// only a few hundred bytes, a byte pair says too little to tell a "d" from
// an "e"; three bytes of a word say more.
#include <cstdint>

namespace analysis {

// The cost of byte x after the bytes a and b (a first), in sixteenths of a
// bit; at the start of a text, a and b are line ends.
int TextCost(uint8_t a, uint8_t b, uint8_t x);

// Files shorter than this are read with the model of text where they are text.
inline constexpr int64_t kShortTextBelow = 2048;

}  // namespace analysis
