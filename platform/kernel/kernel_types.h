#pragma once
// The plain types of the kernel stand-in, which the window manager builds on.
#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using LPSTR = char*;
using LPCSTR = const char*;

#ifndef TRUE
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
#endif

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
