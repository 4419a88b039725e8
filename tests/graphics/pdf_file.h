// A PDF file of numbered objects written out by hand, with the cross-reference table that
// finds them: object 1 is the catalogue.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The file of the objects given, object i + 1 the text of objects[i].
inline std::string PdfFile(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// An image of 64 x 48 pixels of two ramps (red across, green down, blue half), as hexadecimal
// pixels of red, green and blue: an inline image's data or an /ASCIIHexDecode stream's.
inline std::string RampImageHex() {
    std::string hex;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            char b[8];
            std::snprintf(b, sizeof b, "%02X%02X%02X", x * 4, y * 5, 0x80);
            hex += b;
        }
    return hex;
}
