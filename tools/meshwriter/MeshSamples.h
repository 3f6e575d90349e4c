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
// A progressive-mesh chunk with a few stream bytes.
SObject SampleProgressiveMesh();

} // namespace NMeshWriter
