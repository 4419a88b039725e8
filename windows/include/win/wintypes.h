// The Windows build's basic types: the platform's own, with the two spellings the libraries add
// (W() for wide literals, QORV_EXPORT for an entry point, exported through the module's .def).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#define QORV_EXPORT extern "C"

// Wide literals: W("text") is a literal of WCHAR (wchar_t, UTF-16 on Windows).
#define W(s) L##s

// A string of WCHAR.
using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;
