#pragma once

// The geometry behind the D3DX mesh calls, on plain arrays: adjacency, welding, simplification by edge
// collapse and ordering for the vertex cache. Indices name vertices, three per face. Internal to the layer.

#include "WinTypes.h"

#include <cstddef>
#include <vector>

namespace NMeshTools
{
constexpr DWORD kNoFace = 0xFFFFFFFFu;

struct SPoint
{
    float x, y, z;
};

// Three words per face: the face across the edge from corner 0 to 1, 1 to 2 and 2 to 0, or kNoFace. Two faces
// meet where the ends of an edge lie within epsilon of each other's positions (in every coordinate).
std::vector<DWORD> Adjacency(const std::vector<SPoint>& positions, const std::vector<DWORD>& indices, float epsilon);

// For each vertex the first earlier one it merges with, or itself: every 32-bit word of the two vertices lies
// within epsilon as a float, except the words `exact` marks (colours), which must be equal.
std::vector<DWORD> WeldTargets(const BYTE* vertices, size_t count, size_t stride, const std::vector<bool>& exact,
                               float epsilon);

// Collapses edges of least quadric error until at most `target` faces are left, keeping each vertex where it
// is (a collapse moves one end onto the other). Edges without a neighbour in `adjacency` keep the outline
// through planes along them. Collapses that would turn a face over are avoided while others remain.
// Returns the faces kept, as indices into `indices` / 3.
std::vector<DWORD> Simplify(const std::vector<SPoint>& positions, std::vector<DWORD>& indices, const DWORD* adjacency,
                            size_t target);

// An order of the faces that reuses recently used vertices, faces of one attribute together (attribute order).
std::vector<DWORD> CacheOrder(const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes,
                              size_t vertexCount);

// Vertices in the order the faces first use them, unused ones dropped: the old vertex of each new one.
// `indices` are renumbered to match.
std::vector<DWORD> CompactVertices(std::vector<DWORD>& indices, size_t vertexCount);
} // namespace NMeshTools
