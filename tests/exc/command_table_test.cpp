// The command table: its shape and the invariants the engine relies on, the condition walk,
// and the values a key offers now for what the device reports and the administrator locks.
#include "tests/support/eval_fixture.h"

#include "common/catalogue/command_table.h"
#include "common/catalogue/key_ids.h"
#include "common/rules/command_values.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const CommandEntry* Command(const char* keyword) {
    for (const CommandEntry& c : CmdGetCommandTable())
        if (std::strcmp(c.keyword, keyword) == 0)
            return &c;
    return nullptr;
}

class CommandTable : public EvalWorld {
  protected:
    void Put(unsigned key, int64_t value) {
        ASSERT_TRUE(ItemSetValue(ctx, key, static_cast<uint64_t>(value))) << key;
    }
    std::vector<uint32_t> Values(unsigned key, int expectedResult = 0) {
        DWORD count = 0xDEAD;
        const int query = CmdListSupportedValues(ctx, key, 0, nullptr, &count);
        EXPECT_EQ(query, count ? 1 : 0);
        std::vector<uint32_t> values(count + 1, 0xFFFFFFFF);
        DWORD listed = 0xDEAD;
        EXPECT_EQ(CmdListSupportedValues(ctx, key, count, values.data(), &listed), expectedResult);
        EXPECT_EQ(listed, count);
        EXPECT_EQ(values[count], 0xFFFFFFFFu) << "written past the count";
        values.resize(count);
        return values;
    }
    std::vector<std::string> Texts(unsigned key) {
        int size = -1;
        const int result = CmdListSupportedTexts(ctx, key, 0, nullptr, &size);
        EXPECT_EQ(result, size ? 1 : 0);
        std::vector<std::string> texts;
        if (size == 0)
            return texts;
        std::vector<char> buffer(size);
        EXPECT_EQ(CmdListSupportedTexts(ctx, key, size, buffer.data(), &size), 0);
        EXPECT_EQ(buffer[size - 1], '\0');
        for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
            texts.emplace_back(p);
        return texts;
    }
};

// Row counts of every table-valued command, as the command set defines them.
TEST_F(CommandTable, CommandsAndTheirValueLists) {
    const std::map<std::string, size_t> rows = {
        {"COLLATE", 3},          {"OUTBIN", 8},           {"TRAY", 7},
        {"DUPLEX", 2},           {"STAPLE", 8},           {"PUNCH", 4},
        {"TRAYPAPER1", 13},      {"TRAYPAPER2", 13},      {"TRAYPAPER3", 13},
        {"TRAYPAPER4", 13},      {"LCTPAPER1", 13},       {"MANUALPAPER", 16},
        {"TRAYPAPERORIENT1", 2}, {"TRAYPAPERORIENT2", 2}, {"TRAYPAPERORIENT3", 2},
        {"TRAYPAPERORIENT4", 2}, {"LCTPAPERORIENT1", 2},  {"MANUALPAPERORIENT", 2},
        {"TRAYPAPERMEDIA1", 11}, {"TRAYPAPERMEDIA2", 11}, {"TRAYPAPERMEDIA3", 11},
        {"TRAYPAPERMEDIA4", 11}, {"LCTPAPERMEDIA1", 11},  {"MANUALPAPERMEDIA", 11},
        {"APLPAGESIZE", 14},     {"APLPAGELAYOUT", 2},    {"PAPER", 26},
        {"SCALETYPE", 3},        {"BINDING", 9},          {"NUP", 16},
        {"NUPENCLOSURE", 2},     {"MEDIATYPE", 11},       {"DSTRESOLUTIONH", 2},
        {"DSTRESOLUTIONW", 2},   {"SRCRESOLUTIONH", 2},   {"SRCRESOLUTIONW", 2},
        {"COLORSELECT", 2},      {"SIMPLEXBINDING", 4},   {"PUNCHHOLE", 1},
        {"BOOKLET", 3}};
    const auto table = CmdGetCommandTable();
    ASSERT_EQ(table.size(), 48u);
    EXPECT_STREQ(table.front().keyword, "COLLATE");
    EXPECT_STREQ(table.back().keyword, "BOOKLET");
    std::set<std::string> keywords;
    for (const CommandEntry& c : table) {
        SCOPED_TRACE(c.keyword);
        EXPECT_TRUE(keywords.insert(c.keyword).second) << "named twice";
        EXPECT_TRUE(c.dependents.empty() && c.condition.empty());
        const auto it = rows.find(c.keyword);
        if (c.flags & kCmdFromTable) {
            ASSERT_NE(it, rows.end());
            EXPECT_EQ(c.values.size(), it->second);
            EXPECT_EQ(c.kind, kCmdKindChoice);
        } else {
            EXPECT_EQ(it, rows.end());
            EXPECT_TRUE(c.values.empty());
        }
        // A key the engine writes is a setting of the catalogue (724 is the handle's own).
        if (c.key != 0 && c.key != kCmdBookletKey) {
            EXPECT_NE(ItemFind(ctx, c.key), nullptr);
        }
        if (c.number != nullptr) {
            EXPECT_EQ(c.kind, kCmdKindNumber);
        }
    }
    EXPECT_EQ(Command("FORCEFEED")->key, 0u);
    EXPECT_EQ(Command("FORCEFEED")->flags, kCmdComputedFeed);
    EXPECT_EQ(Command("BINDING")->flags & kCmdBookletBinding, kCmdBookletBinding);
    EXPECT_EQ(Command("BOOKLET")->flags & kCmdBooklet, kCmdBooklet);
    EXPECT_NE(Command("PAPERSCALEH")->number, nullptr);
    EXPECT_NE(Command("PAPERSCALEW")->number, nullptr);
}

// What the engine relies on in every row: texts are single tokens that fit the reader's
// buffers, an alias row shares the text of a visible row, a text names one value unless its
// rows are told apart by a condition or an alias flag, and every key a row reads or writes is
// a setting.
TEST_F(CommandTable, RowsKeepTheEnginesInvariants) {
    for (const CommandEntry& c : CmdGetCommandTable()) {
        SCOPED_TRACE(c.keyword);
        EXPECT_LT(std::strlen(c.keyword), 272u);
        std::set<std::string> visible;
        std::set<int32_t> values;
        for (const CommandValueRow& row : c.values) {
            SCOPED_TRACE(row.text);
            ASSERT_NE(row.text, nullptr);
            EXPECT_GT(std::strlen(row.text), 0u);
            EXPECT_EQ(std::strcspn(row.text, " \t\r\n"), std::strlen(row.text));
            EXPECT_TRUE(values.insert(row.value).second) << "value twice: " << row.value;
            if (!(row.flags & kCmdRowAlias)) {
                EXPECT_TRUE(visible.insert(row.text).second) << "text twice";
            }
            for (CommandTerms terms : {row.condition, row.dependents}) {
                for (const CommandCondTerm& t : terms) {
                    EXPECT_NE(ItemFind(ctx, t.key), nullptr) << t.key;
                }
            }
            // A condition's last term closes its last group.
            if (!row.condition.empty()) {
                EXPECT_EQ(row.condition.back().link, kCmdLinkGroupEnd);
            }
            if (row.flags & kCmdRowSwitchOff && c.key != Key::rdmFuncSelectPunch) {
                EXPECT_FALSE(row.dependents.empty()) << "an off row changes its dependents";
            }
        }
        for (const CommandValueRow& row : c.values)
            if (row.flags & kCmdRowAlias) {
                EXPECT_TRUE(visible.count(row.text)) << row.text << " aliases no visible row";
            }
    }
}

TEST_F(CommandTable, SideTables) {
    const std::vector<uint32_t> required(CmdGetRequiredKeys().begin(), CmdGetRequiredKeys().end());
    EXPECT_EQ(required, (std::vector<uint32_t>{8, 7, 46, 13}));
    for (uint32_t key : required) {
        const CommandEntry* c = CmdFindCommandForKey(ctx, key, kCmdAccessBase);
        ASSERT_NE(c, nullptr) << key;
    }
    EXPECT_EQ(CmdMapAliasKey(Key::rdmFuncSelectSort), Key::rdmSortType);
    EXPECT_EQ(CmdMapAliasKey(Key::rdmSortType), 0u);
    ASSERT_EQ(CmdGetFeedValues().size(), 3u);
    EXPECT_STREQ(CmdGetFeedValues()[0], "SEF");
    EXPECT_STREQ(CmdGetFeedValues()[2], "ALL");
    ASSERT_EQ(CmdGetWatermarkRows().size(), 18u);
    EXPECT_EQ(CmdGetWatermarkRows()[2].key, int32_t(Key::wdmWmPage));
    EXPECT_EQ(CmdGetWatermarkRows()[2].skip, 2);
    EXPECT_EQ(CmdGetWatermarkRows()[5].key, 0);
    EXPECT_STREQ(CmdWatermarkWord(0), "WMKORDER");
    EXPECT_STREQ(CmdWatermarkWord(1), "PAPER");
    EXPECT_EQ(CmdWatermarkWord(2), nullptr);
    // Reported options read as configured ones; the ranges' edges and a key between them.
    const std::pair<uint32_t, uint32_t> mapped[] = {
        {Key::rdmOutputOptionTypeFin2000, Key::rdmOutOptionSupportFin2000},
        {Key::rdmSourceOptionTypeDuplex, Key::rdmInOptionSupportDuplex},
        {10045, 275},
        {10013, 0},
        {10110, 0},
        {10289, 0},
        {10322, 479},
        {10353, 510},
        {10354, 0}};
    for (auto [key, expected] : mapped) {
        EXPECT_EQ(CmdMapConditionKey(key), expected) << key;
    }
    EXPECT_EQ(CmdModelValueTableCount(), 8);
    for (int i = 0; i < CmdModelValueTableCount(); ++i) {
        const ModelValueLockRow& row = CmdGetModelValueTable()[i];
        EXPECT_EQ(row.lockBitKey, 10419 + i) << i;
        EXPECT_EQ(row.lockedValueKey, 1202 + i);
    }
}

// The walk over condition groups: SHIFT needs the finisher and (a disk or one of three memory
// sizes); TRAY3 a one-step unit or a bank; the mapped walk reads the configured options and
// passes over keys outside its ranges.
TEST_F(CommandTable, ConditionsReadGroupsOfAlternatives) {
    const CommandTerms shift = Command("COLLATE")->values[1].condition;
    const CommandTerms tray3 = Command("TRAY")->values[3].condition;
    const CommandTerms enclosure = Command("NUPENCLOSURE")->values[0].condition;
    struct Case {
        int finisher, disk, memory;
        int holds;
    };
    for (const Case& c :
         {Case{0, 0, 1024, 0}, Case{1, 0, 1024, 0}, Case{0, 1, 384, 0}, Case{1, 1, 1024, 1},
          Case{1, 0, 320, 1}, Case{1, 0, 512, 1}, Case{1, 0, 256, 0}}) {
        SCOPED_TRACE(testing::Message() << c.finisher << c.disk << " " << c.memory);
        Put(Key::rdmOutputOptionTypeFin2000, c.finisher);
        Put(Key::rdmOutputOptionTypeHDD, c.disk);
        Put(Key::rdmPrinterMemory, c.memory);
        EXPECT_EQ(CmdConditionHolds(ctx, shift), c.holds);
    }
    for (int step : {0, 1})
        for (int bank : {0, 1}) {
            Put(Key::rdmSourceOptionType1Step, step);
            Put(Key::rdmSourceOptionTypeBank, bank);
            Put(Key::rdmInOptionSupport1Step, 0);
            Put(Key::rdmInOptionSupportBank, 0);
            EXPECT_EQ(CmdConditionHolds(ctx, tray3), step || bank) << step << bank;
            EXPECT_EQ(CmdConditionHoldsMapped(ctx, tray3), 0) << step << bank;
            Put(Key::rdmInOptionSupport1Step, step);
            Put(Key::rdmInOptionSupportBank, bank);
            EXPECT_EQ(CmdConditionHoldsMapped(ctx, tray3), step || bank) << step << bank;
        }
    Put(Key::rdmFuncSelectNup, 0);
    EXPECT_EQ(CmdConditionHolds(ctx, enclosure), 0);
    EXPECT_EQ(CmdConditionHoldsMapped(ctx, enclosure), 1);
    EXPECT_EQ(CmdConditionHolds(ctx, CommandTerms{}), 1);
}

TEST_F(CommandTable, ValuesOfferedFollowTheReportedOptions) {
    Put(Key::rdmOutputOptionTypeFin2000, 0);
    Put(Key::rdmOutputOptionTypeHDD, 0);
    Put(Key::rdmPrinterMemory, 1024);
    // Without a sort type collation offers its off value alone.
    EXPECT_EQ(Values(Key::rdmSortType), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Texts(Key::rdmFuncSelectPunch), (std::vector<std::string>{}));
    Put(Key::rdmOutputOptionTypeFin2000, 1);
    EXPECT_EQ(Values(Key::rdmSortType), (std::vector<uint32_t>{0}));
    Put(Key::rdmOutputOptionTypeHDD, 1);
    EXPECT_EQ(Values(Key::rdmSortType), (std::vector<uint32_t>{1, 4, 0}));
    EXPECT_EQ(Texts(Key::rdmFuncSelectPunch), (std::vector<std::string>{"JP2"}));
    DWORD found = 7;
    EXPECT_EQ(CmdCollectKeyValues(ctx, Key::rdmSortType, 0, nullptr, &found, 1), 1);
    EXPECT_EQ(found, 2u);
    // The paper offers its custom slots beside the custom size.
    const std::vector<uint32_t> paper = Values(Key::rdmOutPaperSize);
    ASSERT_EQ(paper.size(), 26u);
    EXPECT_EQ(paper[15], 448u);
    EXPECT_EQ(paper[16], 384u);
    // A key without a command, and one whose command is printer information only.
    EXPECT_EQ(Values(Key::dmCopies), (std::vector<uint32_t>{}));
    EXPECT_EQ(Values(Key::rdmTray1Paper), (std::vector<uint32_t>{}));
    EXPECT_EQ(Texts(Key::dmCopies).size(), 0u);
    EXPECT_EQ(Texts(Key::dmPaperSize).size(), 14u);
}

TEST_F(CommandTable, LocksNarrowTheOfferedValues) {
    Put(Key::rdmLock000InfoBitTray, 1);
    Put(Key::wdmLock001Info, 3);
    EXPECT_EQ(Values(Key::dmDefaultSource), (std::vector<uint32_t>{3}));
    // A locked value the list does not have leaves the list as it is.
    Put(Key::wdmLock001Info, 99);
    EXPECT_EQ(Values(Key::dmDefaultSource), (std::vector<uint32_t>{7, 1, 3}));
    Put(Key::rdmLock000InfoBitTray, 0);

    Put(Key::rdmLock000InfoBitNupKind, 1);
    Put(Key::wdmLock003Info, 2);
    EXPECT_EQ(Values(Key::rdmNUPType), (std::vector<uint32_t>{33, 37, 34, 38}));
    Put(Key::rdmLock000InfoBitNupKindAll, 1);
    std::vector<uint32_t> all = Values(Key::rdmNUPType);
    EXPECT_EQ(all.size(), 15u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
    // The texts are not narrowed by the locks' value table, only by the N-up rule.
    EXPECT_EQ(Texts(Key::rdmNUPType).size(), 15u);
}

} // namespace
