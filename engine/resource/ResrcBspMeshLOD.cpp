#include "ResrcBspMeshLOD.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "HRException.h"
#include "ResrcChunk.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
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
// record must lie inside the block and no path may come back onto itself (so every walk ends), and every group
// must name an effect slot and vertices that exist. Nodes may share a subtree, which the walk then visits once
// for every path to it. The faces of the distinct leaves are at most the level's face count.
void CResrcBspMeshLOD::CheckTree(std::uint32_t effectCount) const
{
    const std::uint8_t* block = static_cast<const std::uint8_t*>(BspData());
    const std::uint64_t size = BspDataSize();
    const std::uint64_t vertices = VertexNumber();
    const std::uint64_t faceLimit = NResrcChunk::WordAt(m_head + 8);
    if (size < 4)
        RefuseTree(__LINE__, 0, "the block holds no root");
    struct SRecord
    {
        std::uint64_t at;
        std::uint64_t children[2];
        bool onPath;
    };
    // Depth first, the records on the path marked: a child on the path closes a loop, one seen before is shared.
    std::vector<SRecord> records;
    std::unordered_map<std::uint64_t, std::size_t> indexOf;
    std::vector<std::pair<std::size_t, unsigned>> path;
    std::vector<std::size_t> finished;
    std::uint64_t faces = 0;
    const auto enter = [&](std::uint64_t at)
    {
        if (at + 4 > size)
            RefuseTree(__LINE__, at, "a record past the block's end");
        SRecord record{at, {0, 0}, true};
        const std::int32_t first = SignedAt(block + at);
        if (first >= 0)
        {
            if (at + 24 > size)
                RefuseTree(__LINE__, at, "a node past the block's end");
            const std::int64_t children[2] = {first, SignedAt(block + at + 4)};
            for (int c = 0; c < 2; ++c)
            {
                if (children[c] < 0 || static_cast<std::uint64_t>(children[c]) >= size)
                    RefuseTree(__LINE__, at, "a child outside the block");
                record.children[c] = static_cast<std::uint64_t>(children[c]);
            }
        }
        else
            faces +=
                CheckLeaf(block, size, at, static_cast<std::uint64_t>(-std::int64_t{first}), vertices, effectCount);
        indexOf.emplace(at, records.size());
        records.push_back(record);
        path.emplace_back(records.size() - 1, 0u);
    };
    enter(0);
    while (!path.empty())
    {
        auto& [index, next] = path.back();
        if (next == 2)
        {
            records[index].onPath = false;
            finished.push_back(index);
            path.pop_back();
            continue;
        }
        const std::uint64_t child = records[index].children[next++];
        // Offset 0 is the root, which no node can name as a child: it means none.
        if (child == 0)
            continue;
        const auto seen = indexOf.find(child);
        if (seen == indexOf.end())
            enter(child);
        else if (records[seen->second].onPath)
            RefuseTree(__LINE__, records[index].at, "a child that leads back onto its own path");
    }
    if (faces > faceLimit)
        RefuseTree(__LINE__, 0,
                   "the groups hold " + std::to_string(faces) + " faces of the level's " + std::to_string(faceLimit));
    // Parents come before their children in the reverse of the finishing order: each record is visited once
    // for every path to it. A walk of more visits than this would stall every frame that draws the mesh.
    constexpr std::uint64_t kMostVisits = std::uint64_t{1} << 20;
    std::vector<std::uint64_t> visits(records.size(), 0);
    visits[0] = 1;
    std::uint64_t total = 0;
    for (auto it = finished.rbegin(); it != finished.rend(); ++it)
    {
        total += visits[*it];
        if (total > kMostVisits)
            RefuseTree(__LINE__, 0, "a walk of the tree visits more than " + std::to_string(kMostVisits) + " records");
        for (const std::uint64_t child : records[*it].children)
            if (child != 0)
                visits[indexOf.at(child)] += visits[*it];
    }
}

// The groups of a leaf of that many faces; returns the faces.
std::uint64_t CResrcBspMeshLOD::CheckLeaf(const std::uint8_t* block, std::uint64_t size, std::uint64_t at,
                                          std::uint64_t leafFaces, std::uint64_t vertices, std::uint32_t effectCount)
{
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
        group += 4 + 6 * count;
    }
    return covered;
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
