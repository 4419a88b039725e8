// The PJL status queries the monitor sends to the printer.
#include "status/stat_base.h"
#include "status/stat_item.h"
#include "status/stat_record.h"

#include <string_view>

namespace {

// Opens every query that carries text and takes 15 of the buffer's bytes. The matching closing
// takes 9.
constexpr std::string_view kOpening = "\x1b%-12345X@PJL\r\n";
constexpr std::string_view kClosing = "\x1b%-12345X";
constexpr std::string_view kInfoConfig = "@PJL INFO CONFIG\r\n";
constexpr std::string_view kInfoOutBins = "@PJL INFO OUTBINSTATUS\r\n";
// Limit for the whole text, closing and NUL included. All six trays asked once plus both INFO
// lines make 654 bytes before the closing, so it takes repeated tray keys in the record's list to
// reach it.
constexpr size_t kQueryBufferSize = 1024;

// One tray's inquiries, sent as a block. The keys are those under which the reply table in
// stat_reply.cpp files the answers, so the two tables must change together: INTRAY1 is tray 3 in
// both.
struct TrayQueryRow {
    WORD trayKey;
    bool withoutList; // queried when the record has no tray list
    const char* lines;
};
constexpr TrayQueryRow kTrayQueries[] = {
    {3, true,
     "@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n@PJL INQUIRE INTRAY1MEDIA\r\n"
     "@PJL INQUIRE INTRAY1\r\n"},
    {4, true,
     "@PJL INQUIRE INTRAY2SIZE\r\n@PJL INQUIRE INTRAY2QUANT\r\n@PJL INQUIRE INTRAY2MEDIA\r\n"
     "@PJL INQUIRE INTRAY2\r\n"},
    {5, false,
     "@PJL INQUIRE INTRAY3SIZE\r\n@PJL INQUIRE INTRAY3QUANT\r\n@PJL INQUIRE INTRAY3MEDIA\r\n"
     "@PJL INQUIRE INTRAY3\r\n"},
    {6, false,
     "@PJL INQUIRE INTRAY4SIZE\r\n@PJL INQUIRE INTRAY4QUANT\r\n@PJL INQUIRE INTRAY4MEDIA\r\n"
     "@PJL INQUIRE INTRAY4\r\n"},
    {11, false,
     "@PJL INQUIRE INTRAYLCTSIZE\r\n@PJL INQUIRE INTRAYLCTQUANT\r\n"
     "@PJL INQUIRE INTRAYLCTMEDIA\r\n@PJL INQUIRE INTRAYLCT\r\n"},
    {1, false,
     "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n"},
};

// The query text, kept within its fixed buffer (room is left for the closing and the NUL).
class QueryText {
  public:
    // Takes a piece whole or not at all. It holds back 10 bytes for the closing and the NUL, so
    // the text before the closing stays within 1014 bytes. A shorter piece may still fit after a
    // refused one, which is why the refusal is remembered.
    bool append(std::string_view piece) {
        if (length_ + piece.size() + kClosing.size() + 1 > kQueryBufferSize)
            return overflow_ = false;
        std::memcpy(text_ + length_, piece.data(), piece.size());
        length_ += piece.size();
        return true;
    }
    bool overflowed() const { return !overflow_; }
    // Call once, after the last append: it makes no check and uses the room append held back. The
    // NUL is counted in size(), as sizeof counts it for the fixed text of
    // PatCreateEmulUniqQueryInfo.
    void close() {
        std::memcpy(text_ + length_, kClosing.data(), kClosing.size());
        length_ += kClosing.size();
        text_[length_++] = '\0';
    }
    const char* data() const { return text_; }
    DWORD size() const { return static_cast<DWORD>(length_); }

  private:
    char text_[kQueryBufferSize] = {};
    size_t length_ = 0;
    // Reads against its name: true while every piece has fitted, false for good after a refusal.
    // overflowed() turns it round.
    bool overflow_ = true;
};

// Adds item 1000 holding the text to root; on failure frees root.
StatItem* FinishWithText(StatItem* root, const void* text, DWORD size) {
    StatItem* item = StatItemCreate(kTagPjlText, text, size);
    if (!item) {
        StatItemFreeTree(root);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    StatItemAddChild(root, item);
    // Clears an older error code, so a caller that checks the last error after success sees none.
    SetLastError(0);
    return root;
}

} // namespace

QORV_EXPORT StatItem* WINAPI PatCreateQueryInfo(const PrnInfoEx* record, BYTE version,
                                                DWORD flags) {
    if (!record || version != 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    StatItem* root = StatItemCreate(kTagQuery, nullptr, 0);
    if (!root) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The root exists from here on, so each failure below has to free it before returning.
    if (record->dwVersion < kPrnInfoMinVersion) {
        StatItemFreeTree(root);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QueryText text;
    text.append(kOpening);
    if (flags & (0x2 | 0x400 | 0x80000)) {
        StatItem* deviceId = StatItemCreate(kTagDeviceId, nullptr, 0);
        if (!deviceId) {
            StatItemFreeTree(root);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        StatItemAddChild(root, deviceId);
    }
    // Set once INFO CONFIG or a tray block is in the text. Without it and without flag 0x10 the
    // text would hold nothing but its opening.
    bool asked = false;
    if (flags & (0x4 | 0x100 | 0x20000))
        asked = text.append(kInfoConfig);
    if (flags & 0x8) {
        // Listed trays are asked in list order, and a key without a row adds nothing. A record
        // with no list yet gets the withoutList rows, trays 3 and 4.
        if (record->pTrayInfo) {
            for (const StatListItem* tray = record->pTrayInfo; tray; tray = tray->next)
                for (const TrayQueryRow& row : kTrayQueries)
                    if (row.trayKey == tray->key)
                        asked = text.append(row.lines) || asked;
        } else {
            for (const TrayQueryRow& row : kTrayQueries)
                if (row.withoutList)
                    asked = text.append(row.lines) || asked;
        }
    }
    if (flags & 0x10) {
        text.append(kInfoOutBins);
    } else if (!asked && !text.overflowed()) {
        // Nothing to ask in PJL: the root goes back without a text item, holding at most the
        // device-ID child. Flags of 0x2 alone end here.
        SetLastError(0);
        return root;
    }
    if (text.overflowed()) {
        // A query cut short would ask for less than the monitor expects: refuse it whole.
        StatItemFreeTree(root);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    text.close();
    return FinishWithText(root, text.data(), text.size());
}

// The first argument is tested for null but not read. 15 is the one emulation accepted, and
// OnEmulUniq files the answer under the same key.
QORV_EXPORT StatItem* WINAPI PatCreateEmulUniqQueryInfo(const void* anything, BYTE version,
                                                        WORD emulation, DWORD) {
    if (!anything || version != 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    StatItem* root = StatItemCreate(kTagQuery, nullptr, 0);
    if (!root) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (emulation != 15) {
        StatItemFreeTree(root);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static constexpr char kText[] = "\x1b%-12345X@PJL\r\n@PJL INFO QORV\r\n\x1b%-12345X";
    return FinishWithText(root, kText, sizeof kText);
}
