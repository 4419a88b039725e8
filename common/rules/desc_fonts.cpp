/*
 * Turns the ANSI font names of a context's compiled image into flat arrays of wide-character
 * records, each array one GlobalAlloc block that passes to the caller. Device fonts and cartridges
 * share one copier; substitutions first search the item list for the table, then its options for
 * one that has pairs. The context and the image are only read, and the records hold copies of the
 * names, so they do not depend on the image afterwards.
 */
#include "common/rules/desc_fonts.h"

#include "common/base/str_convert.h"
#include "common/catalogue/settings_context.h"
#include "common/description/desc_image.h"
#include "win/windows.h"

namespace {

constexpr int kNameChars = 32;

DeviceFontRecord* CopyFonts(const DescFontRef* fonts, int n, int* count) {
    if (n <= 0 || fonts == nullptr) {
        *count = 0;
        return nullptr;
    }
    auto* records = static_cast<DeviceFontRecord*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(n) * sizeof(DeviceFontRecord)));
    if (records == nullptr) {
        *count = 0;
        return nullptr;
    }
    // GPTR zeroed the block, so a null entry leaves its record blank, yet the record keeps its
    // place and is counted: with the second of three entries null, the count is 3 and record 1 is
    // all zeros.
    for (int i = 0; i < n; ++i) {
        const FontEntry* entry = fonts[i].entry;
        if (entry == nullptr) {
            continue;
        }
        records[i].fontId = static_cast<uint32_t>(entry->id);
        if (entry->name != nullptr) {
            StrAnsiToWide(records[i].name, entry->name, kNameChars);
        }
    }
    *count = n;
    return records;
}

} // namespace

DeviceFontRecord* DescCopyDeviceFonts(SettingsContext* context, int* count) {
    const DescriptionImage* image = context ? context->descImage : nullptr;
    if (image == nullptr || count == nullptr) {
        return nullptr;
    }
    return CopyFonts(image->deviceFonts, image->deviceFontCount, count);
}

DeviceFontRecord* DescCopyFontCartridges(SettingsContext* context, int* count) {
    const DescriptionImage* image = context ? context->descImage : nullptr;
    if (image == nullptr || count == nullptr) {
        return nullptr;
    }
    return CopyFonts(image->fontCartridges, image->fontCartridgeCount, count);
}

FontSubstitutionRecord* DescCopyFontSubstitutions(SettingsContext* context, int* count) {
    const DescriptionImage* image = context ? context->descImage : nullptr;
    if (image == nullptr || count == nullptr) {
        return nullptr;
    }
    const DescItemNode* table = image->items;
    // The mask drops the top four bits of the type word, so a table with any of them set still
    // matches.
    while (table != nullptr && (table->uiType & 0x0FFF) != DESC_UI_FONTTBL) {
        table = table->next;
    }
    if (table == nullptr) {
        return nullptr;
    }
    const auto* option = static_cast<const DescFontOption*>(table->valueData);
    // Only a count of exactly 0 moves on to the next option; a negative count stops the search and
    // gives null below.
    while (option != nullptr && option->pairCount == 0) {
        option = reinterpret_cast<const DescFontOption*>(option->base.next);
    }
    if (option == nullptr || option->pairCount < 0) {
        return nullptr;
    }
    const int n = option->pairCount;
    auto* records = static_cast<FontSubstitutionRecord*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(n) * sizeof(FontSubstitutionRecord)));
    if (records == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        const char* trueType = option->trueTypeNames ? option->trueTypeNames[i].text : nullptr;
        const char* device = option->deviceNames ? option->deviceNames[i].text : nullptr;
        if (trueType != nullptr) {
            StrAnsiToWide(records[i].trueTypeName, trueType, kNameChars);
        }
        if (device != nullptr) {
            StrAnsiToWide(records[i].deviceFontName, device, kNameChars);
        }
    }
    *count = n;
    return records;
}
