// Media types as the settings interfaces for other programs name them: the printer's media
// values (PLAIN 1, RECYCLED 260, THICK 257, ...), which differ from the numbers the settings
// store for the same types. The two are matched by the type's option name (DMMEDIA_<TYPE>), so
// stored settings keep their numbers and the interfaces speak the printer's.
#pragma once

#include <cstdint>

// Whether a key holds a media type.
bool CmdIsMediaKey(uint32_t key);
// The interface's media value of a key's stored value; 0 for a type the interface has no value
// for. Keys other than media keys give the value unchanged.
int32_t CmdMediaCodeOfValue(uint32_t key, int32_t stored);
// The stored value of an interface media value for a key; 0 when no option of the key is that
// type. Keys other than media keys give the value unchanged.
int32_t CmdMediaValueOfCode(uint32_t key, int32_t code);
