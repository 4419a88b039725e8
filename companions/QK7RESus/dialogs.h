// The dialog templates, cursors, icons and pictures of the resource library.
#pragma once

#include "win/resource_table.h"

#include <cstddef>

// Fills at most `room` entries; answers how many.
size_t AddDialogResources(QorvResource* out, size_t room, WORD language);
size_t DialogResourceCount();

// The bitmaps, icons and cursors drawn from their descriptions (pictures.cpp).
size_t AddPictureResources(QorvResource* out, size_t room, WORD language);
size_t PictureResourceCount();
