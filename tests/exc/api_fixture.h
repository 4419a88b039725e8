// Sessions of the single-function interface on the test world's QK7700, each for a printer
// whose interface INI says a given version and negotiated at another; disabled at tear-down.
#pragma once

#include "exclude/api_session.h"
#include "interfaces/qorvdrv.h"

#include "qorv/environment.h"
#include "qorv/machine.h"
#include "tests/support/test_world.h"
#include "win/winini.h"

#include <vector>

class ApiWorld : public TestWorld {
  protected:
    static constexpr const char* kPrinter = "ZOPRA QK7700 QORV";
    void TearDown() override {
        for (unsigned h : handles)
            QORVDrvDisable(h);
        TestWorld::TearDown();
    }
    unsigned Session(const char16_t* ini, int version, const char* printer = kPrinter) {
        const std::u16string path = qorv::MachineDriverFolder() + u"\\qorvapi.ini";
        qorv::env::SetAdministrator(true);
        EXPECT_TRUE(WritePrivateProfileStringW(u"QORVAPI", u"QORVAPIVer", ini, path.c_str()));
        qorv::env::SetAdministrator(false);
        const unsigned h = QORVDrvEnable(printer);
        EXPECT_NE(h, 0u);
        const QORVDrvInitRecord init{0, version};
        EXPECT_EQ(QORVDrvInit(h, &init), 1);
        handles.push_back(h);
        return h;
    }
    static SettingsContext* Context(unsigned h) { return ApiLookupSession(h)->context; }
    std::vector<unsigned> handles;
};
