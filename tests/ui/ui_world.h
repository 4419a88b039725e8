// The test world of the interface library: a printer of the QK7700 whose interface library is
// reached as the spooler reaches it, and the printer data and stored device mode a test sets.
#pragma once

#include "tests/support/host_run.h"
#include "tests/support/test_world.h"

#include "common/base/printer_data.h"
#include "qorv/machine.h"
#include "win/windows.h"
#include "win/windrvui.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

class UiWorld : public TestWorld {
  protected:
    void SetData(const std::u16string& name, DWORD type, std::vector<uint8_t> bytes) {
        std::string error;
        ASSERT_TRUE(qorv::MachineSetPrinterData(printerName, u"PrinterDriverData", name, type,
                                                bytes, &error))
            << error;
    }
    // A printer-data value of the driver's key; empty when it cannot be read.
    std::vector<BYTE> Data(const std::u16string& name) {
        HANDLE printer = OpenTestPrinter();
        DWORD type = 0, needed = 0;
        PrinterDataGet(printer, name.c_str(), &type, nullptr, 0, &needed);
        std::vector<BYTE> data(needed);
        if (needed == 0 || PrinterDataGet(printer, name.c_str(), &type, data.data(), needed,
                                          &needed) != ERROR_SUCCESS)
            data.clear();
        ClosePrinter(printer);
        return data;
    }
    // The printer's stored default device mode; empty when it has none.
    std::vector<BYTE> StoredDevmode() {
        HANDLE printer = OpenTestPrinter();
        std::vector<BYTE> info = PrinterInfo(printer, 2);
        ClosePrinter(printer);
        const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        if (info.empty() || !pi->pDevMode)
            return {};
        const auto* dm = reinterpret_cast<const BYTE*>(pi->pDevMode);
        return std::vector<BYTE>(dm, dm + pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra);
    }
    // Stores the printer's default device mode, as its administrator does.
    void StoreDevmode(const std::vector<BYTE>& devmode) {
        HANDLE printer = OpenPrinterAsAdministrator(printerName);
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(devmode.data()))};
        ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
        ClosePrinter(printer);
    }
    // Calls DrvConvertDevMode of the printer's interface library as the spooler does.
    BOOL Convert(const std::u16string& printer, const DEVMODEW* in, DEVMODEW* out, LONG* size,
                 DWORD mode) {
        const DWORD before = GetLastError();
        HMODULE module = LoadLibraryW(ConfigFile().c_str());
        EXPECT_NE(module, nullptr);
        SetLastError(before); // what the call leaves is the driver's
        auto fn = reinterpret_cast<DrvConvertDevModeFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "DrvConvertDevMode")));
        EXPECT_NE(fn, nullptr);
        BOOL result = FALSE;
        if (fn)
            result =
                fn(const_cast<LPWSTR>(printer.c_str()), const_cast<DEVMODEW*>(in), out, size, mode);
        const DWORD error = GetLastError();
        if (module)
            FreeLibrary(module);
        SetLastError(error);
        return result;
    }
    // The driver's default device mode, as the spooler asks for it when the printer is added,
    // stored as the printer's default. The printer is new to the driver at each call: the mark
    // of its first set-up is taken away, or the driver would answer as for a printer set up.
    std::vector<BYTE> InstallDriverDefault() {
        const AsAdministrator administrator; // the spooler's rights
        HANDLE printer = OpenPrinterAsAdministrator(printerName);
        DeletePrinterDataW(printer, const_cast<LPWSTR>(u"BatchInstallDone"));
        ClosePrinter(printer);
        std::vector<BYTE> devmode(1236);
        LONG size = 1236;
        EXPECT_TRUE(Convert(printerName, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()),
                            &size, CDM_DRIVER_DEFAULT));
        StoreDevmode(devmode);
        return devmode;
    }
    std::u16string ConfigFile() {
        HANDLE printer = OpenTestPrinter();
        std::vector<BYTE> info = DriverInfo(printer, 2);
        ClosePrinter(printer);
        return info.empty() ? u""
                            : reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
    }
    // Plays `steps` through `qorvhost properties` on a sheet of `printer` that `args` open (as
    // the user `as` names: "" or "--admin "); answers the host's exit code, its output in
    // *output.
    int PlayProperties(const std::string& printer, const std::string& steps,
                       const std::string& args, std::string* output, const std::string& as = "") {
        const std::string file = root + "/script.txt";
        std::ofstream(file) << steps;
        output->clear();
        return RunHost("--root '" + root + "' " + as + "properties '" + printer + "' --script '" +
                           file + "' " + args,
                       output);
    }
};
