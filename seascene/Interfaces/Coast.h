#pragma once

#include "d3d8.h"

// The surf along the coast of the battle scene: textured triangles on the shore line whose tiles advance
// with the clock. It draws with the device it is handed.
class CCoast
{
public:
    CCoast() = default;
    CCoast(const CCoast&) = delete;
    CCoast& operator=(const CCoast&) = delete;
    virtual ~CCoast() = default;

    virtual void SetClock(int clock);
    // Kept for its place among the operations; it does nothing.
    virtual void Unused(int, int);
    virtual int PartCount();
    virtual void Build(const char* textureName);
    virtual void LoadTriangles(const char* dataName, const char* textureName);
    virtual void Render();
    virtual void SetDevice(IDirect3DDevice8* device);
    virtual void Release();
};
