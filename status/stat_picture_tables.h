// The picture tables: for each status code pattern, the bitmaps drawn, where and on which
// layer; one table for the body and one for each installed option that shows in the picture.
#pragma once

#include "win/wintypes.h"

#include <cstddef>

struct PictureDef {
    const char* name; // null ends a row's pictures
    LONG x;
    LONG y;
    BYTE layer;
};
struct PictureRow {
    const char* pattern; // "STATUS_DEFAULT_BMP" marks the row used when no other row matches
    PictureDef pictures[12];
};
struct PictureTable {
    WORD option; // 0: the body
    const PictureRow* rows;
    size_t count;
};

extern const PictureTable kStatPictureTables[];
extern const size_t kStatPictureTableCount;
