#pragma once
// Letter case in code page 1252, for mnemonics and sorted lists.
#include <string_view>

namespace wm {

unsigned char FoldCase(unsigned char ch);
// Negative, zero or positive as `a` sorts before, with or after `b`, ignoring case.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace wm
