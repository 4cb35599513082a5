#pragma once
// Characters beyond the keyboard's layout, each bound to a key of its own
// that the layout leaves free. xdotool binds such a character to a spare key
// only for the moment it types it and then unbinds it again: a program that
// reads the key after that moment, as a busy machine makes it, finds no
// character there. Kept apart from the tests, whose framework clashes with
// the X headers' macros.
#include <optional>
#include <string>
#include <vector>

// The key codes that type `utf8` one character after the other. Each
// character keeps its key for as long as the server runs; nullopt when the
// display cannot be opened or has too few free keys left.
std::optional<std::vector<int>> KeysTyping(const std::string& display_name, const std::string& utf8);
