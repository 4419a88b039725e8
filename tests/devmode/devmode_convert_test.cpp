// Device-mode layout, version conversion and identity tests.
#include "common/catalogue/key_ids.h"
#include "common/settings/devmode.h"
#include "common/catalogue/model_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how a caller's device mode is converted into the driver's settings buffer, how its
// identity is judged and where the private header and areas lie. MakeSource builds incoming bytes
// from a table row, MakeTarget builds the buffer to convert into, and Expected works out on plain
// bytes what a conversion must leave there. One table drives three parameterised tests, so the
// results of both conversions and the identity answers for a source stand in one row. The
// remaining tests take null arguments, driver kinds, version by size, and fixed sizes and offsets.
// This identity is what MakeTarget and MakeSource write and what the identity tests compare with.
constexpr DmIdentity kOurs = {0x76697270u, 322, 172, 0};

// A settings buffer as the driver builds it: public header fields, private header, and every
// other byte a recognisable pattern so that the test sees exactly which bytes a call touched.
std::unique_ptr<SettingsBuffer> MakeTarget() {
    auto buffer = std::make_unique<SettingsBuffer>();
    BYTE* b = reinterpret_cast<BYTE*>(buffer.get());
    // The pattern runs from 0xA0 to 0xAC, while MakeSource fills with 0x11 to 0x17. The ranges do
    // not meet, so a filler byte taken from the source cannot pass for one that was kept.
    for (size_t i = 0; i < sizeof(SettingsBuffer); ++i) {
        b[i] = static_cast<BYTE>(0xA0 + i % 13);
    }
    // The header fields are set after the fill, which would otherwise overwrite them. 220 public
    // and 1016 private bytes make a device mode of 1236 bytes.
    buffer->devmode.pub.dmSpecVersion = 0x401;
    buffer->devmode.pub.dmDriverVersion = 0x400;
    buffer->devmode.pub.dmSize = 220;
    buffer->devmode.pub.dmDriverExtra = 1016;
    DmInitPrivateHeaderFor(buffer.get(), kOurs);
    b[kDmoMachineId] = 172;
    b[kDmoDriverType] = 0;
    return buffer;
}

// What an incoming device mode looks like.
struct Source {
    WORD size;
    WORD specVersion;
    WORD driverVersion;
    WORD extra;
    bool header;         // carries our private header (found at size + private offset)
    DWORD privVersion;   // with header
    BYTE machineId;      // with header
    BYTE driverType;     // with header
    bool craftedOffsets; // area offsets point far outside the buffer
};

// Lays the private part directly behind the source's own dmSize, not at this layout's 220. With
// size 212 the private magic, 129 bytes into the private part, lands at 341 instead of 349.
std::vector<BYTE> MakeSource(const Source& s) {
    // At least 72 bytes stand before the extra ones, because the version and size fields stored
    // below end there. A row with size 60 and extra 1016 therefore gets 1088 bytes, and the stores
    // stay inside the vector.
    std::vector<BYTE> v(static_cast<size_t>(std::max<WORD>(s.size, 72)) + s.extra);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<BYTE>(0x11 + i % 7);
    }
    StoreLe16(&v[kDmoSpecVersion], s.specVersion);
    StoreLe16(&v[kDmoDriverVersion], s.driverVersion);
    StoreLe16(&v[kDmoSize], s.size);
    StoreLe16(&v[kDmoDriverExtra], s.extra);
    BYTE* priv = v.data() + s.size;
    if (s.header) {
        StoreLe32(priv + DmPrivateOffset(kDmoPrivateMagic), kOurs.privateMagic);
        StoreLe32(priv + DmPrivateOffset(kDmoPrivateSize), 1016);
        StoreLe32(priv + DmPrivateOffset(kDmoPrivateVersion), s.privVersion);
        priv[DmPrivateOffset(kDmoMachineId)] = s.machineId;
        priv[DmPrivateOffset(kDmoDriverType)] = s.driverType;
    }
    // The third area offset is a two-byte field, so the private part must reach past its second
    // byte before the three are stored. A private part of 200 bytes is long enough, one of 144 is
    // not.
    if (s.craftedOffsets && s.extra > DmPrivateOffset(kDmoArea3Offset) + 1) {
        StoreLe16(priv + DmPrivateOffset(kDmoArea1Offset), 0xFFF0);
        StoreLe16(priv + DmPrivateOffset(kDmoArea2Offset), 0xFFFF);
        StoreLe16(priv + DmPrivateOffset(kDmoArea3Offset), 0x8000);
    }
    return v;
}

// The target a conversion should leave: `pub` public bytes and `priv` private bytes of the
// source over the original, the target's own version and size fields, and (after any private
// copy) this layout's area offsets.
std::vector<BYTE> Expected(const SettingsBuffer& original, const std::vector<BYTE>& source,
                           size_t pub, size_t priv) {
    const BYTE* o = reinterpret_cast<const BYTE*>(&original);
    std::vector<BYTE> e(o, o + sizeof(SettingsBuffer));
    std::copy_n(source.begin(), pub, e.begin());
    // The source's own dmSize says where its private bytes begin, while the target's begin at 220.
    // For the 212-byte row, source bytes 212 to 1227 land at 220 to 1235.
    const WORD sourceSize = LoadLe16(&source[kDmoSize]);
    std::copy_n(source.begin() + sourceSize, priv, e.begin() + 220);
    const BYTE own[8] = {0x01, 0x04, 0x00, 0x04, 0xDC, 0x00, 0xF8, 0x03}; // 0x401 0x400 220 1016
    // Bytes 64 to 71 hold the two versions and two sizes. They are restored after the public copy,
    // which has just put the source's values there.
    std::copy_n(own, 8, e.begin() + 64);
    // Without a private copy the offsets are still those MakeTarget wrote. A copy of 144 bytes
    // ends at 364, in the middle of the second offset at 363, so the three are restored together.
    if (priv != 0) {
        const BYTE offsets[6] = {0x00, 0x00, 0xD4, 0x04, 0x64, 0x19}; // 0, 1236, 6500
        std::copy_n(offsets, 6, e.begin() + 361);
    }
    return e;
}

// One source with its expected answers. A result of -1 does not mean an untouched target:
// v401_extra_1024 is refused by DmConvertSameDriver after its 220 public bytes were taken over, so
// pub and priv are stated apart from the result.
struct ConvertCase {
    const char* name;
    Source source;
    INT sameDriver;   // result of DmConvertSameDriver
    size_t pub, priv; // bytes it takes over
    INT anyVersion;   // result of DmConvertVersion
    // The older_private_version row tells own from sameModel: version 300 against 322 fails the
    // first only. The two model answers agree throughout this table, because MakeSource writes a
    // private size of 1016 wherever there is a header.
    BOOL own, sameModel, sameModelAndSize;
};

// clang-format off
const ConvertCase kCases[] = {
    {"own", {220, 0x401, 0x400, 1016, true, 322, 172, 0, false}, 1236, 220, 1016, 1236, 1, 1, 1},
    {"v320_no_private", {188, 0x320, 0x400, 0, false, 0, 0, 0, false}, 188, 188, 0, 188, 0, 0, 0},
    {"v320_private_200", {188, 0x320, 0x400, 200, false, 0, 0, 0, true}, 388, 188, 200, 388, 0, 0, 0},
    {"v320_private_144_covers_part_of_the_offsets", {188, 0x320, 0x400, 144, false, 0, 0, 0, false}, 332, 188, 144, 332, 0, 0, 0},
    {"v320_private_1016", {188, 0x320, 0x300, 1016, true, 322, 172, 0, false}, 1204, 188, 1016, 1204, 1, 1, 1},
    {"v400_212", {212, 0x400, 0x400, 1016, true, 322, 172, 0, false}, 1228, 212, 1016, -1, 1, 1, 1},
    {"v401_extra_1024", {220, 0x401, 0x400, 1024, true, 322, 172, 0, false}, -1, 220, 0, 1236, 1, 1, 1},
    {"size_100_v320", {100, 0x320, 0x400, 0, false, 0, 0, 0, false}, 100, 100, 0, 100, 0, 0, 0},
    {"older_private_version", {220, 0x401, 0x400, 1016, true, 300, 172, 0, false}, 1236, 220, 1016, 1236, 0, 1, 1},
    {"other_machine", {220, 0x401, 0x400, 1016, true, 322, 171, 0, false}, 1236, 220, 1016, 1236, 0, 0, 0},
    {"other_driver_type", {220, 0x401, 0x400, 1016, true, 322, 172, 1, false}, 1236, 220, 1016, 1236, 0, 0, 0},
    {"crafted_area_offsets", {220, 0x401, 0x400, 1016, true, 322, 172, 0, true}, 1236, 220, 1016, 1236, 1, 1, 1},
    {"other_driver_version", {220, 0x401, 0x300, 1016, true, 322, 172, 0, false}, -1, 220, 0, 1236, 1, 1, 1},
    {"size_below_fields", {60, 0x320, 0x400, 1016, false, 0, 0, 0, false}, -1, 0, 0, -1, 0, 0, 0},
    {"size_0x400_no_spec", {160, 0, 0x400, 0, false, 0, 0, 0, false}, -1, 160, 0, -1, 0, 0, 0},
};
// clang-format on

void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class Convert : public testing::TestWithParam<ConvertCase> {};

// Compares the whole settings buffer, not just the copied range, so a write into the extended or
// work area behind the device mode shows up as well.
TEST_P(Convert, SameDriverTakesExactlyTheAcceptedBytes) {
    const ConvertCase& c = GetParam();
    const std::vector<BYTE> source = MakeSource(c.source);
    auto target = MakeTarget();
    // A copy by value, taken before the conversion changes the target.
    const auto original = *target;
    EXPECT_EQ(DmConvertSameDriver(source.data(), target.get()), c.sameDriver);
    const BYTE* t = reinterpret_cast<const BYTE*>(target.get());
    // A row with pub 0 is refused before anything is copied, so the buffer must come out byte for
    // byte as it went in.
    std::vector<BYTE> expected =
        c.pub == 0
            ? std::vector<BYTE>(reinterpret_cast<const BYTE*>(&original),
                                reinterpret_cast<const BYTE*>(&original) + sizeof(SettingsBuffer))
            : Expected(original, source, c.pub, c.priv);
    EXPECT_EQ(std::vector<BYTE>(t, t + sizeof(SettingsBuffer)), expected);
}

// The two conversions accept different sources. The 212-byte row gives 1228 for the same driver
// and -1 here, while v401_extra_1024 gives -1 there and 1236 here.
TEST_P(Convert, AnyVersionResult) {
    const ConvertCase& c = GetParam();
    const std::vector<BYTE> source = MakeSource(c.source);
    auto target = MakeTarget();
    EXPECT_EQ(DmConvertVersion(source.data(), target.get()), c.anyVersion);
    // Whatever was copied, areas 2 and 3 stay where this layout puts them.
    EXPECT_EQ(LoadLe16(&target->devmode.priv[DmPrivateOffset(kDmoArea2Offset)]), 1236);
    EXPECT_EQ(LoadLe16(&target->devmode.priv[DmPrivateOffset(kDmoArea3Offset)]), 6500);
    // The target keeps its own sizes and version even when the source is a 188-byte device mode of
    // version 0x320.
    EXPECT_EQ(target->devmode.pub.dmSize, 220);
    EXPECT_EQ(target->devmode.pub.dmDriverExtra, 1016);
    EXPECT_EQ(target->devmode.pub.dmSpecVersion, 0x401);
}

// The header is looked for behind the source's own dmSize, which is why the 188-byte row with a
// header still counts as own. Rows with extra 0 end at dmSize and have no private byte to look at,
// so their answers are 0.
TEST_P(Convert, IdentityOfTheSource) {
    const ConvertCase& c = GetParam();
    const std::vector<BYTE> source = MakeSource(c.source);
    EXPECT_EQ(DmIsOwnDevmodeFor(source.data(), kOurs), c.own);
    EXPECT_EQ(DmIsSameModelFor(source.data(), kOurs), c.sameModel);
    EXPECT_EQ(DmIsSameModelAndSizeFor(source.data(), kOurs), c.sameModelAndSize);
}

INSTANTIATE_TEST_SUITE_P(DeviceModes, Convert, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConvertCase>& info) {
                             // The row name becomes part of the test name, where googletest
                             // accepts only letters, digits and underscores, and it must be unique
                             // in the table.
                             return std::string(info.param.name);
                         });

TEST(Convert, NullArgumentsAreRefused) {
    auto target = MakeTarget();
    // The same values as the "own" row, which both conversions accept, so a refusal below can only
    // come from the null pointer.
    const std::vector<BYTE> source =
        MakeSource({220, 0x401, 0x400, 1016, true, 322, 172, 0, false});
    EXPECT_EQ(DmConvertVersion(nullptr, target.get()), -1);
    EXPECT_EQ(DmConvertVersion(source.data(), nullptr), -1);
    EXPECT_EQ(DmConvertSameDriver(nullptr, target.get()), -1);
    EXPECT_EQ(DmConvertSameDriver(source.data(), nullptr), -1);
    EXPECT_EQ(DmIsOwnDevmodeFor(nullptr, kOurs), 0);
    EXPECT_EQ(DmIsSameModelFor(nullptr, kOurs), 0);
    EXPECT_EQ(DmIsSameModelAndSizeFor(nullptr, kOurs), 0);
}

// The source carries driver type 7. Kinds 0 and 1 demand their own type and refuse it, while kind
// 2 skips that comparison and leaves magic, version and model to decide.
TEST(Identity, DriverKindOtherThanZeroOrOneAcceptsAnyDriverType) {
    const std::vector<BYTE> source =
        MakeSource({220, 0x401, 0x400, 1016, true, 322, 172, 7, false});
    EXPECT_EQ(DmIsOwnDevmodeFor(source.data(), kOurs), 0);
    EXPECT_EQ(DmIsOwnDevmodeFor(source.data(), DmIdentity{0x76697270u, 322, 172, 1}), 0);
    EXPECT_EQ(DmIsOwnDevmodeFor(source.data(), DmIdentity{0x76697270u, 322, 172, 2}), 1);
}

// The sizes 188, 212 and 220 fix the version whatever is stored, so 0x999 is ignored. Other sizes
// give the stored value, as 100 and 1000 show, but size 60 gives 0 although 0x320 is stored.
TEST(SpecVersion, ImpliedBySize) {
    struct Row {
        WORD size, stored, expected;
    };
    const Row rows[] = {{188, 0x999, 0x320}, {212, 0x999, 0x400},  {220, 0x999, 0x401},
                        {100, 0x320, 0x320}, {1000, 0x500, 0x500}, {60, 0x320, 0}};
    for (const Row& r : rows) {
        // Stays at 220 bytes even for the row that claims 1000, so the version must be found from
        // the header fields alone.
        BYTE dm[220] = {};
        StoreLe16(dm + kDmoSize, r.size);
        StoreLe16(dm + kDmoSpecVersion, r.stored);
        EXPECT_EQ(DmGetSpecVersion(dm), r.expected) << r.size;
    }
    EXPECT_EQ(DmGetSpecVersion(nullptr), 0);
}

TEST(Layout, PrivateHeaderBytes) {
    auto buffer = std::make_unique<SettingsBuffer>();
    // Any byte still 0xEE afterwards was not written by the header initialisation.
    std::memset(buffer.get(), 0xEE, sizeof(SettingsBuffer));
    DmInitPrivateHeaderFor(buffer.get(), kOurs);
    const BYTE* b = reinterpret_cast<const BYTE*>(buffer.get());
    const BYTE head[] = {'Q', 'O', 'R', 'V', 0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(b + 220, b + 228), std::vector<BYTE>(head, head + 8));
    // Little-endian fields from offset 349: the magic, private size 0x3F8 (1016), private version
    // 0x142 (322), then the area offsets 0, 1236 and 6500.
    const BYTE tail[] = {0x70, 0x72, 0x69, 0x76, 0xF8, 0x03, 0x00, 0x00, 0x42,
                         0x01, 0x00, 0x00, 0x00, 0x00, 0xD4, 0x04, 0x64, 0x19};
    EXPECT_EQ(std::vector<BYTE>(b + 349, b + 367), std::vector<BYTE>(tail, tail + 18));
    EXPECT_EQ(b[228], 0xEE); // texts are written later, from the model record
    EXPECT_EQ(b[367], 0xEE);
}

// The sizes add up to the area offsets: 220 + 1016 = 1236, 1236 + 5264 = 6500, and 6500 + 4236 =
// 10736 for the whole buffer. A change to one area moves those behind it.
TEST(Layout, SizesOfTheModel) {
    EXPECT_EQ(ModelPublicDevmodeSize(), 220);
    EXPECT_EQ(ModelPrivateDevmodeSize(), 1016);
    EXPECT_EQ(ModelDevmodeSize(), 1236);
    EXPECT_EQ(ModelExtendedAreaSize(), 5264);
    EXPECT_EQ(ModelWorkValueAreaSize(), 4236);
    EXPECT_EQ(ModelSettingsBufferSize(), 10736u);
    EXPECT_EQ(DmFixPrivateSizes(MakeTarget().get()), 6500);
}

TEST(Layout, PointerSlotsOfAnAlignedBuffer) {
    // The expected offsets are multiples of 8 counted from the base, so the base itself is aligned
    // to 8.
    alignas(8) static SettingsBuffer buffer;
    const BYTE* base = reinterpret_cast<const BYTE*>(&buffer);
    const struct {
        WORD key;
        ptrdiff_t offset;
    } rows[] = {{Key::rdmFontTable, 1584},
                {Key::rdmDeviceFont, 1592},
                {Key::rdmOptionFont, 1600},
                {Key::rdmInstOptionFont, 1608},
                {Key::rdmSrcPaperPrnLengthDot, 1584}};
    for (const auto& r : rows) {
        // The font slots follow each other in steps of 8 bytes. The key of the last row gets the
        // same slot as rdmFontTable, 1584.
        EXPECT_EQ(static_cast<const BYTE*>(ItemPointerSlot(&buffer, r.key)) - base, r.offset)
            << r.key;
    }
}

} // namespace

namespace {

// Ties kOurs to the model record, so the answers in the table also hold for the functions that
// take no identity.
TEST(Identity, TemplateModelIsTheOneTheTableUses) {
    const DmIdentity m = DmIdentityOf(ModelTemplateRecord());
    EXPECT_EQ(m.privateMagic, kOurs.privateMagic);
    EXPECT_EQ(m.privateVersion, kOurs.privateVersion);
    EXPECT_EQ(m.modelCode, kOurs.modelCode);
    EXPECT_EQ(m.driverType, kOurs.driverType);
    auto own = MakeTarget();
    EXPECT_EQ(DmIsOwnDevmode(own.get()), 1);
    // Only the low byte of 0x03F8 changes, which gives 0x03F0. The identity fields stay intact, so
    // the checks that include the size fail and the plain model check still passes.
    own->devmode.priv[DmPrivateOffset(kDmoPrivateSize)] = 0xF0; // privateSize 1008
    EXPECT_EQ(DmIsOwnDevmode(own.get()), 0);
    EXPECT_EQ(DmIsSameModelAndSize(own.get()), 0);
    EXPECT_EQ(DmIsSameModel(own.get()), 1);
}

} // namespace
