/*
 * Provides the zero-filled memory, bounded text copies and string loading that the library shares.
 * One module-wide language choice drives the text side: the code page is derived from it anew on
 * each call, and that code page decides where a text may be cut. A string is found as UTF-16,
 * converted into a temporary block, then trimmed to the caller's buffer.
 */
#include "status/stat_base.h"

#include "common/base/decimal.h"
#include "status/stat_resources.h"

namespace {
LANGID selectedLanguage = 0x0400; // the user's default language
} // namespace

void* StatAlloc(size_t bytes) {
    return GlobalAlloc(GPTR, bytes);
}

void StatFree(void* block) {
    if (block)
        GlobalFree(block);
}

void* StatRealloc(void* block, size_t bytes) {
    void* grown = StatAlloc(bytes);
    if (!grown)
        return nullptr;
    if (block) {
        // GlobalSize can report more than was first asked for, so the copy is bounded by the
        // smaller of the old and new sizes.
        size_t old = GlobalSize(block);
        std::memcpy(grown, block, old < bytes ? old : bytes);
        StatFree(block);
    }
    return grown;
}

void StatCopyField(char* field, size_t size, const char* text, size_t length) {
    if (size == 0)
        return;
    size_t n = length;
    if (n > size - 1) // cut, keeping double-byte characters of the language's code page whole
        n = StatFitPrefix(StatCodePage(), text, n, size - 1);
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

void StatCopyField(char* field, size_t size, const char* text) {
    StatCopyField(field, size, text, text ? std::strlen(text) : 0);
}

LANGID StatLanguage() {
    return selectedLanguage;
}
void StatSetLanguage(LANGID language) {
    selectedLanguage = language;
}

UINT StatCodePage() {
    char text[16] = {};
    if (GetLocaleInfoA(MAKELCID(selectedLanguage, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, text,
                       sizeof text) <= 0)
        return 0;
    return static_cast<UINT>(StrToLong32(text));
}

size_t StatFitPrefix(UINT codePage, const char* text, size_t length, size_t room) {
    size_t at = 0;
    while (at < length) {
        size_t step = 1;
        // A lead byte at the very end counts as one byte, so the scan never runs past length.
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[at])) && at + 1 < length)
            step = 2;
        // With room 7 and four double-byte characters, the scan stops at 6, because the fourth
        // would end at 8.
        if (at + step > room)
            break;
        at += step;
    }
    return at;
}

DWORD StatLoadString(UINT id, char* buffer, size_t size) {
    if (size)
        buffer[0] = '\0';
    UINT codePage = StatCodePage();
    if (codePage == 0)
        return kStatErrLanguage;
    size_t length = 0;
    // The lookup needs a concrete language, so the 0x0400 placeholder is resolved to the user's
    // own first.
    LANGID language = StatLanguage();
    if (language == LANG_USER_DEFAULT)
        language = GetUserDefaultLangID();
    const WCHAR* text = StatFindString(id, language, &length);
    if (!text)
        return kStatErrNoText;
    if (size == 0 || length == 0)
        return 0;
    // Convert whole, then keep the longest prefix of whole characters that fits.
    int need = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
    if (need <= 0)
        return kStatErrLanguage;
    char* converted = static_cast<char*>(StatAlloc(static_cast<size_t>(need)));
    if (!converted)
        return ERROR_NOT_ENOUGH_MEMORY;
    WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), converted, need, nullptr,
                        nullptr);
    size_t keep = StatFitPrefix(codePage, converted, static_cast<size_t>(need), size - 1);
    std::memcpy(buffer, converted, keep);
    // The conversion was given an explicit length and wrote no NUL; room was size - 1, which
    // leaves this byte free.
    buffer[keep] = '\0';
    StatFree(converted);
    return 0;
}
