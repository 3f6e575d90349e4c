#include "ResrcPMesh.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "ResrcChunk.h"

namespace
{
const char* const kPMeshSource = "Resource\\ResrcPMesh";
} // namespace

CResrcPMesh::CResrcPMesh(CByteReader& cursor) : CResrcDataType(cursor.Current())
{
    NResrcChunk::Expect(cursor, NResrcChunk::Tag("  PM"), NGantrova::INVALID_FILE, kPMeshSource, __LINE__,
                        "a progressive-mesh chunk");
    NResrcChunk::Expect(cursor, NResrcChunk::Tag("1.00"), NGantrova::INVALID_VERSION, kPMeshSource, __LINE__,
                        "the progressive-mesh chunk's version");
    NResrcChunk::Take(cursor, 4, kPMeshSource, __LINE__);
    const std::uint32_t length = NResrcChunk::Word(cursor, kPMeshSource, __LINE__);
    NResrcChunk::Require(cursor, length, kPMeshSource, __LINE__);
    try
    {
        CDXAutoPtrD3DXBuffer materials;
        DWORD materialCount = 0;
        m_pmesh = CDXAutoPtrD3DXPMesh(nullptr, materials, &materialCount, D3DXMESH_SYSTEMMEM);
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kPMeshSource, __LINE__);
        throw;
    }
    cursor.Skip(length);
}
