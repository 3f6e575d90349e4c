#pragma once

// A progressive mesh in the layer's stream form (PMeshFormat.md), read whole and checked before a device's mesh is
// made from it. Internal to the layer.

#include "WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

struct SPMeshFace
{
    DWORD indices[3];
    DWORD attribute;
};

struct SPMeshCorner
{
    DWORD face;
    DWORD corner;
};

struct SPMeshSplit
{
    DWORD parent;
    std::vector<SPMeshCorner> corners;
    std::vector<SPMeshFace> faces;
};

struct SPMeshData
{
    DWORD fvf = 0;
    UINT stride = 0;
    DWORD vertexCount = 0; // of the finest level
    std::vector<BYTE> vertices;
    std::vector<SPMeshFace> baseFaces;
    std::vector<SPMeshSplit> splits;

    DWORD BaseVertices() const { return vertexCount - static_cast<DWORD>(splits.size()); }
    // The faces of each level, from the base mesh's to the finest level's.
    std::vector<DWORD> FaceCounts() const;
};

namespace NPMeshFormat
{
// Reads the mesh at the start of `size` bytes into `mesh` and its length into `used`; false with the reason, and
// both as they were, for a malformed one. `wideIndices` lets it hold more vertices than 16-bit indices reach.
bool Parse(const BYTE* data, std::size_t size, bool wideIndices, SPMeshData& mesh, std::size_t& used,
           std::string& reason);
} // namespace NPMeshFormat
