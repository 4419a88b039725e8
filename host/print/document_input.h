// Documents into display lists: PDF and the image formats MuPDF reads through its device
// interface, PostScript through Ghostscript to PDF first, plain text (a file named .txt). Host
// only: no deliverable links MuPDF. The reader is the module qorvhostpdf.so beside the program,
// loaded at the first document, so MuPDF and its built-in fonts stay out of every other run.
#pragma once

#include "host/print/display_list.h"

#include <functional>
#include <string>

struct DocPlacement {
    double dpi = 600; // device pixels per inch
    POINTL offset{};  // of the printable area from the paper's corner, in device pixels
    SIZEL size{};     // of the printable area
};

using DocPageLoop = bool (*)(const std::string& path, const DocPlacement& placement,
                             const std::function<bool(const DlPage&)>& page, std::string* error);

// The pages of a plain text file (UTF-8), in the installed monospaced font.
bool TextFilePages(const std::string& path, const DocPlacement& placement,
                   const std::function<bool(const DlPage&)>& page, std::string* error);

// Calls `page` with each page of the document in turn, as a display list in device pixels;
// false with the reason when the document cannot be read or `page` answers false.
bool DocForEachPage(const std::string& path, const DocPlacement& placement,
                    const std::function<bool(const DlPage&)>& page, std::string* error);
