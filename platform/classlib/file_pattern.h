#pragma once
// File name patterns of the file-selection dialog: '*' stands for any run of
// characters, '?' for any one; letters match either case, as they did on the
// old platform. "*.*" matches every name, with or without a dot. A name that
// begins with '.' is hidden and matches only a pattern that begins with '.'.
#include <string_view>

bool HasWildcard(std::string_view text);
bool MatchesPattern(std::string_view name, std::string_view pattern);
