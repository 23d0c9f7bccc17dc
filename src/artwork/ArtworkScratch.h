#pragma once

#include "GlowLayer.h"
#include "OutlineRaster.h"
#include "ShapeLayer.h"

#include <QPainterPath>

// The scratch buffers of artwork drawing, one set per thread and shared by
// every renderer drawing on it, so a window of many designs holds one set
// rather than one per view. Drawing code runs start to end on its thread, so
// renderers take turns with the buffers without locking. When a frame leaves
// the set holding more than keptBytes, all of it is given back, so one
// outsized drawing does not stay resident.
class ArtworkScratch {
public:
    // Eight times what a thread drawing every design over a 185 x 32 notch
    // holds at 2x (about 1 MiB): only outsized frames give their memory back.
    static constexpr qint64 keptBytes = 8 * 1024 * 1024;

    ArtworkScratch() = default;
    ArtworkScratch(const ArtworkScratch&) = delete;
    ArtworkScratch& operator=(const ArtworkScratch&) = delete;
    ~ArtworkScratch();

    // The calling thread's set, made on first use and freed with the thread.
    static ArtworkScratch& local();
    // What the sets of all threads held at the end of their latest frames.
    static qint64 heldByAllThreads();

    qint64 heldBytes() const;
    // Frees every buffer; the next drawing starts from nothing, as a fresh
    // thread's would.
    void release();
    // To be called when a frame is done: releases the buffers above the cap
    // and updates the process-wide figure.
    void endFrame();

    GlowLayer glow;
    ShapeLayer shapes;
    OutlineRaster outlines;
    QPainterPath path; // the shape being built, kept for its memory

private:
    void report();

    qint64 m_reported = 0;
};
