// Documents into display lists: PDF and the image formats MuPDF reads through its device
// interface, PostScript through Ghostscript to PDF first, plain text (a file named .txt). Host
// only: no deliverable links MuPDF. The reader is the module qorvhostpdf.so beside the program,
// loaded at the first document, so MuPDF and its built-in fonts stay out of every other run.
#pragma once

#include "host/print/display_list.h"

#include <algorithm>
#include <functional>
#include <string>

struct DocPlacement {
    double dpi = 600; // device pixels per inch
    POINTL offset{};  // of the printable area from the paper's corner, in device pixels
    SIZEL size{};     // of the printable area
    // The paper, in device pixels: a page larger than it is turned where that makes it fit.
    // None places every page as it is, from the paper's corner.
    SIZEL paper{};
    bool fit = false; // a page larger than the printable area is shrunk into it, centred
    // An image that can be read row by row from its stream is read when it is drawn, a strip of
    // its rows at a time (on a banding device, the rows each band shows), so that no image is
    // held whole; else it is read at once, with its page.
    bool imagesWhenDrawn = false;
};

// How a page of `width` x `height` device pixels goes on the paper, as a program's print
// dialog places it: turned by a quarter where only turned it fits the paper (within a
// millimetre: a size rounded to points fits), and with `fit` shrunk (never enlarged) to the
// printable area in the orientation that keeps it largest.
struct DocPageFit {
    bool turned = false;
    bool centred = false; // in the printable area; else from the paper's corner
    double scale = 1;
};

inline bool DocFits(double width, double height, SIZEL into, double dpi) {
    const double slack = dpi / 25.4;
    return width <= into.cx + slack && height <= into.cy + slack;
}

inline DocPageFit DocPlacePage(const DocPlacement& placement, double width, double height) {
    DocPageFit fit;
    if (placement.paper.cx <= 0 || placement.paper.cy <= 0 || width <= 0 || height <= 0)
        return fit;
    if (placement.fit && !DocFits(width, height, placement.size, placement.dpi)) {
        const double upright = std::min(placement.size.cx / width, placement.size.cy / height);
        const double turned = std::min(placement.size.cx / height, placement.size.cy / width);
        fit.turned = turned > upright;
        fit.centred = true;
        fit.scale = std::min(1.0, std::max(upright, turned));
    } else if (!DocFits(width, height, placement.paper, placement.dpi)) {
        fit.turned = DocFits(height, width, placement.paper, placement.dpi);
    }
    return fit;
}

// The password a document protected by one is opened with. After the document is read,
// `refused` tells that it could not be opened for want of its password: none was given, or the
// one given is not the document's.
struct DocPassword {
    bool given = false;
    std::string text; // UTF-8
    bool refused = false;
};

using DocPageLoop = bool (*)(const std::string& path, const DocPlacement& placement,
                             const std::function<bool(const DlPage&)>& page, std::string* error,
                             DocPassword* password);

// The pages of a plain text file (UTF-8), in the installed monospaced font.
bool TextFilePages(const std::string& path, const DocPlacement& placement,
                   const std::function<bool(const DlPage&)>& page, std::string* error);

// Calls `page` with each page of the document in turn, as a display list in device pixels;
// false with the reason when the document cannot be read or `page` answers false. A document
// protected by a password is opened with `password` (none: refused).
bool DocForEachPage(const std::string& path, const DocPlacement& placement,
                    const std::function<bool(const DlPage&)>& page, std::string* error,
                    DocPassword* password = nullptr);
