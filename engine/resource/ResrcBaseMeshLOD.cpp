/*
 * Reads one level record in place and lends its geometry to the device. The constructor moves the
 * cursor over head, indices and vertices and refuses an index past the vertices; CheckRange does
 * the same for a part of the level. The accessors read the head's words on each call.
 * AcquireBuffers and ReleaseBuffers count the users: the first one has the data copied into device
 * buffers, the last one lets them go. The data pointers lead into the image, which must stay
 * mapped as long as the level lives.
 */
#include "ResrcBaseMeshLOD.h"

#include "BaseException.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "Graphics.h"
#include "HRException.h"
#include "ResrcChunk.h"

#include <cstring>
#include <string>

namespace
{
const char* const kBaseMeshLODSource = "Resource\\ResrcBaseMeshLOD";
} // namespace

CResrcBaseMeshLOD::CResrcBaseMeshLOD(CByteReader& cursor, std::uint32_t tag, EPlacement placement)
    : m_placement(placement)
{
    const char* source = kBaseMeshLODSource;
    // The accessors read through m_head, so it is set before the counts below are asked for.
    m_head = NResrcChunk::Take(cursor, 28, source, __LINE__);
    if (NResrcChunk::WordAt(m_head) != tag)
        NResrcChunk::Refuse(NGantrova::INVALID_FILE, source, __LINE__,
                            "Offset " + std::to_string(cursor.Offset() - 28) + ": not a level record");
    // The counts are widened to 64 bits so that the byte sizes worked out from them cannot wrap.
    // Called from this constructor, the virtual accessors run in this class's version even if a
    // derived class overrides them.
    const std::uint64_t indices = IndexNumber();
    const std::uint64_t vertices = VertexNumber();
    // The index block is rounded up to an even count, which keeps the vertices a multiple of four
    // bytes from the head: 5 indices take 12 bytes, the same as 6.
    m_indices = NResrcChunk::Take(cursor, 2 * ((indices + 1) & ~std::uint64_t{1}), source, __LINE__);
    for (std::uint64_t i = 0; i < indices; ++i)
        if (NResrcChunk::HalfAt(m_indices + 2 * i) >= vertices)
            NResrcChunk::Refuse(NGantrova::INVALID_FILE, source, __LINE__,
                                "Index " + std::to_string(i) + " names a vertex past the level's " +
                                    std::to_string(vertices));
    m_vertices = NResrcChunk::Take(cursor, vertices * VertexSize(), source, __LINE__);
}

CResrcBaseMeshLOD::~CResrcBaseMeshLOD() = default;

void CResrcBaseMeshLOD::CheckRange(const std::uint8_t* range, const char* source, unsigned line) const
{
    // In 64 bits a start near the 32-bit limit plus a count stays a large number and fails the
    // test below, where a wrapped sum could pass. That test also comes first because the face loop
    // reads the indices at these positions.
    const std::uint64_t faceStart = NResrcChunk::WordAt(range + 8), faceCount = NResrcChunk::WordAt(range + 12);
    const std::uint64_t vertexStart = NResrcChunk::WordAt(range + 16), vertexCount = NResrcChunk::WordAt(range + 20);
    if (faceStart + faceCount > FaceNumber() || vertexStart + vertexCount > VertexNumber())
        NResrcChunk::Refuse(NGantrova::INVALID_FILE, source, line,
                            "A range of faces " + std::to_string(faceStart) + "+" + std::to_string(faceCount) +
                                " and vertices " + std::to_string(vertexStart) + "+" + std::to_string(vertexCount) +
                                " lies outside its level");
    // The compiled mesh rebases a record's faces onto its vertices alone: a face naming a vertex outside them
    // would land outside the buffer it is drawn from.
    const std::uint8_t* face = m_indices + 6 * faceStart;
    // Three indices of two bytes make a face 6 bytes long. For vertices 10+4 the indices 10 to 13
    // pass and 14 is refused.
    for (std::uint64_t i = 0; i < 3 * faceCount; ++i)
    {
        const std::uint64_t index = NResrcChunk::HalfAt(face + 2 * i);
        if (index < vertexStart || index >= vertexStart + vertexCount)
            NResrcChunk::Refuse(NGantrova::INVALID_FILE, source, line,
                                "A range of vertices " + std::to_string(vertexStart) + "+" +
                                    std::to_string(vertexCount) + " has a face naming vertex " + std::to_string(index));
    }
}

std::uint32_t CResrcBaseMeshLOD::AttributeRangeNumber() const
{
    return NResrcChunk::WordAt(m_head + 8);
}

std::uint32_t CResrcBaseMeshLOD::LODParam() const
{
    return NResrcChunk::WordAt(m_head + 4);
}

std::uint32_t CResrcBaseMeshLOD::FVF() const
{
    return NResrcChunk::WordAt(m_head + 12);
}

std::uint32_t CResrcBaseMeshLOD::IndexNumber() const
{
    return NResrcChunk::WordAt(m_head + 16);
}

const std::uint16_t* CResrcBaseMeshLOD::IndexData() const
{
    return reinterpret_cast<const std::uint16_t*>(m_indices);
}

const void* CResrcBaseMeshLOD::VertexData() const
{
    return m_vertices;
}

std::uint32_t CResrcBaseMeshLOD::VertexNumber() const
{
    return NResrcChunk::WordAt(m_head + 20);
}

std::uint32_t CResrcBaseMeshLOD::VertexSize() const
{
    return NResrcChunk::WordAt(m_head + 24);
}

void CResrcBaseMeshLOD::AcquireBuffers()
{
    // Later users only raise the count. The first raises it to 1 before the buffers exist, which
    // is why the handler below has to set it back.
    if (m_useCount++ > 0)
        return;
    try
    {
        CreateBuffers();
    }
    catch (CBaseException* e)
    {
        // The next user makes the buffers anew rather than finding a count with nothing behind it.
        m_indexBuffer.Release();
        m_vertexBuffer.Release();
        m_useCount = 0;
        e->AddCaller(kBaseMeshLODSource, __LINE__);
        throw;
    }
}

void CResrcBaseMeshLOD::CreateBuffers()
{
    DWORD usage = D3DUSAGE_WRITEONLY;
    D3DPOOL pool = D3DPOOL_MANAGED;
    // The usage starts as write-only and loses that flag here. Without a graphics object the level
    // is placed as for hardware processing.
    if (m_placement == EPlacement::ByVertexProcessing)
    {
        const CGraphics* graphics = EngineState().graphics;
        const bool hardware = !graphics || graphics->_HardwareVertexProcessing();
        usage = hardware ? 0 : D3DUSAGE_SOFTWAREPROCESSING;
        pool = hardware ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM;
    }
    // Only the real indices are copied, not the padding: 5 indices give a buffer of 10 bytes.
    const UINT indexBytes = 2 * IndexNumber();
    const UINT vertexBytes = VertexNumber() * VertexSize();
    BYTE* locked = nullptr;
    m_indexBuffer = CDXAutoPtrDirect3DIndexBuffer8(indexBytes, usage, pool, D3DFMT_INDEX16);
    // An offset and size of 0 lock the whole buffer.
    CheckHResult(m_indexBuffer->Lock(0, 0, &locked, 0), kBaseMeshLODSource, __LINE__);
    std::memcpy(locked, m_indices, indexBytes);
    CheckHResult(m_indexBuffer->Unlock(), kBaseMeshLODSource, __LINE__);
    m_vertexBuffer = CDXAutoPtrDirect3DVertexBuffer8(vertexBytes, usage, FVF(), pool);
    CheckHResult(m_vertexBuffer->Lock(0, 0, &locked, 0), kBaseMeshLODSource, __LINE__);
    std::memcpy(locked, m_vertices, vertexBytes);
    CheckHResult(m_vertexBuffer->Unlock(), kBaseMeshLODSource, __LINE__);
}

void CResrcBaseMeshLOD::ReleaseBuffers()
{
    // A release with no user left does nothing; counting down from 0 would wrap the unsigned count
    // and keep later users from getting buffers.
    if (m_useCount == 0)
        return;
    if (--m_useCount > 0)
        return;
    m_indexBuffer.Release();
    m_vertexBuffer.Release();
}
