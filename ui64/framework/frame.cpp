/*
 * Brackets the work of a printer export: marks initialisations in progress, holds the session
 * mutex, creates contexts, and gathers printer information at the start and cleans up at the end.
 * The guard and lock objects release on destruction or earlier by hand, and a second release does
 * nothing. The initialisation count is shared by the whole process, so the mark goes up at the
 * first enter and down at the last leave.
 */
#include "ui64/framework/frame.h"

#include "ui64/framework/client_rendering.h"
#include "ui64/framework/readiness.h"

#include "common/context/context.h"
#include "common/settings/process_services.h"
#include "common/storage/environment.h"

#include <mutex>

namespace {
// The count of initialisations under way and the lock that keeps it and the core's mark in
// step, so a leave on one thread never clears the mark of an enter on another.
std::mutex installLock;
int installDepth = 0;
} // namespace

InstallInProgressGuard::InstallInProgressGuard() {
    std::lock_guard<std::mutex> lock(installLock);
    if (installDepth++ == 0)
        CtxSetConversionFlag(1);
}

InstallInProgressGuard::~InstallInProgressGuard() {
    Leave();
}

void InstallInProgressGuard::Leave() {
    if (!held_)
        return;
    held_ = false;
    std::lock_guard<std::mutex> lock(installLock);
    if (--installDepth == 0)
        CtxSetConversionFlag(0);
}

// With take false the mutex is not asked for, so held() is false and the destructor releases
// nothing.
SessionLock::SessionLock(bool take) : held_(take && EnvLockSessionMutex(nullptr) != FALSE) {}

SessionLock::~SessionLock() {
    Release();
}

void SessionLock::Release() {
    if (held_)
        EnvUnlockSessionMutex(nullptr);
    held_ = false;
}

SettingsContext* UiCtxCreate(HANDLE printer, DWORD kind, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo) {
    return CtxCreateFull(printer, printer, nullptr, 0, kind, 0, info, driverInfo);
}

SettingsContext* UiCtxCreateWithFlags(HANDLE printer, WORD flags, DWORD kind,
                                      const PRINTER_INFO_2W* info,
                                      const DRIVER_INFO_3W* driverInfo) {
    return CtxCreateFull(printer, printer, nullptr, flags, kind, 0, info, driverInfo);
}

SettingsContext* UiCtxCreateSub(HANDLE printer, DWORD kind, DWORD subKind,
                                const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo) {
    return CtxCreateFull(printer, printer, nullptr, 0, kind, subKind, info, driverInfo);
}

ExportFrame::ExportFrame(HANDLE printer) : printer_(printer) {
    lacksPublishedName_ = UiLacksPublishedPrinterName(printer);
    // Fetched before the client-rendering test, which takes info_.
    info_ = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
    driverInfo_ = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(printer, 3));
    clientRendering_ = UiIsClientRenderingPrinter(printer, info_);
}

ExportFrame::~ExportFrame() {
    // At most one clean-up runs, and the published-name one goes first. It runs even if Ready was
    // not called or failed, and must come before info_ is freed because it is passed on.
    if (lacksPublishedName_)
        SetupEndExportForPublished(printer_, info_);
    else if (clientRendering_)
        SetupEndExportForClientRendering(printer_, info_);
    EnvFree(driverInfo_);
    EnvFree(info_);
}

int ExportFrame::Ready(int flags) {
    return SetupEnsurePrinterReady(printer_, flags, info_, driverInfo_);
}
