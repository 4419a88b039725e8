/*
 * Matches the paper of a device mode to a spooler form and keeps a caller's form name through a
 * settings merge. The spooler's document check builds a context in an export frame, merges the
 * job's device mode into it, and then has the job's form resolved and written back into that
 * device mode. Separately, the name-keeping merge notes the name and paper first, merges, and puts
 * the name back if the paper is still the same. Form numbers here are one-based positions in the
 * spooler's list.
 */
#include "ui64/framework/forms.h"

#include "ui64/framework/frame.h"

#include "common/catalogue/settings_context.h"
#include "common/context/context.h"
#include "common/storage/device_caps.h"
#include "common/storage/devmode_default.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr LONG kTolerance = 1000; // one millimetre, in thousandths
constexpr DWORD kCheckMergeFlags = 0x8000008;
// A device mode whose dmSize stops short of this has no complete form name to read or write.
constexpr size_t kFormFieldsEnd = offsetof(DEVMODEW, dmFormName) + sizeof(DEVMODEW::dmFormName);

// Cuts a long name to leave room for the terminator and fills the rest of the buffer with zeros,
// so no old characters remain. A null source gives an empty name.
void CopyName(WCHAR* dst, size_t chars, const WCHAR* src) {
    size_t n = 0;
    for (; src && src[n] && n + 1 < chars; ++n)
        dst[n] = src[n];
    std::fill(dst + n, dst + chars, W('\0'));
}

// The form name equals the device mode's, which may fill its 32 characters unterminated.
bool SameName(const WCHAR* formName, const WCHAR (&field)[CCHFORMNAME]) {
    if (!formName)
        return false;
    for (size_t i = 0; i < CCHFORMNAME; ++i) {
        if (formName[i] != field[i])
            return false;
        if (field[i] == 0)
            return true;
    }
    // The field filled up without a terminator, so the names are equal only if the form's name
    // ends here too.
    return formName[CCHFORMNAME] == 0;
}

void Resolve(ResolvedForm* resolved, const FORM_INFO_1W& form) {
    if (!resolved)
        return;
    resolved->form = form;
    CopyName(resolved->name, CCHFORMNAME, form.pName);
    // The copied pName still points into the spooler's block, which the caller frees, so it is
    // turned to the local copy. Copying a ResolvedForm elsewhere needs the same step.
    resolved->form.pName = resolved->name;
}

} // namespace

FORM_INFO_1W* FormEnumSpoolerForms(HANDLE printer, DWORD* count) {
    DWORD needed = 0, returned = 0;
    *count = 0;
    // This call is expected to fail; it only yields the size. That size covers the name strings as
    // well as the records, so one GlobalFree releases both.
    EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return nullptr;
    auto* forms = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, needed));
    if (!forms)
        return nullptr;
    if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned)) {
        GlobalFree(forms);
        return nullptr;
    }
    *count = returned;
    return forms;
}

int FormResolveJobForm(HANDLE printer, DEVMODEW* devmode, ResolvedForm* resolved) {
    if (!devmode || devmode->dmSize < kFormFieldsEnd)
        return 2;
    DWORD count = 0;
    FORM_INFO_1W* forms = FormEnumSpoolerForms(printer, &count);
    if (!forms || count == 0) {
        GlobalFree(forms);
        return 2;
    }
    const DWORD fields = devmode->dmFields;
    int match = -1;
    int result = 2;
    // A full custom size wins over the paper number, and the number over the name. Once a size is
    // given, a failed match does not fall back to the other two.
    if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && devmode->dmPaperLength > 0 &&
        devmode->dmPaperWidth > 0) {
        // Tenths of a millimetre become the thousandths forms use: 2100 becomes 210000, which
        // matches form widths from 209000 to 211000.
        const LONG width = devmode->dmPaperWidth * 100;
        const LONG length = devmode->dmPaperLength * 100;
        for (DWORD i = 0; i < count && match < 0; ++i)
            if (std::labs(forms[i].Size.cx - width) <= kTolerance &&
                std::labs(forms[i].Size.cy - length) <= kTolerance)
                match = static_cast<int>(i);
        if (match < 0) {
            if (resolved) {
                *resolved = {};
                resolved->form.Size = {width, length};
                resolved->form.ImageableArea = {0, 0, width, length};
                resolved->form.pName = resolved->name;
            }
            result = 1;
        }
    } else if ((fields & DM_PAPERSIZE) && devmode->dmPaperSize >= 1 &&
               static_cast<DWORD>(devmode->dmPaperSize) <= count) {
        // The number is taken as a place in the spooler's list, so 9 picks forms[8].
        match = devmode->dmPaperSize - 1;
    } else if (fields & DM_FORMNAME) {
        for (DWORD i = 0; i < count && match < 0; ++i)
            if (SameName(forms[i].pName, devmode->dmFormName))
                match = static_cast<int>(i);
    }
    if (match >= 0) {
        const FORM_INFO_1W& form = forms[match];
        Resolve(resolved, form);
        // Back to tenths, dropping the remainder: 215900 becomes 2159. The job then carries the
        // form's exact size, not the near one it came with.
        devmode->dmPaperWidth = static_cast<SHORT>(form.Size.cx / 100);
        devmode->dmPaperLength = static_cast<SHORT>(form.Size.cy / 100);
        devmode->dmPaperSize = static_cast<SHORT>(match + 1);
        CopyName(devmode->dmFormName, CCHFORMNAME, form.pName);
        devmode->dmFields |= DM_FORMNAME;
        result = 0;
    }
    GlobalFree(forms);
    return result;
}

void FormKeepOwnName(SettingsContext* ctx, const DEVMODEW& own) {
    DEVMODEW& d = ctx->devmode->devmode.pub;
    // Another paper makes the old name wrong, and an empty name means there is none to keep; the
    // name the merge gave then stands.
    if (d.dmPaperSize != own.dmPaperSize || own.dmFormName[0] == 0)
        return;
    // One character longer than the field, so a name that fills all 32 still ends in a zero.
    WCHAR name[CCHFORMNAME + 1] = {};
    std::memcpy(name, own.dmFormName, sizeof own.dmFormName);
    if (const int64_t named = CapsFindPaperByName(ctx, name); named != 0 && named != d.dmPaperSize)
        return;
    std::memcpy(d.dmFormName, own.dmFormName, sizeof d.dmFormName);
    d.dmFields = (d.dmFields & ~DM_FORMNAME) | (own.dmFields & DM_FORMNAME);
}

int FormMergeKeepingName(SettingsContext* ctx, const DEVMODEW* in, DWORD flags) {
    // Copied before the merge, which overwrites these fields.
    DEVMODEW own = ctx->devmode->devmode.pub;
    if (in) {
        // A caller's device mode that gives no paper keeps none of the settings' form name.
        own.dmFormName[0] = 0;
        if (in->dmSize >= kFormFieldsEnd && (in->dmFields & DM_PAPERSIZE)) {
            own.dmPaperSize = in->dmPaperSize;
            std::memcpy(own.dmFormName, in->dmFormName, sizeof own.dmFormName);
            own.dmFields = in->dmFields;
        }
    }
    if (!DmMergeDevmode(ctx, in, flags))
        return 0;
    FormKeepOwnName(ctx, own);
    return 1;
}

BOOL UiDevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    if (!info)
        return FALSE;
    if (!info->pDevMode)
        return TRUE;
    // The frame owns the printer information handed to the context, so it is declared first and
    // outlives it.
    ExportFrame frame(info->hPrinter);
    if (!frame.Ready(1))
        return TRUE; // no settings world to check against: the job goes as it is
    SettingsContext* ctx = UiCtxCreate(info->hPrinter, kClientUi, frame.info(), frame.driverInfo());
    // Stays FALSE when the context or the merge fails, which is what stops the job.
    BOOL answer = FALSE;
    if (ctx && DmMergeDevmode(ctx, info->pDevMode, kCheckMergeFlags)) {
        // The form check passes in every outcome; it only resolves the job's form.
        ResolvedForm form{};
        FormResolveJobForm(info->hPrinter, info->pDevMode, &form);
        answer = TRUE;
    }
    CtxDestroy(ctx);
    return answer;
}
