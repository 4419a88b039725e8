// A context for rule tests: a level-4 context of the QK7700 with a settings buffer, the
// evaluator's value stack and a description image compiled from a test's text with the
// settings model's own names.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/rules/cond_eval.h"
#include "common/rules/desc_query.h"
#include "common/context/context.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "common/settings/work_area.h"
#include "qorv/environment.h"
#include "tests/support/desc_fixture.h"
#include "win/windows.h"

class EvalWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        qorv::env::Reset();
        PRINTER_INFO_2W info{};
        info.pPrinterName = name_.data();
        info.pDriverName = driver_.data();
        info.Attributes = 0x40;
        ctx =
            CtxCreateEx(reinterpret_cast<HANDLE>(0x1001), nullptr, nullptr, 4, kClientUi, 0, &info);
        ASSERT_NE(ctx, nullptr);
        auto* buffer = static_cast<SettingsBuffer*>(CtxAllocZeroed(sizeof(SettingsBuffer)));
        ASSERT_NE(buffer, nullptr);
        DmFixPrivateSizes(buffer);
        ctx->devmode = buffer;
        ASSERT_EQ(CondStackCreate(ctx), 0);
    }
    void TearDown() override {
        if (ctx) {
            CondStackFree(ctx);
            ctx->descImage = nullptr;
            CtxRelease(ctx, kReleaseFree);
        }
        CtxCachePurge(1);
        qorv::env::Reset();
    }

    // Compiles a description with the model's names and gives it to the context.
    void Use(const std::string& text) {
        desctest::Compile(text, &compiled_, DescDefaultSymbols());
        ASSERT_TRUE(compiled_.parsed);
        ASSERT_EQ(compiled_.rejected, 0u) << text;
        ctx->descImage = compiled_.Image();
        ASSERT_NE(ctx->descImage, nullptr);
    }

    // The key id and symbol of a description name (KMD_...).
    static uint16_t Key(const char* name) {
        uint16_t id = 0, symbol = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findKey(name, &id, &symbol)) << name;
        return id;
    }
    static uint16_t Symbol(const char* name) {
        uint16_t id = 0, symbol = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findKey(name, &id, &symbol)) << name;
        return symbol;
    }
    static uint16_t Value(const char* name) {
        uint16_t code = 0;
        EXPECT_TRUE(DescDefaultSymbols()->findValue(name, &code)) << name;
        return code;
    }

    int16_t StackTop() const { return ctx->work->condStackTop; }

    SettingsContext* ctx = nullptr;

  private:
    std::u16string name_ = u"Office";
    std::u16string driver_ = u"ZOPRA QK7700 QORV";
    desctest::Compiled compiled_;
};
