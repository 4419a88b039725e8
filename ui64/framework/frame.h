// The frame every printer export of the interface library runs in: the install-in-progress
// mark, the library's forms of context creation, and the bracket of printer information, the
// printer-name and client-rendering tests, the readiness step and the clean-up after the work.
#pragma once

#include "win/windows.h"

struct SettingsContext;

// ---- Install in progress: while any initialisation of this library runs, every context
// created in the process keeps its settings INI in the shared folder.

// Counts nested initialisations; the first enter raises the mark, the last leave clears it.
class InstallInProgressGuard {
  public:
    InstallInProgressGuard();
    ~InstallInProgressGuard();
    InstallInProgressGuard(const InstallInProgressGuard&) = delete;
    InstallInProgressGuard& operator=(const InstallInProgressGuard&) = delete;
    // Leaves early (once); the destructor then does nothing.
    void Leave();

  private:
    bool held_ = true;
};

// The session mutex (the named mutex of the printers' shared settings) for one block of work;
// the work runs only while held() says so. It nests on one thread.
class SessionLock {
  public:
    explicit SessionLock(bool take = true);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    bool held() const { return held_; }
    // Releases early (once); the destructor then does nothing.
    void Release();

  private:
    bool held_;
};

// ---- Context creation forms of this library; all end in CtxCreateFull.

// A context of the printer (of a kind, with creation flags, or of a sub-kind); null on failure.
SettingsContext* UiCtxCreate(HANDLE printer, DWORD kind, const PRINTER_INFO_2W* info,
                             const DRIVER_INFO_3W* driverInfo);
SettingsContext* UiCtxCreateWithFlags(HANDLE printer, WORD flags, DWORD kind,
                                      const PRINTER_INFO_2W* info,
                                      const DRIVER_INFO_3W* driverInfo);
SettingsContext* UiCtxCreateSub(HANDLE printer, DWORD kind, DWORD subKind,
                                const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driverInfo);

// ---- The export frame.

class ExportFrame {
  public:
    // Steps 1-3: the published-name and client-rendering tests and the printer and driver
    // information (either may be null when the spooler cannot give it).
    explicit ExportFrame(HANDLE printer);
    // Step 6 (the clean-up), then the information blocks are freed.
    ~ExportFrame();
    ExportFrame(const ExportFrame&) = delete;
    ExportFrame& operator=(const ExportFrame&) = delete;

    // Step 4: the readiness step with the given flags; 1 ready.
    int Ready(int flags);

    HANDLE printer() const { return printer_; }
    const PRINTER_INFO_2W* info() const { return info_; }
    const DRIVER_INFO_3W* driverInfo() const { return driverInfo_; }

  private:
    HANDLE printer_;
    PRINTER_INFO_2W* info_ = nullptr;
    DRIVER_INFO_3W* driverInfo_ = nullptr;
    int lacksPublishedName_ = 0;
    int clientRendering_ = 0;
};
