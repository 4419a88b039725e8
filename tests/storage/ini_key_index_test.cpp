// The index of a section's lines by key matches keys as the private-profile functions do:
// without regard to case (also of accented Latin letters), whole keys only, the first line of
// a key winning.
#include <gtest/gtest.h>

#include <string>

#include "common/storage/ini_key_index.h"

namespace {

TEST(IniKeyIndex, FindsKeysAsProfileCallsMatchThem) {
    IniKeyIndex keys;
    ASSERT_TRUE(keys.Add(u"dmCopies", 0));
    ASSERT_TRUE(keys.Add(u"DMCOPIES", 1)); // the same key again: the first line stays
    ASSERT_TRUE(keys.Add(u"Caf\u00e9", 2));
    ASSERT_TRUE(keys.Add(u"", 3));
    ASSERT_TRUE(keys.Add(u"dmCopie", 4));
    const struct {
        std::u16string key;
        int32_t line;
    } cases[] = {
        {u"dmcopies", 0}, {u"DmCopies", 0}, {u"CAF\u00c9", 2},  {u"caf\u00e9", 2}, {u"Cafe", -1},
        {u"", 3},         {u"dmCopie", 4},  {u"dmCopiesX", -1}, {u"dmCopie ", -1}, {u"copies", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
        EXPECT_EQ(keys.Find(c.key), c.line);
    }
}

// Hundreds of keys, as a save pass of the work values writes: each is found at its own line.
TEST(IniKeyIndex, ManyKeysEachAtItsLine) {
    IniKeyIndex keys;
    for (int i = 0; i < 600; ++i) {
        std::string name = "wdmKey" + std::to_string(i);
        ASSERT_TRUE(keys.Add(std::u16string(name.begin(), name.end()), i));
    }
    for (int i = 0; i < 600; ++i) {
        std::string name = "WDMKEY" + std::to_string(i);
        EXPECT_EQ(keys.Find(std::u16string(name.begin(), name.end())), i);
    }
    EXPECT_EQ(keys.Find(u"wdmKey600"), -1);
}

} // namespace
