#pragma once

#include "ResrcBaseMesh.h"
#include "ResrcMeshLOD.h"

// A "MESH" chunk: the levels of a plain or bump-mapped mesh.
class CResrcMesh : public CResrcBaseMesh
{
public:
    explicit CResrcMesh(CByteReader& cursor);
};
