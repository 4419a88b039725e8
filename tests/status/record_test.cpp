// The monitor's binary status block into the record, and the record into the flat record.
#include "tests/status/status_library.h"

#include <deque>

namespace status_test {
namespace {

// All bits set. The tray cases put it in several fields to pin down what each turns into: a level
// of 100, a media code of 0, a state passed on as it is.
constexpr DWORD kNone = 0xFFFFFFFF;

// Builds the monitor's binary blocks: byte blocks that point at each other.
class PmBuilder {
  public:
    // Blocks start zeroed, so a field that a test does not set reads as 0 or as a null pointer.
    // The memory belongs to the builder, which must outlive the library call.
    BYTE* block(size_t size) {
        blocks_.emplace_back(size, 0);
        return blocks_.back().data();
    }
    const char* text(const std::string& s) {
        texts_.push_back(s);
        return texts_.back().c_str();
    }
    // Neither writer checks bounds: offset plus 4 or 8 must stay inside the block. ptr copies 8
    // bytes of the pointer variable, so the tests need a 64-bit build.
    static void u32(BYTE* at, size_t offset, DWORD v) { std::memcpy(at + offset, &v, 4); }
    static void ptr(BYTE* at, size_t offset, const void* p) { std::memcpy(at + offset, &p, 8); }
    // A list {count; 4 bytes; pointer to the item pointers}.
    BYTE* list(const std::vector<BYTE*>& items) {
        BYTE* l = block(16);
        // One slot more than needed, so an empty list still has an array behind it and a filled
        // one ends in a null pointer.
        BYTE* array = block(8 * items.size() + 8);
        for (size_t i = 0; i < items.size(); ++i)
            ptr(array, 8 * i, items[i]);
        u32(l, 0, static_cast<DWORD>(items.size()));
        ptr(l, 8, array);
        return l;
    }

  private:
    // Deques, because adding at the end leaves existing elements where they are. A short string
    // may keep its characters inside the object; a growing vector would move it and leave pointers
    // from text() dangling.
    std::deque<std::vector<BYTE>> blocks_;
    std::deque<std::string> texts_;
};

class RecordTest : public StatusTest {
  protected:
    std::vector<BYTE> flatten(const PrnInfoEx* record, DWORD flags) {
        // The fill makes any byte that the library leaves unwritten show up as 0xAA.
        std::vector<BYTE> flat(2400, 0xAA);
        EXPECT_TRUE(lib().PatPrnInfoExToPrnInfo(record, flat.data(), flags));
        return flat;
    }
};

// One tray of the block and the list item it should become: the fields up to state are input,
// those from id on are expected.
struct TrayCase {
    const char* name;
    bool formB;
    DWORD width, length, levelFlags, mediaBits, extendedBits, state;
    WORD id;
    SHORT size, level, media;
    DWORD stateOut;
};

TEST_F(RecordTest, TraysFromBothFormsOfTheStatusBlock) {
    // Level flags 0x100, 0x200, 0x400 and 0x800 give 10, 25, 50 and 75; 0x2 and 0x10 give 0. Width
    // and length are not interchangeable: 297 by 210 is size 9, 210 by 297 is size 8. Media bits
    // 0x800000 with extended bits 4 give media 27. State 0x101 becomes 1 in form B. Tray 9 gets id
    // 0 and is still listed.
    const TrayCase cases[] = {
        {"Tray 3 (LCT)", true, 297, 210, kNone, 1, 0, 0, 11, 9, 100, 1, 0},
        {"Tray 3 (LCT)", true, 297, kNone, 0x10, 2, 0, 0, 11, 41, 0, 2, 0},
        {"Tray 1", true, 210, 297, 0x200, 0x800000, 4, 0, 3, 8, 25, 27, 0},
        {"Bypass Tray", true, 100, 100, 0x800, 0, 0, 0x101, 1, 2, 75, 0, 1},
        {"Tray 9", true, kNone, 297, 0x100, kNone, 0, kNone, 0, 260, 10, 0, kNone},
        {"Tray 2", false, 420, 297, 0x400, 0x2000, 0, 0x100, 4, 2, 50, 18, 0x100},
        {"Tray 4", false, 1030, 727, 0x2, 1024, 0, 0, 6, 92, 0, 8, 0},
    };
    for (const TrayCase& c : cases) {
        PmBuilder pm;
        BYTE* tray = pm.block(120);
        PmBuilder::ptr(tray, 0, pm.text(c.name));
        PmBuilder::u32(tray, 8, c.levelFlags);
        PmBuilder::u32(tray, 32, c.width);
        PmBuilder::u32(tray, 36, c.length);
        // Name, level flags, width and length sit at the same offsets in both forms. Media bits
        // and state move: 88 and 108 in form B, 60 and 68 in the other. The extended bits, reached
        // through a pointer, are given in form B.
        PmBuilder::u32(tray, c.formB ? 88 : 60, c.mediaBits);
        PmBuilder::u32(tray, c.formB ? 108 : 68, c.state);
        BYTE* extended = pm.block(4);
        PmBuilder::u32(extended, 0, c.extendedBits);
        PmBuilder::ptr(tray, 96, c.formB ? extended : nullptr);
        BYTE* info = pm.block(96);
        // The form is chosen by where the list hangs and by the flag passed with it: offset 8 and
        // 0x2 for form B, offset 80 and 0x400 for the other.
        PmBuilder::ptr(info, c.formB ? 8 : 80, pm.list({tray}));
        OwnedRecord record;
        record->trayWord = 9;
        ASSERT_TRUE(
            lib().PatPMInfoToPrnInfoEx(0x8000, info, 'h', c.formB ? 0x2 : 0x400, record.get()));
        ASSERT_EQ(Keys(record->pTrayInfo), std::vector<WORD>{c.id}) << c.name;
        const StatListItem* t = record->pTrayInfo;
        EXPECT_EQ(I16(t, 14), c.size) << c.name << " " << c.width << "x" << c.length;
        EXPECT_EQ(I16(t, 16), c.level) << c.name;
        EXPECT_EQ(I16(t, 18), c.media) << c.name;
        EXPECT_EQ(U32(t, 20), c.stateOut) << c.name;
        EXPECT_EQ(record->trayWord, 0u);
    }
}

TEST_F(RecordTest, SystemBinsAndOptionsOfTheStatusBlock) {
    PmBuilder pm;
    BYTE* system = pm.block(32);
    PmBuilder::ptr(system, 0, pm.text("QK7700"));
    PmBuilder::ptr(system, 8, pm.text("S1.02"));
    // The block counts bytes, the record kilobytes: 268435456 / 1024 = 262144.
    PmBuilder::u32(system, 16, 268435456);
    PmBuilder::ptr(system, 24, pm.text("ZOPRA"));
    std::vector<BYTE*> bins;
    for (auto [name, state] : {std::pair{"Finisher Shift Tray", 1u}, std::pair{"Nope", kNone},
                               std::pair{"Standard Tray", 2u}}) {
        BYTE* bin = pm.block(16);
        PmBuilder::ptr(bin, 0, pm.text(name));
        PmBuilder::u32(bin, 8, state);
        bins.push_back(bin);
    }
    std::vector<BYTE*> options;
    for (DWORD number : {155u, 157u, 149u, 160u}) {
        BYTE* option = pm.block(8);
        PmBuilder::u32(option, 0, number);
        options.push_back(option);
    }
    BYTE* info = pm.block(96);
    PmBuilder::ptr(info, 0, system);
    PmBuilder::ptr(info, 16, pm.list(bins));
    PmBuilder::ptr(info, 48, pm.list(options));

    OwnedRecord record;
    // A description left from before. The system block carries none, so the pointer must be null
    // after the call.
    record->pDescription = static_cast<char*>(GlobalAlloc(GPTR, 4));
    ASSERT_TRUE(lib().PatPMInfoToPrnInfoEx(0x8000, info, 'h', 0x1 | 0x4 | 0x40, record.get()));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_STREQ(record->pModelName, "QK7700");
    EXPECT_STREQ(record->pSYSVersion, "S1.02");
    EXPECT_STREQ(record->pMakerName, "ZOPRA");
    EXPECT_EQ(record->pDescription, nullptr);
    EXPECT_EQ(record->memoryKB, 262144);
    EXPECT_EQ(record->modelIndex, 255);
    // A bin with an unknown name keeps its place in the list, under id 255. Bin state 1 becomes 2,
    // while 2 and kNone both become 0.
    EXPECT_EQ(Keys(record->pOutBinInfo), (std::vector<WORD>{4, 255, 1}));
    EXPECT_EQ(I16(record->pOutBinInfo, 14), 2);
    EXPECT_EQ(I16(record->pOutBinInfo->next, 14), 0);
    EXPECT_EQ(I16(record->pOutBinInfo->next->next, 14), 0);
    EXPECT_EQ(record->binWord, 255u);
    // The duplex feed unit (155 -> 1) goes without the duplex unit.
    EXPECT_EQ(Keys(record->pDeviceInfo), (std::vector<WORD>{3, 33, 0}));

    // With option 156 in the block as well, code 1 appears and 156 itself adds 135 at the end. The
    // record is reused, so the result also shows that the call replaces the option list instead of
    // adding to it.
    BYTE* duplex = pm.block(8);
    PmBuilder::u32(duplex, 0, 156);
    options.push_back(duplex);
    PmBuilder::ptr(info, 48, pm.list(options));
    ASSERT_TRUE(lib().PatPMInfoToPrnInfoEx(0x8000, info, 'h', 0x40, record.get()));
    EXPECT_EQ(Keys(record->pDeviceInfo), (std::vector<WORD>{1, 3, 33, 0, 135}));
}

TEST_F(RecordTest, StatusWordEngineCodesAndEmulations) {
    PmBuilder pm;
    BYTE* word = pm.block(4);
    // Bits 0, 7 and 27 together. They give status 1 and the no-response flag, and the engine list
    // starts with 0xFFFFFF02, whose low 16 bits, 0xFF02, are the item's key.
    PmBuilder::u32(word, 0, 1u | 1u << 7 | 1u << 27);
    std::vector<BYTE*> engines;
    for (auto [code, state] : {std::pair{40100u, 3u}, std::pair{40200u, 0u}}) {
        BYTE* engine = pm.block(24);
        PmBuilder::u32(engine, 4, code);
        PmBuilder::ptr(engine, 8, pm.text("jam SC542-01"));
        PmBuilder::u32(engine, 16, state);
        engines.push_back(engine);
    }
    std::vector<BYTE*> emulations;
    for (auto [name, version] :
         {std::pair{"KXDL", "1.23"}, std::pair{"Adobe PostScript 3", "3010.106.0123456789"},
          std::pair{"Other", static_cast<const char*>(nullptr)}}) {
        BYTE* emulation = pm.block(24);
        PmBuilder::ptr(emulation, 8, version ? pm.text(version) : nullptr);
        PmBuilder::ptr(emulation, 16, pm.text(name));
        emulations.push_back(emulation);
    }
    BYTE* info = pm.block(96);
    PmBuilder::ptr(info, 0, word);
    PmBuilder::ptr(info, 16, pm.list(emulations));
    PmBuilder::ptr(info, 48, pm.list(engines));

    // Flags 0x1 and 0x4 take the status word and the emulations. The engine list hangs in the
    // block too, yet its codes must stay out because 0x2 is not set. Kind 1 adds code 10003, kind
    // 0x80000001 does not.
    for (DWORD kind : {1u, 0x80000001u}) {
        OwnedRecord record;
        ASSERT_TRUE(lib().PatPMInfoToPrnInfoEx(kind, info, 'd', 0x1 | 0x4, record.get()));
        EXPECT_EQ(record->status, 1);
        EXPECT_EQ(record->notReady, 0);
        EXPECT_EQ(record->noResponse, 1);
        EXPECT_EQ(record->printing, 0);
        std::vector<WORD> codes{0xFF02};
        if (kind == 1)
            codes.push_back(10003);
        EXPECT_EQ(Keys(record->pEngineStatus), codes);
        EXPECT_EQ(U32(record->pEngineStatus, 16), 0xFFFFFF02u);
        EXPECT_EQ(Keys(record->pLoadedEmul), (std::vector<WORD>{1, 2, 0}));
        EXPECT_STREQ(record->pMainProgVersion, "1.23");
        // The record's own string keeps the full version, while the list item's text stops after
        // 15 characters. An emulation with a null version gets an empty text.
        EXPECT_STREQ(record->pQPSVersion, "3010.106.0123456789");
        EXPECT_EQ(Text(record->pLoadedEmul->next, 14), "3010.106.012345");
        EXPECT_EQ(Text(record->pLoadedEmul->next->next, 14), "");
    }

    OwnedRecord record;
    ASSERT_TRUE(lib().PatPMInfoToPrnInfoEx(1, info, 'd', 0x2, record.get()));
    EXPECT_EQ(Keys(record->pEngineStatus), (std::vector<WORD>{40100, 40200}));
    EXPECT_EQ(Text(record->pEngineStatus, 20), "jam SC542-01");
    EXPECT_EQ(record->error, 1);
    std::vector<BYTE> flat = flatten(record.get(), 0x80000);
    // Two codes are folded into one word: 40100 + 40200 = 80300, whose low 16 bits, 14764, go into
    // the high half, with 107 in the low half. The separate codes follow from offset 1720, their
    // count at 1848.
    EXPECT_EQ(U32(flat.data(), 0), (((40100u + 40200u) & 0xFFFF) << 16) | 107u);
    EXPECT_EQ(U32(flat.data(), 1848), 2u);
    EXPECT_EQ(U32(flat.data(), 1720), 40100u);
    EXPECT_EQ(U32(flat.data(), 1724), 40200u);
    EXPECT_EQ(flat[1382], 1);
}

// The printing bit adds "printing" (10023) only in the first set of kinds; fonts are listed by
// count with code 0 (no font names are known).
TEST_F(RecordTest, PrintingBitAndFonts) {
    PmBuilder pm;
    BYTE* word = pm.block(4);
    PmBuilder::u32(word, 0, 1u << 22);
    BYTE* info = pm.block(96);
    PmBuilder::ptr(info, 0, word);
    PmBuilder::ptr(info, 8, pm.list({pm.block(16), pm.block(16)}));
    for (DWORD kind : {1u, 0x80000001u}) {
        OwnedRecord record;
        // An engine code from earlier. It must be gone for both kinds, so reading the status word
        // rebuilds the list even when it adds nothing itself.
        record.addEngineCode(40015);
        ASSERT_TRUE(lib().PatPMInfoToPrnInfoEx(kind, info, 'd', 0x1 | 0x8, record.get()));
        EXPECT_EQ(Keys(record->pEngineStatus),
                  kind == 1 ? std::vector<WORD>{10023} : std::vector<WORD>{});
        EXPECT_EQ(Keys(record->pLoadedFont), (std::vector<WORD>{0, 0}));
        EXPECT_EQ(record->cLoadedFont, 2u);
        EXPECT_EQ(record->pLoadedFont->size, 16u);
        std::vector<BYTE> flat = flatten(record.get(), 0x2 | 0x200);
        EXPECT_EQ(U32(flat.data(), 4), 0u); // status
        EXPECT_EQ(flat[1381], 1);           // not ready
        EXPECT_EQ(flat[1383], 1);           // printing
        EXPECT_EQ(U32(flat.data(), 332), 2u);
        EXPECT_EQ(U32(flat.data(), 204), 0u);
    }
}

TEST_F(RecordTest, NoEngineStatusMeansReady) {
    PmBuilder pm;
    BYTE* info = pm.block(96);
    PmBuilder::ptr(info, 48, pm.list({}));
    OwnedRecord record;
    record.addEngineCode(40015);
    ASSERT_TRUE(lib().PatPMInfoToPrnInfoEx(1, info, 'd', 0x2, record.get()));
    // An empty engine list becomes the single code 10001, and the old 40015 goes. The flat record
    // stores a single code as it is, without the folding used for two.
    EXPECT_EQ(Keys(record->pEngineStatus), (std::vector<WORD>{10001}));
    std::vector<BYTE> flat = flatten(record.get(), 0x80000);
    EXPECT_EQ(U32(flat.data(), 0), 10001u);
    EXPECT_EQ(U32(flat.data(), 1848), 1u);
}

TEST_F(RecordTest, RefusesWrongKindLetterOrVersion) {
    PmBuilder pm;
    BYTE* info = pm.block(96);
    OwnedRecord record;
    // Kind 1 goes with the letter d and 0x8000 with h. The first two rows swap the letters, the
    // third has a kind that is not accepted, and the last passes no block.
    struct Bad {
        DWORD kind;
        const void* info;
        BYTE letter;
    } bad[] = {{1, info, 'h'}, {0x8000, info, 'd'}, {2, info, 'd'}, {1, nullptr, 'd'}};
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_FALSE(lib().PatPMInfoToPrnInfoEx(b.kind, b.info, b.letter, 0x2, record.get()));
        EXPECT_EQ(GetLastError(), 87u);
    }
    record->dwVersion = 403;
    EXPECT_FALSE(lib().PatPMInfoToPrnInfoEx(1, info, 'd', 0x2, record.get()));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(record->pEngineStatus, nullptr);
    std::vector<BYTE> flat(2400);
    EXPECT_FALSE(lib().PatPrnInfoExToPrnInfo(record.get(), flat.data(), 0));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(RecordTest, FlatRecordWithoutFlagsHoldsOnlyTheAlwaysFields) {
    OwnedRecord record;
    // Status and memory are set but must not reach the flat record, because no flag asks for them.
    record->status = 1;
    record->memoryKB = 5;
    for (WORD option : {3, 33, 26, 15, 133, 1})
        record.addOption(option);
    std::vector<BYTE> flat = flatten(record.get(), 0);
    std::vector<BYTE> expect(2400, 0);
    auto put = [&](size_t at, DWORD v) { std::memcpy(expect.data() + at, &v, 4); };
    // Offset 1384 holds the size of the flat record itself. Comparing the whole buffer also shows
    // that the call clears the bytes it does not fill, since flatten hands it over full of 0xAA.
    put(1384, 2400);
    put(1692, 0x00010003);
    put(1704, 0x840);
    put(1708, 2);
    put(1712, 2);
    EXPECT_EQ(flat, expect);
    flat = flatten(record.get(), 0x20000);
    EXPECT_EQ(U32(flat.data(), 1688), 1u);
}

TEST_F(RecordTest, FlatRecordFieldsByFlag) {
    OwnedRecord record;
    record->pMakerName = static_cast<char*>(GlobalAlloc(GPTR, 32));
    std::strcpy(record->pMakerName, "ABCDEFGHIJKLMNOPQRS");
    record->pSYSVersion = static_cast<char*>(GlobalAlloc(GPTR, 8));
    std::strcpy(record->pSYSVersion, "V2");
    record->memoryKB = 1024;
    record->modelIndex = 255;
    record->trayWord = 0;
    record->binWord = 255;
    for (int i = 0; i < 20; ++i) { // more trays than the level array holds
        StatListItem* t = record.append(&record->pTrayInfo, &record->cTrayInfo, WORD(i + 1), 24);
        SHORT size = SHORT(100 + i), level = SHORT(i), media = SHORT(200 + i);
        std::memcpy(reinterpret_cast<BYTE*>(t) + 14, &size, 2);
        std::memcpy(reinterpret_cast<BYTE*>(t) + 16, &level, 2);
        std::memcpy(reinterpret_cast<BYTE*>(t) + 18, &media, 2);
    }
    StatListItem* bin = record.append(&record->pOutBinInfo, &record->cOutBinInfo, 27, 16);
    SHORT full = 2;
    std::memcpy(reinterpret_cast<BYTE*>(bin) + 14, &full, 2);

    std::vector<BYTE> flat = flatten(record.get(), 0x4 | 0x8 | 0x10 | 0x400);
    const BYTE* f = flat.data();
    EXPECT_EQ(U32(f, 16), 1024u);
    EXPECT_EQ(Text(f, 20), "V2");
    EXPECT_EQ(Text(f, 1108), "ABCDEFGHIJKLMNO"); // 16-byte field
    EXPECT_EQ(f[1380], 255);
    EXPECT_EQ(U32(f, 848), 20u);
    // Pairs of id and size start at 336, 8 bytes each, with their count at 848. The twentieth,
    // index 19, is at 336 + 152 = 488: id 20, then size 100 + 19 = 119. The media pairs start at
    // 1864 and are laid out the same way.
    EXPECT_EQ(U32(f, 336 + 8 * 19), 20u);
    EXPECT_EQ(U32(f, 336 + 8 * 19 + 4), 119u);
    EXPECT_EQ(U32(f, 1864 + 8 * 19 + 4), 219u);
    // The level array has 16 slots: 1424 + 16 * 8 = 1552, where its count sits, with the bins from
    // 1556. A seventeenth pair would overwrite that count and the first bin's id, so the levels
    // stop at 16 while the tray count stays 20.
    EXPECT_EQ(U32(f, 1424 + 8 * 15), 16u);
    EXPECT_EQ(U32(f, 1424 + 8 * 15 + 4), 15u);
    EXPECT_EQ(U32(f, 1552), 16u);
    EXPECT_EQ(U32(f, 1556), 27u); // the bins follow untouched by the trays
    EXPECT_EQ(U32(f, 1560), 2u);
    EXPECT_EQ(U32(f, 1684), 1u);
    EXPECT_EQ(U32(f, 1716), 255u);
    EXPECT_EQ(U32(f, 2376), 0u);
}

} // namespace
} // namespace status_test
