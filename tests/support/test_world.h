// Fixtures that give a test its own simulated machine.
//   TestMachineRoot: an empty temporary machine root, removed after the test.
//   TestWorld: the same with the QK7700 driver installed from models/ (the built modules from
//   TestBinDir()) and one local printer of it, printerName.
#pragma once

#include "win/winspool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Spooler answers through the two-call protocol (size first, then the data); empty when the
// second call fails.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level);
std::vector<BYTE> DriverInfo(HANDLE printer, DWORD level);

// Whether a file under a machine root holds the text, as ANSI or as UTF-16. The driver's
// modules are links to the build's own binaries and are not read.
bool RootHolds(const std::string& root, const std::string& text);

class TestMachineRoot : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The host path of a Windows path in this root.
    std::string HostPath(const std::u16string& windowsPath) const;

    std::string root; // host folder of the machine root

  private:
    std::string previousRoot;
};

class TestWorld : public TestMachineRoot {
  protected:
    void SetUp() override;
    // Opens the printer (fails the test when it cannot); close with ClosePrinter.
    HANDLE OpenTestPrinter(DWORD access = PRINTER_ALL_ACCESS);

    std::u16string printerName; // "ZOPRA QK7700 QORV"
};
