#include "ResrcBspMeshLOD.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "HRException.h"
#include "ResrcChunk.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kBspMeshLODSource = "Resource\\ResrcBspMeshLOD";

[[noreturn]] void RefuseTree(unsigned line, std::uint64_t offset, const std::string& reason)
{
    NResrcChunk::Refuse(NGantrova::INVALID_FILE, kBspMeshLODSource, line,
                        "BSP block offset " + std::to_string(offset) + ": " + reason);
}

std::int32_t SignedAt(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(NResrcChunk::WordAt(at));
}
} // namespace

CResrcBspMeshLOD::CResrcBspMeshLOD(CByteReader& cursor, std::uint32_t effectCount)
{
    m_head = NResrcChunk::Take(cursor, 32, kBspMeshLODSource, __LINE__);
    NResrcChunk::Take(cursor, std::uint64_t{VertexNumber()} * VertexSize(), kBspMeshLODSource, __LINE__);
    NResrcChunk::Take(cursor, BspDataSize(), kBspMeshLODSource, __LINE__);
    CheckTree(effectCount);
}

// The BSP mesh walks the tree from its root and draws every group it meets, without checks of its own: each
// record must lie inside the block and be reached once (so every walk ends), and every group must name an
// effect slot and vertices that exist. The faces of all groups fill the level's index buffer, so together
// they are at most the level's face count.
void CResrcBspMeshLOD::CheckTree(std::uint32_t effectCount) const
{
    const std::uint8_t* block = static_cast<const std::uint8_t*>(BspData());
    const std::uint64_t size = BspDataSize();
    const std::uint64_t vertices = VertexNumber();
    const std::uint64_t faceLimit = NResrcChunk::WordAt(m_head + 8);
    if (size < 4)
        RefuseTree(__LINE__, 0, "the block holds no root");
    std::vector<bool> reached(size, false);
    std::vector<std::uint64_t> pending{0};
    reached[0] = true;
    std::uint64_t faces = 0;
    while (!pending.empty())
    {
        const std::uint64_t at = pending.back();
        pending.pop_back();
        if (at + 4 > size)
            RefuseTree(__LINE__, at, "a record past the block's end");
        const std::int32_t first = SignedAt(block + at);
        if (first >= 0)
        {
            if (at + 24 > size)
                RefuseTree(__LINE__, at, "a node past the block's end");
            for (const std::int64_t child : {std::int64_t{first}, std::int64_t{SignedAt(block + at + 4)}})
            {
                if (child == 0)
                    continue;
                if (child < 0 || static_cast<std::uint64_t>(child) >= size)
                    RefuseTree(__LINE__, at, "a child outside the block");
                if (reached[child])
                    RefuseTree(__LINE__, at, "a child reached twice");
                reached[child] = true;
                pending.push_back(static_cast<std::uint64_t>(child));
            }
            continue;
        }
        const std::uint64_t leafFaces = static_cast<std::uint64_t>(-std::int64_t{first});
        std::uint64_t covered = 0;
        std::uint64_t group = at + 4;
        while (covered < leafFaces)
        {
            if (group + 4 > size)
                RefuseTree(__LINE__, at, "a leaf's groups run past the block's end");
            const std::uint16_t slot = NResrcChunk::HalfAt(block + group);
            const std::uint64_t count = NResrcChunk::HalfAt(block + group + 2);
            if (slot >= effectCount)
                RefuseTree(__LINE__, group,
                           "a group of effect slot " + std::to_string(slot) + " of " + std::to_string(effectCount));
            if (group + 4 + 6 * count > size)
                RefuseTree(__LINE__, group, "a group past the block's end");
            for (std::uint64_t i = 0; i < 3 * count; ++i)
                if (NResrcChunk::HalfAt(block + group + 4 + 2 * i) >= vertices)
                    RefuseTree(__LINE__, group, "a group names a vertex past the level's " + std::to_string(vertices));
            covered += count;
            faces += count;
            group += 4 + 6 * count;
        }
    }
    if (faces > faceLimit)
        RefuseTree(__LINE__, 0,
                   "the groups hold " + std::to_string(faces) + " faces of the level's " + std::to_string(faceLimit));
}

CResrcBspMeshLOD::~CResrcBspMeshLOD() = default;

std::uint32_t CResrcBspMeshLOD::VertexNumber() const
{
    return NResrcChunk::WordAt(m_head + 4);
}

std::uint32_t CResrcBspMeshLOD::IndexNumber() const
{
    return 3 * NResrcChunk::WordAt(m_head + 8);
}

std::uint32_t CResrcBspMeshLOD::BspParam1() const
{
    return NResrcChunk::WordAt(m_head + 12);
}

std::uint32_t CResrcBspMeshLOD::FVF() const
{
    return NResrcChunk::WordAt(m_head + 16);
}

std::uint32_t CResrcBspMeshLOD::VertexDataSize() const
{
    return VertexNumber() * VertexSize();
}

std::uint32_t CResrcBspMeshLOD::BspDataSize() const
{
    return NResrcChunk::WordAt(m_head + 24);
}

std::uint32_t CResrcBspMeshLOD::BspParam2() const
{
    return NResrcChunk::WordAt(m_head + 28);
}

std::uint32_t CResrcBspMeshLOD::VertexSize() const
{
    return NResrcChunk::WordAt(m_head + 20);
}

const void* CResrcBspMeshLOD::VertexData() const
{
    return m_head + 32;
}

const void* CResrcBspMeshLOD::BspData() const
{
    return m_head + 32 + VertexDataSize();
}

void CResrcBspMeshLOD::CreateVertexBuffer()
{
    if (m_useCount++ > 0)
        return;
    try
    {
        const UINT bytes = VertexDataSize();
        m_vertexBuffer = CDXAutoPtrDirect3DVertexBuffer8(bytes, D3DUSAGE_WRITEONLY, FVF(), D3DPOOL_MANAGED);
        BYTE* locked = nullptr;
        CheckHResult(m_vertexBuffer->Lock(0, 0, &locked, 0), kBspMeshLODSource, __LINE__);
        std::memcpy(locked, VertexData(), bytes);
        CheckHResult(m_vertexBuffer->Unlock(), kBspMeshLODSource, __LINE__);
    }
    catch (CBaseException* e)
    {
        m_vertexBuffer.Release();
        m_useCount = 0;
        e->AddCaller(kBspMeshLODSource, __LINE__);
        throw;
    }
}

void CResrcBspMeshLOD::ReleaseVertexBuffer()
{
    if (m_useCount == 0)
        return;
    if (--m_useCount == 0)
        m_vertexBuffer.Release();
}
