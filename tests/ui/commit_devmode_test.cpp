// The device mode a document sheet or a document-properties call hands back: which modes
// write it, where the collation fields go, and the job values that never travel in it.
#include "tests/ui/context_world.h"

#include "ui64/framework/document_properties.h"
#include "ui64/framework/sheet_state.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/model_tables.h"
#include "common/settings/item_values.h"
#include "common/settings/status_block.h"
#include "common/storage/paper_geometry.h"

#include <cstring>

namespace {

class CommitDevmodeTest : public UiContextWorld {
  protected:
    std::u16string Text(unsigned key) {
        WCHAR text[kTextBufferChars] = {};
        ItemGetString(ctx_, ItemFind(ctx_, key), text);
        return text;
    }
};

TEST_F(CommitDevmodeTest, ModesCollationAndJobValues) {
    struct Case {
        const char* name;
        DWORD mode;
        DWORD client;
        bool inCollate; // the caller's device mode asks for its own collation
        BYTE callSrc;
        bool written;     // the output device mode is written
        short outCollate; // its dmCollate (-1: as it came from the context)
        short ownCollate; // the context's own dmCollate afterwards (-1: unchanged)
    };
    const Case cases[] = {
        {"prompt only writes nothing", DM_PROMPT, kClientUi, false, 1, false, -1, -1},
        {"copy sets the output's collation", DM_COPY, kClientUi, false, 1, true, 1, -1},
        {"copy keeps a caller's own collation", DM_COPY, kClientUi, true, 0, true, -1, -1},
        {"copy from the user's defaults takes ours", DM_COPY, kClientUi, true, 1, true, 1, -1},
        {"update alone sets the context's own", DM_UPDATE, kClientUi, false, 1, true, -1, 1},
        {"update without a window is a copy", DM_UPDATE, kClientConvert, false, 1, true, 1, -1},
    };
    ASSERT_NE(Context(), nullptr);
    ASSERT_TRUE(DmIsCollateAvailable(ctx_));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(Context(), nullptr);
        ctx_->work->clientKind = k.client;
        ItemSetValue(ctx_, Key::rdmFuncSelectSort, 1);
        StateStoreCallSrc(ctx_, k.callSrc);
        DEVMODEW& own = ctx_->devmode->devmode.pub;
        own.dmFields &= ~DM_COLLATE;
        own.dmCollate = DMCOLLATE_FALSE;
        ItemSetString(ctx_, ItemFind(ctx_, Key::rdmJOBPassword), u"4711");
        ItemSetString(ctx_, ItemFind(ctx_, Key::rdmTelNo), u"0301234");

        std::vector<BYTE> in(1236), out(1236, 0xEE);
        std::memcpy(in.data(), &ctx_->devmode->devmode, 1236);
        auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
        if (k.inCollate) {
            dmIn->dmFields |= DM_COLLATE;
            dmIn->dmCollate = DMCOLLATE_FALSE;
        }
        UiSheetState* sheet = UiSheet(ctx_);
        sheet->sheetMode = k.mode;
        sheet->sheetDevmodeIn = dmIn;
        sheet->sheetDevmodeOut = reinterpret_cast<DEVMODEW*>(out.data());
        EXPECT_EQ(PageCommitDevMode(ctx_), 1);

        const auto* dmOut = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(out[0] != 0xEE, k.written);
        if (k.written && k.outCollate >= 0) {
            EXPECT_EQ(dmOut->dmCollate, k.outCollate);
            EXPECT_TRUE(dmOut->dmFields & DM_COLLATE);
        }
        if (k.written && k.outCollate < 0) {
            EXPECT_EQ(dmOut->dmCollate, DMCOLLATE_FALSE);
        }
        EXPECT_EQ(own.dmCollate, k.ownCollate < 0 ? DMCOLLATE_FALSE : k.ownCollate);
        // The job values go to the plug-in, never back to the caller; the fax number stays.
        const bool committed = (k.mode & (DM_UPDATE | DM_COPY)) != 0;
        EXPECT_EQ(Text(Key::rdmJOBPassword), committed ? u"" : u"4711");
        EXPECT_EQ(Text(Key::rdmTelNo), u"0301234");
    }
}

} // namespace
