// The pictures of the resource library (pictures.cpp draws them) and the bitmap ids of those
// the templates' picture controls show.
#pragma once

#include <string>

enum class Picture {
    Portrait,
    Landscape,
    PagesPerSheet,
    TwoSided,
    Staple,
    Punch,
    Tray,
    Output,
    Printer,
    Colour,
    Arrow,
    Padlock,
    Preview,
    Extensions,
    Page,
    Photo,
    Eco,
    Drawing,
    DragCursor,
    PressedCursor,
    Chart,
    Slide,
    Balance,
    Speed,
    Sample, // the colour balance sample: a landscape of a few flat colours
    Blank,
    Copier,
    Collate,
    RotateCopies,
    ShiftCopies,
    Separator,
    Checked,
    Unchecked,
    CheckedGrey,
    UncheckedGrey,
    LandscapeTurned,
    PagesPerSheetTurned,
    BoundAtTop,
    RollUpright,
    RollTurned,
    FeedShortEdge,
    FeedLongEdge,
    PortraitRotated,  // a portrait page rotated by 180 degrees
    LandscapeRotated, // a landscape page rotated by 180 degrees
    Sliders,          // settings of one's own: three sliders set differently
    FineText,         // fine text: a page of small letters and thin lines
    Face,             // nothing: the dialog face, under pictures the pages draw themselves
};

// The bitmap id of a picture drawn at a size in pixels, given out while the templates are made
// (one id a picture and size); the bitmaps are drawn when the resources are added.
unsigned PictureId(Picture picture, int width, int height);

// The picture a picture control shows, by the words of its control symbol.
Picture PictureForSymbol(const std::string& symbol);
