// The engine's drawing objects behind the public parts a driver sees: each object starts
// with its public structure, so the pointer handed out is the object's own.
#pragma once

#include "engine_internal.h"

#include <memory>
#include <vector>

struct EngPath {
    PATHOBJ obj{};
    struct Segment {
        bool bezier;
        POINTFIX points[3]; // a line uses the first
    };
    struct Figure {
        POINTFIX start;
        std::vector<Segment> segments;
        bool closed;
    };
    std::vector<Figure> figures;
    size_t enumFigure = 0, enumSegment = 0;
    std::vector<POINTFIX> batch; // the points of the last batch handed out
    // Lines (one point each) or Beziers (three points each) from the current point; after a
    // closed figure a new one starts at its start point.
    void Add(bool bezier, const POINTFIX* points, ULONG count);
};

struct EngXlate {
    XLATEOBJ obj{};
    std::vector<ULONG> entries;
};

struct EngXform {
    XFORMOBJ obj{};
    XFORML matrix{};
};

struct EngBrush {
    BRUSHOBJ obj{};
    qorv::EngineDevice* device = nullptr;
    ULONG hatch = HS_DDI_MAX; // a hatch style, or HS_DDI_MAX for a pattern or solid brush
    ULONG foreground = 0, background = 0xFFFFFF;
    HSURF pattern = nullptr;
    XLATEOBJ* translation = nullptr;
    EngXlate* hatchColours = nullptr; // owned
    std::unique_ptr<uint64_t[]> realization;
    bool realizeTried = false;
};

// The objects behind public pointers; null for one the engine did not make or has deleted.
EngPath* EngPathOf(PATHOBJ* path);
EngBrush* EngBrushOf(BRUSHOBJ* brush);
std::vector<RECTL> EngClipRects(CLIPOBJ* clip);
