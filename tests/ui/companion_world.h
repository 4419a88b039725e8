// The interface library's context world with the companion stand-ins at hand: their scripts
// written into C:\QorvStandIn, their call log read, a stand-in module copied under a Windows
// path, and values of HKEY_LOCAL_MACHINE set as an administrator would.
#pragma once

#include "tests/support/paths.h"
#include "tests/support/standin_calls.h"
#include "tests/ui/context_world.h"

#include "qorv/environment.h"
#include "qorv/machine.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CompanionWorld : public UiContextWorld {
  protected:
    void SetUp() override {
        UiContextWorld::SetUp();
        std::filesystem::create_directories(HostPath(u"C:\\QorvStandIn"));
    }
    void Script(const std::u16string& file, const std::string& text) {
        std::ofstream(HostPath(u"C:\\QorvStandIn\\" + file), std::ios::binary) << text;
    }
    // The calls the stand-ins recorded since the last look.
    std::vector<std::string> Calls() { return TakeStandInCalls(); }
    // Copies a built stand-in module ("x.so") to a Windows path of the machine.
    void InstallModule(const std::string& module, const std::u16string& windowsPath) {
        const std::filesystem::path target = HostPath(windowsPath);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(TestBinDir() + "/" + module, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void SetHklm(const std::u16string& key, const std::u16string& name, DWORD type,
                 const void* data, DWORD size) {
        qorv::env::SetAdministrator(true);
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(h);
        qorv::env::SetAdministrator(false);
    }
    std::string ReadHostFile(const std::u16string& windowsPath) {
        std::ifstream in(HostPath(windowsPath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
