// A printer with its compiled description and a context that holds a settings buffer, plus
// helpers to write and read the files of the machine root for the settings-file tests.
#pragma once

#include "common/rules/desc_cache.h"
#include "common/settings/devmode.h"
#include "common/catalogue/item_def.h"
#include "common/settings/item_values.h"
#include "common/storage/environment.h"
#include "common/storage/paths.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/test_world.h"

#include <fstream>
#include <sstream>

class SettingsFileTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (HasFatalFailure())
            return;
        // Loads and saves keep records in printer data, which only a handle with every right
        // may write: the printer is opened as its administrator opens it.
        ClosePrinter(printer_);
        printer_ = OpenPrinterAsAdministrator(u"Office");
        ASSERT_NE(printer_, nullptr);
        ctx_ = MakeContext();
        ASSERT_NE(ctx_, nullptr);
        const int length = PathGetDataDir(dataDir_, MAX_PATH, ctx_);
        ASSERT_GT(length, 0);
        CreateDirectoryW(dataDir_, nullptr); // the installer makes it
    }

    void TearDown() override {
        for (SettingsContext* c : others_)
            CtxRelease(c, kReleaseFree);
        StorageTest::TearDown();
        DescFreeImageCache();
    }

    // A context of the printer with its description and an empty settings buffer.
    SettingsContext* MakeContext() {
        SettingsContext* c = CtxCreateEx(printer_, printer_, nullptr, 1, kClientUi, 0, nullptr);
        if (!c)
            return nullptr;
        if (!c->devmode) {
            c->devmode = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
            DmFixPrivateSizes(c->devmode);
        }
        return c;
    }
    SettingsContext* OtherContext() {
        SettingsContext* c = MakeContext();
        if (c)
            others_.push_back(c);
        return c;
    }

    // A file of the printer's data folder by name.
    std::u16string DataFile(const std::u16string& name) const {
        return std::u16string(dataDir_) + u"\\" + name;
    }

    static void WriteFile(const std::u16string& path, const std::string& bytes) {
        std::ofstream out(qorv::MachineHostPath(path), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string ReadFile(const std::u16string& path) {
        std::ifstream in(qorv::MachineHostPath(path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::u16string& path) { return PathFileExists(path.c_str()) != 0; }

    uint64_t Value(unsigned id, SettingsContext* c = nullptr) {
        return ItemGetValue(c ? c : ctx_, id, nullptr);
    }
    void Set(unsigned id, uint64_t v, SettingsContext* c = nullptr) {
        ASSERT_EQ(ItemSetValue(c ? c : ctx_, id, v), 1) << id;
    }
    void SetText(unsigned id, const std::u16string& text, SettingsContext* c = nullptr) {
        c = c ? c : ctx_;
        ASSERT_NE(ItemSetString(c, ItemFind(c, id), text.c_str()), nullptr) << id;
    }
    std::u16string Text(unsigned id, SettingsContext* c = nullptr) {
        c = c ? c : ctx_;
        WCHAR buffer[600] = {};
        ItemGetString(c, ItemFind(c, id), buffer);
        return buffer;
    }

    // The header a plain save writes for this model and the context's language.
    std::string Header(int version = 322, int machine = 172) {
        return "RstVersion=" + std::to_string(version) +
               "\r\nRstMachine=" + std::to_string(machine) +
               "\r\nRstLanguage=" + std::to_string(Value(169)) + "\r\n";
    }

    WCHAR dataDir_[MAX_PATH] = {};
    std::vector<SettingsContext*> others_;
};

constexpr char kDriverSection[] = "[ZOPRA QK7700 QORV]\r\n";
