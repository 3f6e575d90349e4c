/*
 * Turns one progressive-mesh chunk into a D3DX progressive mesh: the constructor checks tag and
 * version, copies the payload into a memory stream for D3DX, and moves the reader past it only
 * once loading has succeeded.
 */
#include "ResrcPMesh.h"

#include "BaseDXAutoPtr.h"
#include "BaseException.h"
#include "ErrorId.h"
#include "HRException.h"
#include "ResrcChunk.h"
#include "objidl.h"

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
    // The length comes from the file, so it is checked before Write reads that many bytes from the
    // cursor.
    NResrcChunk::Require(cursor, length, kPMeshSource, __LINE__);
    try
    {
        // D3DX reads a progressive mesh from a stream: the chunk's bytes go into one of memory first.
        CBaseDXAutoPtr<IStream> stream;
        // TRUE makes the stream free its global memory on its last release.
        CheckHResult(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), kPMeshSource, __LINE__);
        ULONG written = 0;
        CheckHResult(stream->Write(cursor.Current(), length, &written), kPMeshSource, __LINE__);
        LARGE_INTEGER start{};
        // Write leaves the position at the end; without this rewind D3DX would start reading
        // behind the data.
        CheckHResult(stream->Seek(start, STREAM_SEEK_SET, nullptr), kPMeshSource, __LINE__);
        CDXAutoPtrD3DXBuffer materials;
        DWORD materialCount = 0;
        m_pmesh = CDXAutoPtrD3DXPMesh(stream.Get(), materials, &materialCount, D3DXMESH_SYSTEMMEM);
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kPMeshSource, __LINE__);
        throw;
    }
    cursor.Skip(length);
}
