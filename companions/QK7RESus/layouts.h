// Layouts of the pages and dialogs: where each control sits, in dialog units, and its text.
#pragma once

#include <map>
#include <string>
#include <vector>

struct LayoutMember {
    unsigned id;
    unsigned kind;
    std::string symbol;
};

struct Placed {
    int x = 0, y = 0, w = 0, h = 0;
    std::u16string text;
    int lines = 1;
    bool hidden = false;
    bool centred = false; // a text centred in its rectangle
};

// A control of the template that no member names: group frames and labels that only
// decorate (id 0xFFFF), and the closing buttons of a dialog whose page names none, with the
// page-table kind whose class they take.
struct Extra {
    unsigned kind;
    Placed placed;
    unsigned id = 0xFFFF;
};

struct PageLayout {
    std::u16string title;
    int width = 0, height = 0;
    bool sheetPage = false;
    std::map<unsigned, Placed> placed;
    std::vector<Extra> extras;
};

PageLayout LayOutPage(unsigned pageId, const std::vector<LayoutMember>& members);
