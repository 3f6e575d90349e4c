#pragma once

#include "ByteReader.h"
#include "DXAPDirect3DX.h"
#include "ResrcDataType.h"

// A "  PM" chunk: a progressive mesh in the Direct3D layer's stream form (platform/d3d8/PMeshFormat.md), loaded
// in system memory through its DirectX holder. No scene object draws one; it is held while its 3D object lives.
class CResrcPMesh : public CResrcDataType
{
public:
    // A stream the layer refuses, or no device, arrives as the holder's CHRException with this reader's position.
    explicit CResrcPMesh(CByteReader& cursor);

    const CDXAutoPtrD3DXPMesh& PMesh() const { return m_pmesh; }

private:
    CDXAutoPtrD3DXPMesh m_pmesh;
};
