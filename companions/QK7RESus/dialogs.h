// The dialog templates, cursors, icons and pictures of the resource library.
#pragma once

#include "win/resource_table.h"

#include <cstddef>
#include <string>
#include <vector>

// Fills at most `room` entries; answers how many.
size_t AddDialogResources(QorvResource* out, size_t room, WORD language);

// The texts of the templates' push buttons and radio buttons by control id (filled by
// AddDialogResources): the pages set a button's text from the string of its id.
struct ControlText {
    unsigned id;
    std::u16string text;
};
const std::vector<ControlText>& ControlTexts();

// The bitmaps, icons and cursors drawn from their descriptions (pictures.cpp).
size_t AddPictureResources(QorvResource* out, size_t room, WORD language);
size_t PictureResourceCount();
