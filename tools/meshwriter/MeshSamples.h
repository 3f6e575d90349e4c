#pragma once

// Small sound files of every chunk kind, for the readers' tests and the fuzz seeds.

#include "MeshWriter.h"

namespace NMeshWriter
{
// Pre-transformed coloured vertices (x, y, z, rhw, diffuse): 20 bytes each.
constexpr std::uint32_t kScreenFvf = 0x004 | 0x040;

// Two triangles of a 320 × 240 screen, the left red and the right green, each its own attribute range (ids 21
// and 22 of effect slots 0 and 1); `levels` copies of the level.
SObject SamplePlainMesh(unsigned levels = 1);
// Bones "A" and "BC"; one level of one triangle with fragments of 3 and 0 bones.
SObject SampleSkinnedMesh();
// A root node whose front child is a leaf of 5 faces in groups of 2 and 3 and which has no back child.
SObject SampleBspMesh();
// A level of 200 vertices with two targets in batches of 128 and 72 vertices; the second target moves
// nothing in the second batch.
SObject SampleBlendShape();
// A progressive mesh of positions: the base mesh of 4 vertices with the faces (0, 1, 2) and (0, 2, 3); the first
// split comes off vertex 2 (its vertex 4 takes corner 1 of face 1) and adds (0, 2, 4); the second comes off
// vertex 0 (its vertex 5 takes corner 0 of face 0) and adds (5, 0, 3) of attribute 1.
SObject SampleProgressiveMesh();

} // namespace NMeshWriter
