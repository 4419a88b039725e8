// Status pictures: the drawing list for a printer state, its disposal, the bitmaps and the
// palette; and the library's small information exports.
#include "tests/status/status_library.h"

namespace status_test {
namespace {

// Feeds printer records to the library's exports and compares what comes back with literal
// expectations. For pictures, draw() wraps a record in an item tree, receives a List that points
// to Groups, which point to DrawnPicture entries, copies those into Drawn values and hands the
// list back for disposal. The structs here mirror the memory the library fills, so field order and
// size must match it exactly. The later tests call the disposal, bitmap, palette, profile and
// version exports directly and check GetLastError after the refusals that set a code.
struct DrawnPicture {
    char name[32];
    LONG x;
    LONG y;
    DWORD rop;
    BYTE layer;
    BYTE pad[3];
};
// 32 name bytes, three 4-byte fields, the layer byte and 3 bytes of padding make 48, the specSize
// the library reports. A different size would make specs[i] step to the wrong place from the
// second picture on.
static_assert(sizeof(DrawnPicture) == 48);
// Four 4-byte fields and an 8-byte pointer give 24 bytes, the value draw() expects in the list's
// groupSize.
struct Group {
    DWORD tag;
    LONG count;
    LONG specSize;
    DWORD reserved;
    DrawnPicture* specs;
};
struct List {
    DWORD tag;
    LONG count;
    LONG groupSize;
    DWORD reserved;
    Group* groups;
};

// A copy that stays valid after the library's list is disposed. The layer is widened from BYTE to
// int so that it prints as a number and not as a character.
struct Drawn {
    std::string name;
    LONG x, y;
    DWORD rop;
    int layer;
    bool operator==(const Drawn&) const = default;
};
// GoogleTest uses this to print mismatching lists. The hex flag stays set on a stream, so std::dec
// is needed before the layer: the body prints as "BM_BASE(52,16) cc0020 L1".
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << d.name << "(" << d.x << "," << d.y << ") " << std::hex << d.rop << std::dec
               << " L" << d.layer;
}

// The raster operations SRCCOPY, SRCAND and SRCPAINT. A masked picture takes two steps: the AND
// with its "_B" mask blackens the picture's shape and leaves the rest of the target alone, then
// the OR puts the colours into the blackened shape. The mask must therefore come directly before
// its picture.
constexpr DWORD kCopy = 0x00CC0020, kMask = 0x008800C6, kPaint = 0x00EE0086;

class PictureTest : public StatusTest {
  protected:
    // The drawing list of a record (base record empty), or nothing with the error.
    std::vector<Drawn> draw(OwnedRecord& record, DWORD kind) {
        OwnedRecord base;
        PrnInfoEx* basePtr = base.get();
        PrnInfoEx* own = record.get();
        // Child 2 carries the base record and child 1 the record under test. Each item's data is
        // the 8-byte pointer to the record, not the record itself.
        StatItem* root = NewItem(10);
        AddChild(root, NewItem(2, &basePtr, 8));
        AddChild(root, NewItem(1, &own, 8));
        auto* list = static_cast<List*>(lib().PatCreateBitmapInfo(kind, root, 3));
        // The tree goes before the list is read, so the list must not depend on any item of the
        // tree.
        FreeTree(root);
        std::vector<Drawn> out;
        if (!list)
            return out;
        EXPECT_EQ(GetLastError(), 0u);
        EXPECT_EQ(list->tag, 201u);
        EXPECT_EQ(list->count, 1);
        EXPECT_EQ(list->groupSize, 24);
        const Group& group = list->groups[0];
        EXPECT_EQ(group.tag, 200u);
        EXPECT_EQ(group.specSize, 48);
        for (LONG i = 0; i < group.count; ++i) {
            const DrawnPicture& s = group.specs[i];
            out.push_back({s.name, s.x, s.y, s.rop, s.layer});
        }
        // Disposal comes after the loop because s.name points into the list's memory until Drawn
        // has made its own string.
        EXPECT_TRUE(lib().PatDisposeBitmapInfo(list));
        return out;
    }
};

TEST_F(PictureTest, NoEngineStatusGivesAnEmptyGroup) {
    OwnedRecord record;
    EXPECT_EQ(draw(record, 1), std::vector<Drawn>{});
}

// The expected order is the drawing order, with layers rising from 1 to 250, so later pictures
// cover earlier ones and the power-off sign ends on top.
TEST_F(PictureTest, NoResponseWithTwoTrayFinisherAndTrayThree) {
    OwnedRecord record;
    record->noResponse = 1;
    record.addOption(33);
    record.addOption(101);
    std::vector<Drawn> expect = {
        {"BM_BASE", 52, 16, kCopy, 1},
        {"BM_EXTERA_B", 52, 0, kMask, 10},
        {"BM_EXTERA", 52, 0, kPaint, 10},
        {"BM_BANK1_B", 52, 116, kMask, 20},
        {"BM_BANK1", 52, 116, kPaint, 20},
        {"BM_FIN1_B_B", 12, 0, kMask, 60}, // no duplex feed unit: 12 pixels right
        {"BM_FIN1_B", 12, 0, kPaint, 60},
        {"BM_POWEROFF_B", 0, 0, kMask, 250},
        {"BM_POWEROFF", 0, 0, kPaint, 250},
    };
    EXPECT_EQ(draw(record, 1), expect);
}

// The same record is drawn under both kinds. Body, frame and duplex unit stay the same, and only
// the sign on top changes, from the caution sign on layer 246 to the service sign on 248.
TEST_F(PictureTest, SignLayersDependOnTheKindSet) {
    struct Case {
        DWORD kind;
        std::vector<Drawn> signs;
    } cases[] = {
        {1, {{"BM_CAUTION_B", 84, 40, kMask, 246}, {"BM_CAUTION", 84, 40, kPaint, 246}}},
        {0x80000001, {{"BM_SERVICE_B", 84, 40, kMask, 248}, {"BM_SERVICE", 84, 40, kPaint, 248}}},
    };
    for (const Case& c : cases) {
        OwnedRecord record;
        record.addEngineCode(40722);
        record.addOption(135); // the duplex unit moves the frame 12 pixels left
        record.addOption(1);
        std::vector<Drawn> expect = {{"BM_BASE", 52, 16, kCopy, 1},
                                     {"BM_EXTERA_B", 40, 0, kMask, 10},
                                     {"BM_EXTERA", 40, 0, kPaint, 10},
                                     {"BM_DUPLEX_B", 172, 30, kMask, 50},
                                     {"BM_DUPLEX", 172, 30, kPaint, 50}};
        for (Drawn d : c.signs) {
            // The cases hold x = 84, so 84 + 12 = 96 is what the list must show.
            d.x += 12; // signs sit at (96, 40) in the table
            expect.push_back(d);
        }
        EXPECT_EQ(draw(record, c.kind), expect) << c.kind;
    }
}

// 46123 fits the pattern "461yy", with 23 in the place of yy, so the marker BM_POINT_5 joins the
// pictures that the body and the options give.
TEST_F(PictureTest, CodeMatchingARowPatternAddsItsMarker) {
    OwnedRecord record;
    record.addEngineCode(46123); // "461yy"
    record.addOption(26);
    record.addOption(1);
    std::vector<Drawn> expect = {
        {"BM_BASE", 52, 16, kCopy, 1},        {"BM_EXTERA_B", 52, 0, kMask, 10},
        {"BM_EXTERA", 52, 0, kPaint, 10},     {"BM_FIN2_A_B", 0, 40, kMask, 70},
        {"BM_FIN2_A", 0, 40, kPaint, 70},     {"BM_TABLE_B", 52, 116, kMask, 90},
        {"BM_TABLE", 52, 116, kPaint, 90},    {"BM_POINT_5_B", 235, 86, kMask, 110},
        {"BM_POINT_5", 235, 86, kPaint, 110},
    };
    EXPECT_EQ(draw(record, 1), expect);
}

// A tray's warnings (near empty, paper low, tray error) point at the tray they name, in the
// body's table or in the table of the option that holds the tray.
TEST_F(PictureTest, TrayWarningsPointAtTheirTray) {
    // Each marker is the painted half of a pair, and its mask is derived in the loop. Option 0
    // means that no option is added and the marker must come from the body's table.
    const struct {
        DWORD code;
        WORD option;
        Drawn marker;
    } cases[] = {
        {13200, 0, {"BM_POINT_8", 60, 86, kPaint, 108}},     // tray 1
        {30723, 0, {"BM_POINT_9", 60, 100, kPaint, 114}},    // tray 2
        {30991, 0, {"BM_POINT_5", 235, 86, kPaint, 110}},    // bypass tray
        {12401, 101, {"BM_POINT_10", 60, 120, kPaint, 116}}, // tray 3
        {30994, 102, {"BM_POINT_10", 60, 120, kPaint, 116}}, // tray 3 of trays 3 and 4
        {13500, 102, {"BM_POINT_11", 60, 140, kPaint, 118}}, // tray 4
        {30721, 104, {"BM_POINT_12", 60, 126, kPaint, 120}}, // large-capacity tray
    };
    for (const auto& c : cases) {
        OwnedRecord record;
        record.addEngineCode(c.code);
        if (c.option)
            record.addOption(c.option);
        std::vector<Drawn> drawn = draw(record, 1);
        // Stops here on a short list: back() needs an element, and size() - 2 would wrap round to
        // a huge index.
        ASSERT_GE(drawn.size(), 2u) << c.code;
        // The mask shares place and layer with its marker. For code 12401 the list must end with
        // BM_POINT_10_B under kMask, then BM_POINT_10 under kPaint, both at (60, 120) on layer
        // 116.
        Drawn mask = c.marker;
        mask.name += "_B";
        mask.rop = kMask;
        EXPECT_EQ(drawn.back(), c.marker) << c.code;
        EXPECT_EQ(drawn[drawn.size() - 2], mask) << c.code;
    }
}

// A marker on the finisher takes on the shifts of the printer's set-up: (22, 47) is (10, 60) moved
// 12 right and 13 up. Without the same shifts as the picture below it, it would point beside the
// finisher.
TEST_F(PictureTest, FinisherMarkersFollowTheFinisherPicture) {
    OwnedRecord record;
    record.addEngineCode(40341); // a row of the two-tray finisher's table only
    record.addOption(101);
    record.addOption(33);
    std::vector<Drawn> expect = {
        {"BM_BASE", 52, 16, kCopy, 1},
        {"BM_EXTERA_B", 52, 0, kMask, 10},
        {"BM_EXTERA", 52, 0, kPaint, 10},
        {"BM_BANK1_B", 52, 116, kMask, 20},
        {"BM_BANK1", 52, 116, kPaint, 20},
        {"BM_FIN1_B_B", 12, 0, kMask, 60},
        {"BM_FIN1_B", 12, 0, kPaint, 60},
        {"BM_POINT_19_B", 22, 47, kMask, 156}, // 13 up with tray 3, 12 right without option 1
        {"BM_POINT_19", 22, 47, kPaint, 156},
    };
    EXPECT_EQ(draw(record, 1), expect);
}

TEST_F(PictureTest, BadArgumentsAndKind8000) {
    OwnedRecord base;
    PrnInfoEx* basePtr = base.get();
    StatItem* root = NewItem(10);
    AddChild(root, NewItem(2, &basePtr, 8));
    // Clears any earlier error, so the 87 (ERROR_INVALID_PARAMETER) checked next must come from
    // the call.
    SetLastError(0);
    EXPECT_EQ(lib().PatCreateBitmapInfo(1, root, 3), nullptr); // no child 1
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(lib().PatCreateBitmapInfo(1, root, 2), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(lib().PatCreateBitmapInfo(1, nullptr, 3), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    // Kind 0x8000 has no priority table: an empty group.
    root->length = 2; // the root's length names the kind's child: the base itself
    auto* list = static_cast<List*>(lib().PatCreateBitmapInfo(0x8000, root, 3));
    // Set back before the ASSERT, so that the changed length serves this one call and FreeTree
    // gets the root with length 0.
    root->length = 0;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->groups[0].count, 0);
    EXPECT_TRUE(lib().PatDisposeBitmapInfo(list));
    FreeTree(root);
}

// A failed disposal must leave a list that can be passed in again. Group 0 is freed and cleared,
// the unknown tag 7 stops the work with error 87, and the list and its group array stay allocated.
// Once the tag is corrected, the second call finds no pictures left in group 0 and so frees
// nothing twice.
TEST_F(PictureTest, DisposingAListWithAForeignGroupFreesWhatCameBefore) {
    auto* list = static_cast<List*>(GlobalAlloc(GPTR, sizeof(List)));
    list->tag = 201;
    list->count = 2;
    list->groupSize = 24;
    list->groups = static_cast<Group*>(GlobalAlloc(GPTR, 2 * sizeof(Group)));
    list->groups[0] = {200, 1, 48, 0,
                       static_cast<DrawnPicture*>(GlobalAlloc(GPTR, sizeof(DrawnPicture)))};
    list->groups[1] = {7, 0, 48, 0, nullptr};
    EXPECT_FALSE(lib().PatDisposeBitmapInfo(list));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(list->groups[0].specs, nullptr); // freed, and no longer referenced
    EXPECT_EQ(list->groups[0].count, 0);
    list->groups[1].tag = 200;
    EXPECT_TRUE(lib().PatDisposeBitmapInfo(list));
    EXPECT_EQ(GetLastError(), 0u);

    // The first DWORD decides what is disposed of: 201 is a whole list, and 200 is a group
    // standing alone, accepted without a list around it.
    auto* group = static_cast<Group*>(GlobalAlloc(GPTR, sizeof(Group)));
    *group = {200, 1, 48, 0, static_cast<DrawnPicture*>(GlobalAlloc(GPTR, sizeof(DrawnPicture)))};
    EXPECT_TRUE(lib().PatDisposeBitmapInfo(group));
    // Only four bytes stand behind this pointer, so the tag has to be refused before any later
    // field is read.
    DWORD other = 5;
    EXPECT_FALSE(lib().PatDisposeBitmapInfo(&other));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(lib().PatDisposeBitmapInfo(nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(PictureTest, BitmapsComeFromTheLibrarysResources) {
    struct Case {
        const char* name;
        LONG width, height;
    } cases[] = {{"BM_BASE", 120, 100}, {"BM_POINT_21_B", 16, 16}, {"BM_FIN1_B_B", 50, 160}};
    for (const Case& c : cases) {
        HBITMAP bitmap = lib().PatLoadBitmap(c.name);
        ASSERT_NE(bitmap, nullptr) << c.name << " error " << GetLastError();
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width) << c.name;
        EXPECT_EQ(info.bmHeight, c.height) << c.name;
        EXPECT_EQ(info.bmBitsPixel, 4);
        EXPECT_TRUE(DeleteObject(bitmap));

        // The same resource as a packed DIB: the 40-byte header comes first, and its 16 colours
        // fix where the pixels start.
        HGLOBAL dib = lib().PatLoadDIBitmap(c.name);
        ASSERT_NE(dib, nullptr) << c.name;
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(dib));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biWidth, c.width);
        EXPECT_EQ(header->biHeight, c.height);
        EXPECT_EQ(header->biClrUsed, 16u);
    }
    EXPECT_EQ(lib().PatLoadBitmap("BM_BASE_B"), nullptr); // the body has no mask
    EXPECT_EQ(lib().PatLoadDIBitmap("BM_NONE"), nullptr);
    EXPECT_EQ(lib().PatLoadBitmap(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(lib().PatLoadDIBitmap(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(PictureTest, MaskIsBlackWhereThePictureIsDrawn) {
    HGLOBAL picture = lib().PatLoadDIBitmap("BM_POINT_1");
    HGLOBAL mask = lib().PatLoadDIBitmap("BM_POINT_1_B");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(mask, nullptr);
    // Skips the 40-byte header and 16 palette entries of 4 bytes each, 104 bytes in all, to reach
    // the pixels.
    const BYTE* p = static_cast<const BYTE*>(LockResource(picture)) + 40 + 64;
    const BYTE* m = static_cast<const BYTE*>(LockResource(mask)) + 40 + 64;
    // 16 x 16 at 4 bits: 8 bytes a row; black (index 0) in the picture is white (15) in the
    // mask and the other way round.
    for (int i = 0; i < 8 * 16; ++i) {
        // Each byte holds two pixels, the high four bits first. A picture byte 0x07 needs the mask
        // byte 0xF0: black gives 15, and any other colour gives 0.
        for (int shift : {4, 0}) {
            int pic = (p[i] >> shift) & 15, msk = (m[i] >> shift) & 15;
            EXPECT_EQ(msk, pic == 0 ? 15 : 0) << "byte " << i;
        }
    }
}

TEST_F(PictureTest, ThereIsNoPalette) {
    // LOGPALETTE already has room for one entry, so three more make a buffer for four.
    struct {
        LOGPALETTE palette;
        PALETTEENTRY more[3];
    } buffer{};
    DWORD size = sizeof buffer;
    EXPECT_FALSE(lib().PatGetPalette(&buffer.palette, &size));
    EXPECT_EQ(GetLastError(), kStatErrNoPalette);
    // A null buffer with size 0 passes the argument check and gets the no-palette error, while a
    // null buffer with a non-zero size is refused with 87.
    size = 0;
    EXPECT_FALSE(lib().PatGetPalette(nullptr, &size));
    EXPECT_EQ(GetLastError(), kStatErrNoPalette);
    size = 8;
    EXPECT_FALSE(lib().PatGetPalette(nullptr, &size));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(lib().PatGetPalette(&buffer.palette, nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

class FrameTest : public StatusTest {};

// The profile is five DWORDs, 20 bytes. A larger buffer is accepted, 16 bytes give 122
// (ERROR_INSUFFICIENT_BUFFER), and the size comes back as 20 in every row, even for the unknown
// kind 2.
TEST_F(FrameTest, PeripheralProfile) {
    struct Case {
        DWORD kind;
        DWORD size;
        DWORD error;
        std::vector<DWORD> profile;
    } cases[] = {
        {1, 20, 0, {0x20000, 3, 3, 2, 0}},
        {0x80000001, 24, 0, {0x20000, 3, 3, 2, 0}},
        {0x8000, 20, 0, {0x20000, 3, 64, 0, 0}},
        {0x8000, 16, 122, {}},
        {2, 20, 87, {}},
    };
    for (const Case& c : cases) {
        std::vector<DWORD> profile(6, 0xEEEEEEEE);
        DWORD size = c.size;
        EXPECT_EQ(lib().PatGetPeripheralProfile(
                      c.kind, reinterpret_cast<PeripheralProfile*>(profile.data()), &size),
                  c.error == 0);
        EXPECT_EQ(GetLastError(), c.error) << c.kind;
        EXPECT_EQ(size, 20u);
        if (c.error == 0) {
            // Drops the sixth DWORD, which is there only to offer the 24-byte buffer of the second
            // row.
            profile.resize(5);
            EXPECT_EQ(profile, c.profile) << c.kind;
        }
    }
    EXPECT_FALSE(lib().PatGetPeripheralProfile(1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(FrameTest, DllVersionFromTheVersionResource) {
    BYTE info[40];
    // The filler shows which bytes the call writes: the zeros expected up to byte 31 must come
    // from the library, and byte 32 must still be 0xEE.
    std::memset(info, 0xEE, sizeof info);
    // The caller states the structure's size in its first four bytes. 31 is one byte short and is
    // refused, 32 is accepted.
    DWORD size = 31;
    std::memcpy(info, &size, 4);
    EXPECT_FALSE(lib().PatGetDllVersion(reinterpret_cast<PatVersionInfo*>(info)));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(lib().PatGetDllVersion(nullptr));
    EXPECT_EQ(GetLastError(), 87u);

    size = 32;
    std::memcpy(info, &size, 4);
    ASSERT_TRUE(lib().PatGetDllVersion(reinterpret_cast<PatVersionInfo*>(info))) << GetLastError();
    const BYTE expect[32] = {32, 0, 0, 0, 3, 0, 2, 1, 0, 1, 0, 2, 0, 0, 6, 3,
                             0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(info, info + 32), std::vector<BYTE>(expect, expect + 32));
    EXPECT_EQ(info[32], 0xEE); // nothing beyond the 32 bytes
}

} // namespace
} // namespace status_test
