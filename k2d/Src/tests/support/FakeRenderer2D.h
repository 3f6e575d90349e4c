#pragma once

#include "Renderer2D.h"

#include <cmath>
#include <string>
#include <vector>

// The engine's 2D renderer, recording the blocks, depths and render modes it is asked for instead of drawing.
class CRecordingRenderer2D : public CRenderer2D
{
public:
    void Begin() override { calls.push_back("Begin"); }
    void End() override { calls.push_back("End"); }
    // Depths in steps of 1/10000.
    CFloat SetZValue(CFloat z) override
    {
        calls.push_back("Z " + std::to_string(std::lround(static_cast<float>(z) * 10000.0f)));
        return 0.0f;
    }
    int SetRenderMode(int mode) override
    {
        calls.push_back("Mode " + std::to_string(mode));
        return 0;
    }

    std::vector<std::string> calls;
};

// The engine's 2D renderer drawing nothing and recording nothing, for benchmarks of what calls it.
class CNullRenderer2D : public CRenderer2D
{
public:
    void Begin() override {}
    void End() override {}
    CFloat SetZValue(CFloat) override { return 0.0f; }
    int SetRenderMode(int) override { return 0; }
};
