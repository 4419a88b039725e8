// Job and page control: DrvStartDoc, DrvStartPage, DrvSendPage and DrvEndDoc.
#include "gr64/job.h"

#include "common/catalogue/item_def.h"
#include "common/catalogue/key_ids.h"
#include "common/catalogue/settings_context.h"
#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode.h"
#include "common/storage/devmode_default.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/ini_file.h"
#include "gr64/channel.h"
#include "gr64/ddi.h"
#include "gr64/draw.h"
#include "gr64/header.h"
#include "gr64/job_settings.h"
#include "gr64/stream.h"
#include "gr64/text.h"
#include "win/winspool.h"
#include "win/wintext.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns the driver's document and page calls into blocks and records on the device's stream.
// DrvStartDoc reloads the settings, binds the output and stores the job name, but the job's
// opening lines wait until DrvStartPage opens the first page or resumes a carried-over document.
// Each page is then bracketed by a start group and begin record, and by an end record and end
// group from DrvSendPage. The flags in pdev->state and the page number link the calls: they decide
// what is sent, what is repeated and whether an abort is reported.
constexpr DWORD kJobMergeFlags = 0x20008;
constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
constexpr char kJobNameSuffix[] = "\"\r\n";
// The whole line stays within 255 bytes: 20 for the prefix, 3 for the suffix, leaving 232 for the
// name.
constexpr int kJobNameMax = 255 - 20 - 3;
// A job name is kept to this many bytes: far more than the line takes, well inside 16 bits.
constexpr size_t kJobNameKeep = 4096;

uint64_t key(const Pdev* pdev, unsigned id) {
    return ItemGetValue(pdev->settings, id, nullptr);
}

// Pointer and length are cleared together, so a second call finds nothing to free.
void freeJobName(Pdev* pdev) {
    if (pdev->jobName)
        GrPoolFree(pdev->pool, pdev->jobName);
    pdev->jobName = nullptr;
    pdev->jobNameLength = 0;
}

// Overwrites the stored pointer without freeing it, so callers run freeJobName first. If the
// allocation fails the job simply has no name, and no name line is sent.
void setJobName(Pdev* pdev, const WCHAR* name) {
    size_t chars = 0;
    while (name[chars] && chars < kJobNameKeep)
        ++chars;
    WString kept(name, chars);
    // Two bytes per UTF-16 unit leave room for double-byte characters. At the limit this is (4096
    // + 1) * 2 = 8194 bytes, which a 16-bit length can still hold.
    size_t size = (chars + 1) * 2;
    auto* block = static_cast<char*>(GrPoolAlloc(pdev->pool, size));
    if (!block)
        return;
    int n = GrUnicodeToAnsiName(kept.c_str(), block, static_cast<int>(size));
    pdev->jobName = block;
    pdev->jobNameLength = static_cast<int16_t>(n);
}

// The document name of the spooler's job, when it has a non-empty one.
WString spoolerDocumentName(Pdev* pdev, DWORD jobId) {
    DWORD needed = 0;
    // The first call passes no buffer and only learns the size, which covers the structure and the
    // strings stored behind it.
    GetJobW(pdev->printer, jobId, 2, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_2W))
        return {};
    auto* info = static_cast<JOB_INFO_2W*>(GrPoolAlloc(pdev->pool, needed));
    if (!info)
        return {};
    WString name;
    if (GetJobW(pdev->printer, jobId, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) &&
        info->pDocument)
        name = info->pDocument;
    // pDocument points into this block, so the name is taken before the block is released.
    GrPoolFree(pdev->pool, info);
    return name;
}

// Needs a positive jobNameLength, which DrvStartPage checks: a negative one would turn into a huge
// size_t here and be cut to 232 rather than to zero.
int sendJobNameLine(Pdev* pdev) {
    size_t n = std::min<size_t>(static_cast<size_t>(pdev->jobNameLength), kJobNameMax);
    auto* copy = static_cast<char*>(GrPoolAlloc(pdev->pool, n ? n : 1));
    if (!copy)
        return 0;
    // A double-byte pair is kept whole or dropped whole; quotes become apostrophes and control
    // bytes are dropped, so the name cannot end the line early.
    size_t copied = GrPjlFilter(pdev->jobName, n, copy, '\'');
    PageStream* s = &pdev->stream;
    // The block length counts the filtered name, not the stored one, and must match the three
    // writes below. A 300-byte name is cut to 232, and if the filter drops two bytes the block is
    // 20 + 230 + 3 = 253.
    if (!GrWriteBlockHeader(s, kBlockJobStart, static_cast<uint32_t>(20 + copied + 3))) {
        GrPoolFree(pdev->pool, copy);
        return 0;
    }
    GrChannelWrite(s, kJobNamePrefix, 20);
    GrChannelWrite(s, copy, static_cast<uint32_t>(copied));
    GrChannelWrite(s, kJobNameSuffix, 3);
    GrPoolFree(pdev->pool, copy);
    return 1;
}

// Having neither notification on offer counts as success, so the page start goes on without the
// line.
int sendNotificationLine(Pdev* pdev) {
    SettingsContext* ctx = pdev->settings;
    if (!GrIsItemOffered(ctx, Key::rdmFunc2SelectJobComplete, 0) &&
        !GrIsItemOffered(ctx, Key::rdmFunc2SelectJobErr, 0))
        return 1;
    auto k = [&](unsigned id) { return static_cast<uint16_t>(key(pdev, id)); };
    // Both masks use bit 0 for completion and bit 1 for errors. With both supported (3) and only
    // errors selected (2), the line carries 0x02.
    unsigned supported =
        k(Key::rdmSupportFunc2SelectJobComplete) + 2u * k(Key::rdmSupportFunc2SelectJobErr);
    unsigned selected = k(Key::rdmFunc2SelectJobComplete) + 2u * k(Key::rdmFunc2SelectJobErr);
    // The text is exactly 37 characters plus its terminator. Masking with 0xFF keeps the number at
    // two hex digits, so the fixed block length of 37 holds.
    char line[38] = {};
    std::snprintf(line, sizeof line, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n",
                  (supported & selected) & 0xFF);
    if (!GrWriteBlockHeader(&pdev->stream, kBlockJobStart, 37))
        return 0;
    GrChannelWrite(&pdev->stream, line, 37);
    return 1;
}

// Sends a copy of the device mode with the output size and scaling as they were before the
// automatic fitting, then fits the live settings again.
int sendSettingsImage(Pdev* pdev) {
    SettingsContext* ctx = pdev->settings;
    if (!ctx->devmode)
        return 0;
    const DEVMODEW& dm = ctx->devmode->devmode.pub;
    // The larger of the size the device mode declares and the model's size is sent, capped at the
    // settings buffer so the copy never reads past it.
    size_t size = std::max<size_t>(size_t{dm.dmSize} + dm.dmDriverExtra, ModelDevmodeSize());
    size = std::min<size_t>(size, sizeof(SettingsBuffer));
    // Written before any setting is restored, so a failure here leaves the fitted values in place.
    if (!GrWriteBlockHeader(&pdev->stream, kBlockSettingsImage, static_cast<uint32_t>(size)))
        return 0;
    uint64_t front = key(pdev, Key::rdmFrontFunc);
    if (front & 0x8)
        GrRestoreFitSnapshotA(ctx);
    if (front & 0x20)
        GrRestoreFitSnapshotB(ctx);
    std::vector<BYTE> image(reinterpret_cast<const BYTE*>(ctx->devmode),
                            reinterpret_cast<const BYTE*>(ctx->devmode) + size);
    // The passwords of the job are not part of the image: the one the printer needs travels
    // in the job header.
    for (unsigned id : {Key::rdmJOBPassword, Key::rdmStoredPassword, Key::wdmAuthenticationPassword,
                        Key::wdmAuthenticationNetworkKey}) {
        // Only the copy is blanked; the live settings keep their values for the job header. The
        // range check keeps memset inside the image: an 8-byte item at offset size - 8 still fits.
        SettingItem* item = ItemFind(ctx, id);
        BYTE* at = item ? ItemCurrentAddress(ctx, item) : nullptr;
        size_t width = item ? ItemTypeSize(item->typeWord) : 0;
        auto* base = reinterpret_cast<BYTE*>(ctx->devmode);
        if (at && at >= base && static_cast<size_t>(at - base) + width <= size)
            std::memset(image.data() + (at - base), 0, width);
    }
    GrChannelWrite(&pdev->stream, image.data(), static_cast<uint32_t>(size));
    // Fitting again takes a new snapshot and marks it. Clearing the mark afterwards turns a later
    // restore into a no-op until another fit sets it.
    if ((front & 0x8) && GrIsFitSnapshotA(ctx)) {
        GrFitOutputPaperDuplex(ctx);
        GrSetFitSnapshotA(ctx, 0);
    }
    if ((front & 0x20) && GrIsFitSnapshotB(ctx)) {
        GrFitOutputPaperScale(ctx);
        GrSetFitSnapshotB(ctx, 0);
    }
    return 1;
}

// Runs for each newly opened page, so that drawing state remembered from an earlier page is not
// taken as still in force.
void clearPageCaches(Pdev* pdev) {
    pdev->penCache.valid = 0;
    pdev->ropCache.valid = 0;
    pdev->backModeCache.valid = 0;
    pdev->brushCache.valid = 0;
    pdev->colorCache.valid = 0;
    GrClipCacheInvalidate(pdev);
    pdev->fontCache.valid = 0;
}

// In raw mode page 1 goes out without page groups and page records. Start and end must agree on
// this, so the page number may not change between the two tests.
bool rawFirstPage(const Pdev* pdev) {
    return pdev->rawMode && pdev->pageNumber == 1;
}

} // namespace

int GrIsItemOffered(SettingsContext* settings, unsigned keyId, unsigned option) {
    if (!settings || !DescIsItemDefined(settings, 0, keyId))
        return 0;
    DescItemNode* node = DescGetItem(keyId, settings);
    return node && !CondIsOptionExcluded(node, option, settings) ? 1 : 0;
}

BOOL WINAPI DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev)
        return FALSE;
    // A zero id keeps the one already known for the settings refresh.
    if (jobId)
        pdev->jobId = jobId;
    SettingsContext* ctx = pdev->settings;
    // Comes before the key reads below, which would otherwise see the values from before the
    // reload.
    GrRefreshJobSettings(ctx, pdev->savedDevmode, kJobMergeFlags, pdev->printer, pdev->jobId,
                         pdev->userCodeByEscape != 0);
    pdev->apiUse = static_cast<uint32_t>(key(pdev, Key::rdmAPIUseFlag));
    pdev->settingsImage = CondEvalJudgeHook(ctx, Key::wdmJudgeHookCore00) ? 1 : 0;
    if (pdev->apiUse || pdev->settingsImage)
        pdev->hostImageReduction = 0;
    SettingItem* method = ItemFind(ctx, Key::rdmPrnMethod);
    const WCHAR* section = EnvGetPrinterName(ctx);
    const WCHAR* ini = PathGetSettingsIni(ctx);
    if (method && method->valueName && section && ini) {
        int stored = SetFileReadInt(section, method->valueName, 0, ini);
        // A stored print method that differs from the current one forces another merge. The cast
        // through 32 bits avoids sign extension: a stored -1 compares as 0xFFFFFFFF.
        if (static_cast<uint64_t>(static_cast<uint32_t>(stored)) != key(pdev, Key::rdmPrnMethod) &&
            !DmMergeDevmode(ctx, nullptr, kJobMergeFlags))
            return FALSE;
    }
    // A carried-over document skips the output binding and keeps its page number, open-page flag
    // and job name.
    bool carried = (pdev->state & kPdevCarriedOver) != 0;
    if (!carried && !GrBindOutput(pdev, jobId))
        return FALSE;
    pdev->state |= kPdevDocStarted;
    if (!carried) {
        pdev->pageNumber = 0;
        pdev->state &= ~kPdevPageOpen;
        freeJobName(pdev);
    }
    WString name = documentName ? documentName : W("");
    if (pdev->emfSpool) {
        WString spooled = spoolerDocumentName(pdev, jobId);
        if (!spooled.empty())
            name = spooled;
    }
    // An empty name changes nothing, so a carried-over document keeps the name it had.
    if (!name.empty()) {
        freeJobName(pdev);
        setJobName(pdev, name.c_str());
    }
    return TRUE;
}

BOOL WINAPI DrvStartPage(SURFOBJ* surface) {
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev)
        return FALSE;
    pdev->pageStartSeen = 1;
    GrChannelStartPage(pdev);
    if (pdev->state & kPdevAborted)
        return FALSE;
    // A repeated start for an open page succeeds without counting the page or sending anything
    // twice.
    if (pdev->state & kPdevPageOpen)
        return TRUE;
    pdev->state |= kPdevPageOpen;
    pdev->pageNumber += 1;
    bool first = pdev->pageNumber == 1;
    // A document carried over after page 3 resumes at page 4: it gets the job start group and
    // settings image again, but not the name and notification lines, which belong to page 1.
    if (first || (pdev->state & kPdevCarriedOver)) {
        pdev->state &= ~kPdevCarriedOver;
        GrStreamReset(&pdev->stream);
        if (!GrSendJobStartGroup(&pdev->stream, pdev->settings))
            return FALSE;
        if (first && pdev->jobName && pdev->jobNameLength > 0 && !sendJobNameLine(pdev))
            return FALSE;
        if (first && !sendNotificationLine(pdev))
            return FALSE;
        if (pdev->settingsImage && !sendSettingsImage(pdev))
            return FALSE;
    }
    if (!rawFirstPage(pdev) && !GrSendPageStartGroup(&pdev->stream, pdev->settings))
        return FALSE;
    clearPageCaches(pdev);
    if (!rawFirstPage(pdev) &&
        !GrRecPageBegin(&pdev->stream, static_cast<uint32_t>(pdev->printableWidth),
                        static_cast<uint32_t>(pdev->printableLength), pdev->resolution,
                        pdev->resolution))
        return FALSE;
    return TRUE;
}

BOOL WINAPI DrvSendPage(SURFOBJ* surface) {
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev)
        return FALSE;
    // The order matters: pending glyphs and channel work come before the page end record, and the
    // stream is flushed before the end group follows.
    GrGlyphCacheFlush(pdev);
    if (!GrChannelEndPage(pdev))
        return FALSE;
    if (!rawFirstPage(pdev) && !GrRecPageEnd(&pdev->stream))
        return FALSE;
    if (!GrStreamFlush(&pdev->stream))
        return FALSE;
    if (!rawFirstPage(pdev) && !GrSendPageEndGroup(&pdev->stream, pdev->settings))
        return FALSE;
    // A page sent without a start is counted here, after the raw-page tests have used the old
    // number.
    if (!(pdev->state & kPdevPageOpen))
        pdev->pageNumber += 1;
    pdev->state &= ~kPdevPageOpen;
    // A page whose bytes did not all reach the channel was not printed.
    return (pdev->state & kPdevAborted) ? FALSE : TRUE;
}

BOOL WINAPI DrvEndDoc(SURFOBJ* surface, FLONG) {
    Pdev* pdev = GrCheckedPdev(surface);
    if (!pdev)
        return FALSE;
    GrChannelEndDoc(pdev);
    freeJobName(pdev);
    // The aborted flag is left set, so the result below still reports a failure from earlier in
    // the job.
    pdev->state &= ~(kPdevDocStarted | kPdevCarriedOver);
    return (pdev->state & kPdevAborted) ? FALSE : TRUE;
}
