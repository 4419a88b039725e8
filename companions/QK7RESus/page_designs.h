// The hand-made descriptions of the pages and dialogs, and the texts of controls that the
// descriptions do not name (layouts.cpp reads them).
#pragma once

struct PageDesign {
    unsigned id;
    const char* lines;
};

struct PageText {
    unsigned id;
    const char* text;
};

// The description of a page or dialog, or null.
const PageDesign* FindPageDesign(unsigned pageId);
// Texts by control id, ended by an entry of id 0.
const PageText* PageTexts();
