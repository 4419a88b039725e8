// A device record with only its pool and page stream, for the drawing code's records: what
// the stream holds is read back from its chunks, and the engine's objects are made as the
// host makes them.
#pragma once

#include "gr64/draw.h"
#include "qorv/engine.h"
#include "tests/graphics/record_bytes.h"

#include <gtest/gtest.h>

#include <vector>

class DrawRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        pool = GrPoolCreate();
        ASSERT_NE(pool, nullptr);
        pdev = BarePdev(pool);
        ASSERT_NE(pdev, nullptr);
        pdev->resolution = 600;
        surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        surface.iType = STYPE_DEVICE;
        surface.iBitmapFormat = BMF_24BPP;
    }
    void TearDown() override {
        for (PATHOBJ* p : paths)
            EngDeletePath(p);
        GrStreamFreeChunks(&pdev->stream);
        GrPoolDestroy(pool);
    }

    // The bytes the page stream holds, then emptied.
    Bytes Take() {
        Bytes data;
        PageStream& s = pdev->stream;
        for (StreamChunk* c = s.head; c; c = c->next) {
            BYTE* start = c == &s.first ? s.firstData : c->Data();
            data.insert(data.end(), start, c->position);
        }
        GrStreamFreeChunks(&s);
        GrStreamReset(&s);
        return data;
    }

    // A path of figures in whole pixels: each figure its points, closed or open.
    struct Figure {
        std::vector<POINTL> points;
        bool closed;
    };
    PATHOBJ* Path(std::initializer_list<Figure> figures) {
        PATHOBJ* path = EngCreatePath();
        paths.push_back(path);
        for (const Figure& f : figures) {
            PATHOBJ_bMoveTo(path, {f.points[0].x * 16, f.points[0].y * 16});
            std::vector<POINTFIX> rest;
            for (size_t i = 1; i < f.points.size(); ++i)
                rest.push_back({f.points[i].x * 16, f.points[i].y * 16});
            if (!rest.empty())
                PATHOBJ_bPolyLineTo(path, rest.data(), static_cast<ULONG>(rest.size()));
            if (f.closed)
                PATHOBJ_bCloseFigure(path);
        }
        return path;
    }

    GrPool* pool = nullptr;
    Pdev* pdev = nullptr;
    SURFOBJ surface{};
    std::vector<PATHOBJ*> paths;
};
