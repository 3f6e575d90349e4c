#pragma once

#include "ByteReader.h"
#include "DXAPDirect3DX.h"
#include "ResrcDataType.h"

// A "  PM" chunk: a progressive mesh in D3DX's own stream form, held through its DirectX holder.
class CResrcPMesh : public CResrcDataType
{
public:
    // The Direct3D layer loads no progressive meshes: a chunk that is otherwise sound fails with the
    // holder's E_NOTIMPL.
    explicit CResrcPMesh(CByteReader& cursor);

    const CDXAutoPtrD3DXPMesh& PMesh() const { return m_pmesh; }

private:
    CDXAutoPtrD3DXPMesh m_pmesh;
};
