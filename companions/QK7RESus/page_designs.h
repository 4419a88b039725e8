// The hand-made descriptions of the pages and dialogs (layouts.cpp reads them).
#pragma once

struct PageDesign {
    unsigned id;
    const char* lines;
};

// The description of a page or dialog, or null.
const PageDesign* FindPageDesign(unsigned pageId);
