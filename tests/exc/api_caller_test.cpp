// Status commands and capabilities as another program meets them: qorvexc.dll loaded from the
// printer's driver folder with its exports bound by name, on each model.
#include "interfaces/qorvdrv.h"
#include "interfaces/qorvexc.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/host_run.h"
#include "tests/support/test_world.h"
#include "win/winmod.h"
#include "win/winreg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

QORVDrvStatusValue Value(uint32_t value, uint32_t value2 = 0, uint32_t value3 = 0,
                         uint32_t onOff = 0) {
    QORVDrvStatusValue r{};
    r.version = 1;
    r.value = value;
    r.value2 = value2;
    r.value3 = value3;
    r.onOff = onOff;
    return r;
}

class ApiCaller : public TestWorld, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        if (HasFatalFailure())
            return;
        if (std::string(GetParam()) != "QK7700")
            InstallModel(GetParam());
        printer = std::string("ZOPRA ") + GetParam() + " QORV";
        printerName = std::u16string(printer.begin(), printer.end());
        HANDLE h = OpenTestPrinter(PRINTER_ACCESS_USE);
        const std::vector<BYTE> info = DriverInfo(h, 2);
        ClosePrinter(h);
        ASSERT_FALSE(info.empty());
        std::u16string path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
        path = path.substr(0, path.find_last_of(u'\\') + 1) + u"qorvexc.dll";
        module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
        enable = Bind<QORVDrvEnableFn>("QORVDrvEnable");
        init = Bind<QORVDrvInitFn>("QORVDrvInit");
        disable = Bind<QORVDrvHandleFn>("QORVDrvDisable");
        lastError = Bind<QORVDrvHandleFn>("QORVDrvGetLastError");
        getCaps = Bind<QORVDrvGetCapsFn>("QORVDrvGetCaps");
        setStatus = Bind<QORVDrvSetStatusFn>("QORVDrvSetStatus");
        getStatus = Bind<QORVDrvGetStatusFn>("QORVDrvGetStatus");
    }
    void TearDown() override {
        for (unsigned h : handles)
            disable(h);
        if (module != nullptr)
            FreeLibrary(module);
        TestWorld::TearDown();
    }
    template <typename Fn> Fn Bind(const char* name) {
        void* fn = reinterpret_cast<void*>(GetProcAddress(module, name));
        EXPECT_NE(fn, nullptr) << name;
        return reinterpret_cast<Fn>(fn);
    }
    // A session at interface version 16.
    unsigned Open() {
        const unsigned h = enable(printer.c_str());
        EXPECT_NE(h, 0u);
        const QORVDrvInitRecord record{0, 16};
        EXPECT_EQ(init(h, &record), 1);
        handles.push_back(h);
        return h;
    }
    // A capability's list: count, then the entries.
    std::vector<uint32_t> List(unsigned h, unsigned id) {
        const int n = getCaps(h, id, nullptr);
        EXPECT_GE(n, 0) << id << " error " << lastError(h);
        if (n <= 0)
            return {};
        std::vector<uint32_t> values(static_cast<size_t>(n));
        EXPECT_EQ(getCaps(h, id, values.data()), n);
        return values;
    }
    // A capability's names, count then fill.
    std::vector<std::string> Names(unsigned h, unsigned id, size_t width = 64) {
        const int n = getCaps(h, id, nullptr);
        EXPECT_GE(n, 0) << id << " error " << lastError(h);
        if (n <= 0)
            return {};
        std::vector<char> bytes(static_cast<size_t>(n) * width);
        EXPECT_EQ(getCaps(h, id, bytes.data()), n);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i)
            names.emplace_back(bytes.data() + static_cast<size_t>(i) * width);
        return names;
    }
    // A SET of a 32-byte value record: 0 applied, else the last error.
    int Set(unsigned h, unsigned id, QORVDrvStatusValue request) {
        return setStatus(h, id, &request, nullptr, 0) == 0 ? 0 : lastError(h);
    }
    // The interface's own user quality, under which colour commands are taken.
    void OwnUserQuality(unsigned h) {
        if (getCaps(h, 270, nullptr) > 0) {
            ASSERT_EQ(Set(h, 262, Value(0, 0, 160, 1)), 0);
        }
    }
    QORVDrvStatusValue Get(unsigned h, unsigned id) {
        QORVDrvStatusValue record{};
        EXPECT_EQ(getStatus(h, id, &record, 1), 32) << id << " error " << lastError(h);
        return record;
    }

    std::string printer;
    HMODULE module = nullptr;
    QORVDrvEnableFn enable = nullptr;
    QORVDrvInitFn init = nullptr;
    QORVDrvHandleFn disable = nullptr;
    QORVDrvHandleFn lastError = nullptr;
    QORVDrvGetCapsFn getCaps = nullptr;
    QORVDrvSetStatusFn setStatus = nullptr;
    QORVDrvGetStatusFn getStatus = nullptr;
    std::vector<unsigned> handles;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Models, ApiCaller, testing::Values("QK7700", "QK7600"));

namespace {

// The chapter record of version 1: switch, operation, entry number, page, kind, tray, print.
std::vector<uint8_t> Chapter(uint32_t on, uint32_t operation, uint32_t entry = 0, uint32_t page = 0,
                             uint32_t kind = 0) {
    std::vector<uint8_t> r(36, 0);
    const uint32_t fields[] = {1, on, operation, 0, entry, page, kind};
    std::memcpy(r.data(), fields, sizeof fields);
    return r;
}
uint32_t At(const std::vector<uint8_t>& record, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

// Entries added one by one can be deleted one by one and cleared, through the same command.
TEST_P(ApiCaller, ChaptersAreAddedDeletedAndCleared) {
    const unsigned h = Open();
    auto count = [&] {
        std::vector<uint8_t> got = Chapter(0, 0);
        EXPECT_EQ(getStatus(h, 67, got.data(), 1), 36) << lastError(h);
        return std::make_pair(At(got, 4), At(got, 12)); // switch, entries
    };
    for (uint32_t page : {3u, 5u, 9u}) {
        std::vector<uint8_t> add = Chapter(1, 1, 0, page, 1);
        ASSERT_EQ(setStatus(h, 67, add.data(), nullptr, 0), 0) << lastError(h);
    }
    EXPECT_EQ(count(), std::make_pair(1u, 3u));
    std::vector<uint8_t> remove = Chapter(1, 2, 2);
    ASSERT_EQ(setStatus(h, 67, remove.data(), nullptr, 0), 0) << lastError(h);
    EXPECT_EQ(count(), std::make_pair(1u, 2u));
    std::vector<uint8_t> second = Chapter(0, 0, 2);
    ASSERT_EQ(getStatus(h, 67, second.data(), 1), 36);
    EXPECT_EQ(At(second, 20), 9u);
    std::vector<uint8_t> clear = Chapter(1, 3);
    ASSERT_EQ(setStatus(h, 67, clear.data(), nullptr, 0), 0) << lastError(h);
    EXPECT_EQ(count(), std::make_pair(0u, 0u));
    // The last entry deleted turns the function off.
    std::vector<uint8_t> add = Chapter(1, 1, 0, 4, 1);
    ASSERT_EQ(setStatus(h, 67, add.data(), nullptr, 0), 0) << lastError(h);
    remove = Chapter(1, 2, 1);
    ASSERT_EQ(setStatus(h, 67, remove.data(), nullptr, 0), 0) << lastError(h);
    EXPECT_EQ(count(), std::make_pair(0u, 0u));
}

} // namespace

namespace {

// Each job action the printer offers goes on and off again and reads back as set; merge needs
// the job-binder application installed, and the actions the printer's hard disk.
TEST_P(ApiCaller, JobActionsChange) {
    {
        AsAdministrator admin;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TOLVA\\Zelmora\\Kolator", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD one = 1;
        ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&one), sizeof one),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    const unsigned h = Open();
    // Each action with the capability that says the printer has it: proof and locked print
    // need the hard disk.
    const struct {
        unsigned id, capability;
    } actions[] = {{29, 49}, {30, 50},  {31, 50},  {32, 52},
                   {33, 53}, {76, 121}, {77, 122}, {78, 123}};
    for (const auto [id, capability] : actions) {
        SCOPED_TRACE(id);
        if (getCaps(h, capability, nullptr) <= 0)
            continue;
        for (uint32_t value : {1u, 0u}) {
            EXPECT_EQ(Set(h, id, Value(value)), 0);
            EXPECT_EQ(Get(h, id).value, value);
        }
    }
    // A later change of something else keeps the action.
    if (getCaps(h, 50, nullptr) <= 0)
        return;
    ASSERT_EQ(Set(h, 30, Value(1)), 0);
    ASSERT_EQ(Set(h, 6, Value(2)), 0);
    EXPECT_EQ(Get(h, 30).value, 1u);
}

} // namespace

namespace {

// The network-key record: mode, then the key (33 bytes).
std::vector<uint8_t> NetworkKey(uint32_t mode, const char* key = "") {
    std::vector<uint8_t> r(44, 0);
    const uint32_t head[] = {1, mode};
    std::memcpy(r.data(), head, sizeof head);
    std::memcpy(r.data() + 8, key, std::strlen(key));
    return r;
}

// The administrator sets the authentication mode; a plain user is told he may not.
TEST_P(ApiCaller, OnlyTheAdministratorSetsTheAuthenticationMode) {
    const unsigned h = Open();
    const int offered = getCaps(h, 82, nullptr);
    ASSERT_GT(offered, 0);
    std::vector<uint8_t> request = NetworkKey(1);
    EXPECT_EQ(setStatus(h, 60, request.data(), nullptr, 0), -1);
    EXPECT_EQ(lastError(h), 14);
    std::vector<uint8_t> got(44, 0);
    ASSERT_EQ(getStatus(h, 60, got.data(), 1), 44);
    EXPECT_EQ(At(got, 4), 0u);

    AsAdministrator admin;
    for (uint32_t mode : {1u, 0u}) {
        request = NetworkKey(mode);
        EXPECT_EQ(setStatus(h, 60, request.data(), nullptr, 0), 0) << lastError(h);
        ASSERT_EQ(getStatus(h, 60, got.data(), 1), 44);
        EXPECT_EQ(At(got, 4), mode);
    }
    ASSERT_EQ(setStatus(h, 60, NetworkKey(1).data(), nullptr, 0), 0) << lastError(h);
    // Stored in printer data: another session reads it.
    ASSERT_EQ(getStatus(Open(), 60, got.data(), 1), 44);
    EXPECT_EQ(At(got, 4), 1u);
}

// Load sharing goes to every value it offers, in any order, and reads back as set.
TEST_P(ApiCaller, LoadSharingTakesEveryValueItOffers) {
    const unsigned h = Open();
    std::vector<uint32_t> offered = List(h, 93);
    ASSERT_FALSE(offered.empty());
    std::vector<uint32_t> order(offered.rbegin(), offered.rend());
    order.insert(order.end(), offered.begin(), offered.end());
    for (uint32_t value : order) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Set(h, 61, Value(value)), 0);
        EXPECT_EQ(Get(h, 61).value, value);
    }
}

} // namespace

namespace {

std::vector<uint8_t> Preset(uint32_t number) {
    std::vector<uint8_t> r(824, 0);
    const uint32_t version = 2;
    std::memcpy(r.data(), &version, 4);
    std::memcpy(r.data() + 816, &number, 4);
    return r;
}

// A favourite picked by its listed name is the one applied.
TEST_P(ApiCaller, FavouritesAreNamedByTheirNumbers) {
    const unsigned h = Open();
    const std::vector<uint32_t> numbers = List(h, 85);
    const std::vector<std::string> names = Names(h, 86);
    ASSERT_GE(numbers.size(), 2u);
    ASSERT_EQ(names.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        EXPECT_FALSE(names[i].empty());
        std::vector<uint8_t> record = Preset(numbers[i]);
        ASSERT_EQ(getStatus(h, 56, record.data(), 2), 824) << lastError(h);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 264), names[i]);
        record = Preset(numbers[i]);
        ASSERT_EQ(setStatus(h, 56, record.data(), nullptr, 0), 0) << lastError(h);
        record = Preset(0);
        ASSERT_EQ(getStatus(h, 56, record.data(), 2), 824) << lastError(h);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 264), names[i]);
    }
}

} // namespace

namespace {

// Every offered print method is taken with the fields its kind of job needs, and reads back.
TEST_P(ApiCaller, EveryOfferedPrintMethodIsTaken) {
    const unsigned h = Open();
    const std::vector<uint32_t> methods = List(h, 18);
    ASSERT_FALSE(methods.empty());
    auto flagsOf = [](uint32_t method) -> uint32_t {
        switch (method) {
        case 1:
            return 0x1 | 0x2; // user id, job password
        case 3:
            return 0x1 | 0x4 | 0x8 | 0x10; // user id, stored password, owner, document
        case 5:
            return 0x20; // merge file
        case 7:
            return 0x40; // overlay file
        case 8:
            return 0x1 | 0x200; // user id, document
        case 9:
            return 0x1 | 0x400 | 0x800; // and the stored password
        case 10:
            return 0x1 | 0x1000 | 0x2000;
        default:
            return 0x1 | 0x2;
        }
    };
    for (uint32_t method : methods) {
        SCOPED_TRACE(method);
        std::vector<uint8_t> r(408, 0);
        const uint32_t head[] = {2, method, flagsOf(method)};
        std::memcpy(r.data(), head, sizeof head);
        std::memcpy(r.data() + 12, "User1", 5);
        std::memcpy(r.data() + 21, "1234", 4);
        std::memcpy(r.data() + 26, "5678", 4);
        std::memcpy(r.data() + 31, "Owner", 5);
        std::memcpy(r.data() + 48, "Report", 6);
        std::memcpy(r.data() + 65, "merged", 6);
        const std::string overlay = "C:\\Windows\\Temp\\form.rpo";
        std::memcpy(r.data() + 130, overlay.data(), overlay.size());
        std::memcpy(r.data() + 399, "24680", 5);
        EXPECT_EQ(setStatus(h, 10, r.data(), nullptr, 0), 0) << lastError(h);
        std::vector<uint8_t> got(408, 0);
        ASSERT_EQ(getStatus(h, 10, got.data(), 2), 408) << lastError(h);
        EXPECT_EQ(At(got, 4), method);
    }
}

// A custom size's sides go in and come back in the unit the printer shows sizes in, hundredths
// of an inch or tenths of a millimetre, within the model's limits of 90-305 by 148-1260 mm; the
// device mode holds them in tenths of a millimetre (an inch side as the tenth that reads back
// as the same hundredth).
TEST_P(ApiCaller, CustomSizesAreInTheSessionsUnit) {
    struct Row {
        uint32_t width, length; // the request
        bool taken;
        uint32_t gotWidth = 0, gotLength = 0; // GET 7
        short dmWidth = 0, dmLength = 0;      // the device mode
    };
    const struct {
        const char* unit;
        std::vector<Row> rows;
        std::vector<uint32_t> bypassLimits; // GET 63 of the bypass tray
    } units[] = {
        {"RDMUNIT_INCH",
         {
             {850, 1100, true, 850, 1100, 2159, 2794},   // Letter
             {1100, 1000, true, 1000, 1100, 2540, 2794}, // the shorter side first
             {851, 1101, true, 851, 1101, 2162, 2797},   // 216.15 by 279.65 mm
             {354, 600, true, 354, 600, 900, 1524},      // 89.9 mm held as 90.0
             {353, 1100, false},                         // 89.7 mm
             {1201, 1300, false},                        // 305.1 mm
         },
         {4961, 583, 1201, 355, 1201, 583, 1201, 583}},
        {"RDMUNIT_MM",
         {
             {2159, 2794, true, 2159, 2794, 2159, 2794},
             {1000, 1500, true, 1000, 1500, 1000, 1500},
             {850, 1100, false},
             {3051, 4000, false},
         },
         {12600, 1480, 3051, 900, 3051, 1480, 3051, 1480}},
    };
    auto getDevmode = Bind<QORVDrvGetDevmodeFn>("QORVDrvGetDevmode");
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        std::string out;
        ASSERT_EQ(
            RunHost("--root '" + root + "' --admin set '" + printer + "' rdmDspUnit=" + u.unit,
                    &out),
            0)
            << out;
        const unsigned h = Open();
        for (const Row& row : u.rows) {
            SCOPED_TRACE(testing::Message() << row.width << " x " << row.length);
            const QORVDrvStatusValue before = Get(h, 7);
            ASSERT_EQ(Set(h, 7, Value(256, row.width, row.length)), row.taken ? 0 : 7);
            const QORVDrvStatusValue got = Get(h, 7);
            if (!row.taken) {
                EXPECT_EQ(std::tie(got.value, got.value2, got.value3),
                          std::tie(before.value, before.value2, before.value3));
                continue;
            }
            EXPECT_EQ(std::tie(got.value, got.value2, got.value3),
                      std::make_tuple(256u, row.gotWidth, row.gotLength));
            std::vector<uint8_t> bytes(static_cast<size_t>(getDevmode(h, 4, nullptr)));
            ASSERT_GT(getDevmode(h, 4, bytes.data()), 0);
            DEVMODEW dm;
            std::memcpy(&dm, bytes.data(), sizeof dm);
            EXPECT_EQ(std::tie(dm.dmPaperSize, dm.dmPaperWidth, dm.dmPaperLength),
                      std::make_tuple(short{256}, row.dmWidth, row.dmLength));
        }
        std::vector<uint8_t> r(56, 0);
        const uint32_t head[] = {1, 4};
        std::memcpy(r.data(), head, sizeof head);
        ASSERT_EQ(getStatus(h, 63, r.data(), 1), 56) << lastError(h);
        std::vector<uint32_t> limits;
        for (size_t at = 24; at < 56; at += 4)
            limits.push_back(At(r, at));
        EXPECT_EQ(limits, u.bypassLimits);
    }
}

// The size limits of the bypass tray, in tenths of a millimetre (the larger side rounded up):
// lengths 1480-12600 by widths 900-3051, and a square 1480-3051 the other way.
TEST_P(ApiCaller, EachTrayGivesItsOwnSizeLimits) {
    const unsigned h = Open();
    QORVDrvStatusValue custom = Value(256, 2000, 2800);
    ASSERT_EQ(Set(h, 7, custom), 0);
    for (uint32_t tray : List(h, 2)) {
        SCOPED_TRACE(tray);
        std::vector<uint8_t> r(56, 0);
        const uint32_t head[] = {1, tray};
        std::memcpy(r.data(), head, sizeof head);
        ASSERT_EQ(getStatus(h, 63, r.data(), 1), 56) << lastError(h);
        std::vector<uint32_t> limits;
        for (size_t at = 24; at < 56; at += 4)
            limits.push_back(At(r, at));
        if (tray == 4)
            EXPECT_EQ(limits,
                      (std::vector<uint32_t>{12600, 1480, 3051, 900, 3051, 1480, 3051, 1480}));
        else
            EXPECT_EQ(limits, std::vector<uint32_t>(8, 0));
    }
}

} // namespace

namespace {

// The whole bundle is built, each of its capabilities answering.
TEST_P(ApiCaller, TheCapabilityBundleIsBuilt) {
    const unsigned h = Open();
    const int reference = getCaps(h, QORVDRV_CAPS_BUILD_BUNDLE, nullptr);
    ASSERT_NE(reference, 0) << lastError(h);
    auto* bundle =
        reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(reference)));
    int32_t matching = 0;
    std::memcpy(&matching, bundle + 760, sizeof matching);
    EXPECT_EQ(matching, getCaps(h, 276, nullptr));
    EXPECT_EQ(getCaps(h, QORVDRV_CAPS_FREE_BUNDLE, bundle), 1);
}

// Colour matching, where the model offers it: each method and intent listed is taken.
TEST_P(ApiCaller, ColourMatchingOffersWhatItTakes) {
    const unsigned h = Open();
    if (getCaps(h, 276, nullptr) <= 0)
        return;
    OwnUserQuality(h);
    ASSERT_EQ(Set(h, 265, Value(1)), 0);
    for (uint32_t type : List(h, 277)) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Set(h, 266, Value(type)), 0);
    }
    const std::vector<uint32_t> intents = List(h, 278);
    EXPECT_EQ(Names(h, 279).size(), intents.size());
    for (uint32_t intent : intents) {
        SCOPED_TRACE(intent);
        QORVDrvStatusValue r = Value(0, intent);
        EXPECT_EQ(Set(h, 267, r), 0);
    }
}

// The colour-matching modes: the model's own and then each stored profile once, every one
// taken by its command and named.
TEST_P(ApiCaller, ColourMatchingModesListEachProfileOnce) {
    const unsigned h = Open();
    const std::vector<uint32_t> modes = List(h, 281);
    const std::vector<std::string> names = Names(h, 282);
    if (modes.empty())
        return;
    EXPECT_EQ(names.size(), modes.size());
    std::vector<uint32_t> sorted = modes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    OwnUserQuality(h);
    ASSERT_EQ(Set(h, 265, Value(0)), 0);
    for (size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(modes[i]);
        EXPECT_FALSE(i < names.size() && names[i].empty());
        QORVDrvStatusValue r = Value(0, modes[i]);
        EXPECT_EQ(Set(h, 269, r), 0);
    }
}

// A back cover of each kind reads back as set: blank (1), printed on the front (2), on both
// sides (3, with duplex), and off.
TEST_P(ApiCaller, BackCoversReadBackAsSet) {
    const unsigned h = Open();
    if (getCaps(h, 96, nullptr) <= 0)
        return;
    ASSERT_EQ(Set(h, 15, Value(1, 0, 0, 1)), 0);
    const std::vector<uint32_t> trays = List(h, 2);
    ASSERT_FALSE(trays.empty());
    for (uint32_t kind : {1u, 2u, 3u, 0u}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Set(h, 64, Value(kind, trays.back())), 0);
        EXPECT_EQ(Get(h, 64).value, kind);
    }
}

// The memory the printer is set up with, as its choice's text.
TEST_P(ApiCaller, TheMemorySizeIsGiven) {
    auto getExclusive = Bind<ExcGetExclusiveFn>("ExcGetExclusive");
    auto freeExclusive = Bind<ExcFreeExclusiveFn>("ExcFreeExclusive");
    auto getValue = Bind<ExcGetPrinterTextFn>("ExcGetPrinterValue");
    ExcHandle* exc = getExclusive(printer.c_str());
    ASSERT_NE(exc, nullptr);
    char text[32] = {};
    int size = 0;
    getValue(exc, "MEMORYSIZE", sizeof text, text, &size);
    freeExclusive(exc);
    EXPECT_EQ(std::string(text), std::string(GetParam()) == "QK7700" ? "1024" : "512");
    EXPECT_EQ(size, static_cast<int>(std::strlen(text)) + 1);
}

} // namespace

namespace {

// The N-up kinds and types: each type once, under its own kind, and each taken by the N-up
// command.
TEST_P(ApiCaller, NupTypesAreListedOnceEach) {
    const unsigned h = Open();
    const std::vector<uint32_t> types = List(h, 106);
    ASSERT_GE(types.size(), 2u);
    std::vector<uint32_t> sorted = types;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (uint32_t type : types) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Set(h, 14, Value(type, 0, 0, type != 0 ? 1 : 0)), 0);
    }
}

} // namespace

namespace {

// Each output tray listed is taken by the output-tray command and reads back.
TEST_P(ApiCaller, OutputTraysListedAreTaken) {
    const unsigned h = Open();
    const std::vector<uint32_t> trays = List(h, 6);
    ASSERT_FALSE(trays.empty());
    EXPECT_EQ(Names(h, 7).size(), trays.size());
    for (uint32_t tray : trays) {
        SCOPED_TRACE(tray);
        EXPECT_EQ(Set(h, 4, Value(tray)), 0);
        EXPECT_EQ(Get(h, 4).value, tray);
    }
}

} // namespace

namespace {

// A printer whose description gives the image shift no margins starts each session with the
// shift direction and its margin at their defaults, whatever was stored: another program (here
// qorvhost api, a process of its own that reads the description afresh) reads no shift.
TEST_P(ApiCaller, ASessionWithoutShiftMarginsStartsWithoutAShift) {
    const std::string host = "--root '" + root + "' ";
    std::string out;
    ASSERT_EQ(RunHost(host + "--admin set '" + printer +
                          "' rdmFuncSelectMargin=1 rdmShiftDir=RDMSHIFT_RIGHT rdmShiftMarginX=118",
                      &out),
              0)
        << out;
    const unsigned h = Open();
    ASSERT_EQ(Get(h, 18).value, 2u) << "shifted to the right";

    const std::string folder = qorv::MachineHostPath(qorv::MachineDriverFolder()) + "/";
    const std::string file = folder + (std::string(GetParam()) + "ZP.QDF");
    std::string text = FileBytes(file);
    const size_t from = text.find("*OpenUI *KMD_rdmShiftMarginX:");
    const size_t to = text.find("*CloseUI: *KMD_rdmShiftMarginX", from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    text.erase(from, to - from + std::strlen("*CloseUI: *KMD_rdmShiftMarginX"));
    std::ofstream(file, std::ios::binary) << text;
    std::remove((folder + std::string(GetParam()) + "ZP.BCS").c_str());
    out.clear();
    ASSERT_EQ(RunHost(host + "api '" + printer + "' get 18", &out), 0) << out;
    EXPECT_NE(out.find("version 1, value 0, value2 0, value3 0,"), std::string::npos) << out;
}

} // namespace
