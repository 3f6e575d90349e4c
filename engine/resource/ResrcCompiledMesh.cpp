/*
 * Merges the first levels of several placed 3D objects into one vertex buffer and one 16-bit index
 * buffer. AddMesh checks an object and lists it with a counted reference; Compile sizes the
 * buffers, copies the attribute records through AddRange and then releases the list. CompileSteps
 * goes over the entries to gather keys, to count and to fill, and the last two must agree on which
 * records they take. Holding an index buffer is what marks the mesh as compiled and closes it to
 * AddMesh until Clear.
 */
#include "ResrcCompiledMesh.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "FvfConverter.h"
#include "GenericException.h"
#include "HRException.h"
#include "Resrc3DObject.h"
#include "ResrcManager.h"
#include "ResrcMesh.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace
{
const char* const kCompiledMeshSource = "Resource\\ResrcCompiledMesh";

// Throws a pointer, so handlers have to catch CBaseException* and not a reference.
[[noreturn]] void RefuseCompiled(unsigned id, unsigned line, const std::string& text)
{
    auto* error = new CGenericException(id, kCompiledMeshSource, line);
    error->InfoStream() << text;
    throw error;
}

// The first level of a plain mesh, or none for a mesh without levels.
CResrcMeshLOD* FirstLevelOf(const CResrc3DObject* object)
{
    // The casts rest on AddEntry having let in only mesh type 1. CompileSteps skips an entry that
    // yields null here, which is why AddRange can use the level without a test.
    auto* mesh = static_cast<CResrcBaseMesh*>(object->MeshData());
    if (!mesh || mesh->LODNumber() == 0)
        return nullptr;
    return static_cast<CResrcMeshLOD*>(mesh->LOD(0));
}

// The converter only points into the level's vertex data, so the level must outlive it. The layout
// is computed last, once format and stride are set.
CFvfConverter SourceOf(const CResrcMeshLOD& level)
{
    CFvfConverter source;
    source.readBase = static_cast<const std::uint8_t*>(level.VertexData());
    source.fvf = level.FVF();
    source.stride = level.VertexSize();
    source.count = level.VertexNumber();
    source.ComputeLayout();
    return source;
}
} // namespace

// A null name becomes an empty string, because strdup needs one to copy. The mesh starts suspended
// until _Ping clears the flag.
CResrcCompiledMesh::CResrcCompiledMesh(const char* name)
    : CBaseResrc(strdup(name ? name : ""), FLAG_SUSPENDED | FLAG_OWNS_NAME)
{
}

// The copy shares the Direct3D buffers, so vertices written through one mesh's lock show in the
// other. Listed objects get one more reference each, since both destructors will release them.
CResrcCompiledMesh::CResrcCompiledMesh(const CResrcCompiledMesh& other)
    : CBaseResrc(other), m_meshes(other.m_meshes), m_ranges(other.m_ranges), m_indexBuffer(other.m_indexBuffer),
      m_vertexBuffer(other.m_vertexBuffer), m_vertexSize(other.m_vertexSize), m_fvf(other.m_fvf),
      m_indexNumber(other.m_indexNumber), m_vertexNumber(other.m_vertexNumber)
{
    std::memcpy(m_centre, other.m_centre, sizeof m_centre);
    std::memcpy(m_halfExtents, other.m_halfExtents, sizeof m_halfExtents);
    TakeReferences();
}

CResrcCompiledMesh& CResrcCompiledMesh::operator=(const CResrcCompiledMesh& other)
{
    if (this == &other)
        return *this;
    // The other's objects are taken before ours go, so an object both share is never dropped to nothing.
    std::vector<SMeshEntry> previous = m_meshes;
    CBaseResrc::operator=(other);
    m_meshes = other.m_meshes;
    TakeReferences();
    for (const SMeshEntry& entry : previous)
        CResrcManager::EngineManager()->Release(entry.object);
    m_ranges = other.m_ranges;
    m_indexBuffer = other.m_indexBuffer;
    m_vertexBuffer = other.m_vertexBuffer;
    m_vertexSize = other.m_vertexSize;
    m_fvf = other.m_fvf;
    m_indexNumber = other.m_indexNumber;
    m_vertexNumber = other.m_vertexNumber;
    std::memcpy(m_centre, other.m_centre, sizeof m_centre);
    std::memcpy(m_halfExtents, other.m_halfExtents, sizeof m_halfExtents);
    return *this;
}

CResrcCompiledMesh::~CResrcCompiledMesh()
{
    ReleaseEntries();
}

// Neither the archive nor the parameters are used: the result is an empty mesh to be filled with
// AddMesh.
CBaseResrc* CResrcCompiledMesh::Create(ArchiveHandle, const char* name, void*)
{
    return new CResrcCompiledMesh(name);
}

void CResrcCompiledMesh::TakeReferences()
{
    for (const SMeshEntry& entry : m_meshes)
        CResrcManager::EngineManager()->AddRef(entry.object);
}

void CResrcCompiledMesh::ReleaseEntries()
{
    // The list is emptied before the first release, so a call that comes back here meanwhile finds
    // nothing to release twice. Without a manager the pointers are simply dropped.
    std::vector<SMeshEntry> entries;
    entries.swap(m_meshes);
    if (CResrcManager* manager = CResrcManager::EngineManager())
        for (const SMeshEntry& entry : entries)
            manager->Release(entry.object);
}

void CResrcCompiledMesh::Ping()
{
    _Ping();
}

void CResrcCompiledMesh::_Ping()
{
    // There is nothing to load again: the contents come from Compile, so waking the mesh is only a
    // matter of the flag.
    ClearFlag(FLAG_SUSPENDED);
}

std::uint32_t CResrcCompiledMesh::AttributeRangeNumber() const
{
    return _AttributeRangeNumber();
}

std::uint32_t CResrcCompiledMesh::FVF() const
{
    return m_fvf;
}

std::uint32_t CResrcCompiledMesh::IndexNumber() const
{
    return _IndexNumber();
}

std::uint32_t CResrcCompiledMesh::VertexNumber() const
{
    return _VertexNumber();
}

std::uint32_t CResrcCompiledMesh::VertexSize() const
{
    return m_vertexSize;
}

CDXAutoPtrDirect3DIndexBuffer8 CResrcCompiledMesh::IndexBuffer() const
{
    return _IndexBuffer();
}

CDXAutoPtrDirect3DVertexBuffer8 CResrcCompiledMesh::VertexBuffer() const
{
    return _VertexBuffer();
}

// Needs a compiled mesh, as the buffer pointer is used untested, and UnlockVertexBuffer
// afterwards. The buffer is created write-only, so the pointer is for writing.
void* CResrcCompiledMesh::LockVertexBuffer()
{
    BYTE* locked = nullptr;
    CheckHResult(m_vertexBuffer->Lock(0, m_vertexNumber * m_vertexSize, &locked, 0), kCompiledMeshSource, __LINE__);
    return locked;
}

void CResrcCompiledMesh::UnlockVertexBuffer()
{
    CheckHResult(m_vertexBuffer->Unlock(), kCompiledMeshSource, __LINE__);
}

std::uint16_t* CResrcCompiledMesh::LockIndexBuffer()
{
    BYTE* locked = nullptr;
    // The length is in bytes, two for each 16-bit index.
    CheckHResult(m_indexBuffer->Lock(0, m_indexNumber * 2, &locked, 0), kCompiledMeshSource, __LINE__);
    return reinterpret_cast<std::uint16_t*>(locked);
}

void CResrcCompiledMesh::UnlockIndexBuffer()
{
    CheckHResult(m_indexBuffer->Unlock(), kCompiledMeshSource, __LINE__);
}

void CResrcCompiledMesh::AddEntry(CResrc3DObject* object, const CMatrix4x4& transform, const SSortAttributes* sort)
{
    if (IsCompiled())
        RefuseCompiled(NGantrova::INVALID_OPERATION, __LINE__,
                       "Adding meshes to CompiledMesh objects that already have been compiled is unsupported.\n\n");
    if (!object)
        RefuseCompiled(NGantrova::INVALIDPARAM, __LINE__, "No 3D object to add\n");
    if (object->MeshType() != 1)
        RefuseCompiled(NGantrova::INVALID_FORMAT, __LINE__, "Invalid meshtype. Only simple meshes are supported\n");
    // The sort attributes are kept by pointer and not owned: the caller must keep them alive until
    // Compile has run. The reference is taken after the push, so a push that throws leaves the
    // count unchanged.
    m_meshes.push_back({object, transform, sort});
    CResrcManager::EngineManager()->AddRef(object);
}

void CResrcCompiledMesh::AddMesh(const CResrcButtler<CResrc3DObject, 1, 0>& object, const CMatrix4x4& transform,
                                 const SSortAttributes* sort)
{
    AddEntry(object.Get(), transform, sort);
}

void CResrcCompiledMesh::AddMesh(const char* name, const CMatrix4x4& transform, const SSortAttributes* sort)
{
    try
    {
        CResrcButtler<CResrc3DObject, 1, 0> object(name);
        // The lookup's reference goes with the handle; the entry holds its own.
        AddEntry(object.Get(), transform, sort);
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kCompiledMeshSource, __LINE__);
        throw;
    }
}

// Range k must be the last one started: its records are appended at its current end, and the next
// range's start is worked out from its final counts. The counts grow only after both copies are
// done, as they give the write positions.
void CResrcCompiledMesh::AddRange(unsigned k, const CFvfConverter& target, std::uint16_t* indices, unsigned l,
                                  unsigned entry)
{
    const SMeshEntry& mesh = m_meshes[entry];
    const CResrcMeshLOD* level = FirstLevelOf(mesh.object);
    const SAttributeRange& from = *level->AttributeRange(l);
    SAttributeRange& to = m_ranges[k];
    const std::uint32_t p = to.vertexStart + to.vertexCount;
    const CFvfConverter source = SourceOf(*level);
    target.Convert(source, from.vertexStart, p, from.vertexCount, &mesh.transform, CFvfConverter::MASK_ALL);
    const std::uint16_t* in = level->IndexData() + 3 * std::size_t(from.faceStart);
    std::uint16_t* out = indices + 3 * std::size_t(to.faceStart + to.faceCount);
    // The shift may be negative and then works by wrapping in 16 bits. A record starting at vertex
    // 100 and placed at 40 has the shift 65476, and its index 105 becomes 65581 - 65536 = 45,
    // still five past the start.
    const auto shift = static_cast<std::uint16_t>(p - from.vertexStart);
    for (std::size_t i = 0; i < 3 * std::size_t(from.faceCount); ++i)
        out[i] = static_cast<std::uint16_t>(in[i] + shift);
    to.faceCount += from.faceCount;
    to.vertexCount += from.vertexCount;
}

void CResrcCompiledMesh::Compile(std::uint32_t fvf, std::uint32_t vertexSize, unsigned flags)
{
    m_fvf = fvf;
    m_vertexSize = vertexSize != 0 ? vertexSize : CFvfConverter::VertexSize(fvf);
    try
    {
        CompileSteps(flags);
    }
    catch (CBaseException* e)
    {
        // Dropping the index buffer makes IsCompiled false again. The entries are still listed,
        // because CompileSteps releases them as its last act, so meshes can be added and Compile
        // called again.
        m_indexBuffer.Release();
        e->AddCaller(kCompiledMeshSource, __LINE__);
        throw;
    }
}

void CResrcCompiledMesh::CompileSteps(std::uint32_t flags)
{
    // Gathers each key once over all entries and sorts them ascending: {5, 2} and {2, 9} give the
    // ranges 2, 5, 9.
    std::vector<std::uint32_t> keys;
    for (SMeshEntry& entry : m_meshes)
    {
        if (!entry.sort)
            continue;
        const SSortAttributes* sort = entry.sort;
        // Keys that don't match the object's effects one to one are not applied, and the entry is
        // handled as unsorted. The local pointer still feeds its keys into the list, so they can
        // end as empty ranges.
        if (sort->count != entry.object->EffectNumber())
            entry.sort = nullptr;
        for (std::uint32_t l = 0; l < sort->count; ++l)
            if (std::find(keys.begin(), keys.end(), sort->Keys()[l]) == keys.end())
                keys.push_back(sort->Keys()[l]);
    }
    std::sort(keys.begin(), keys.end());

    if (m_meshes.empty())
        RefuseCompiled(NGantrova::INVALIDPARAM, __LINE__, "Unable to compile. Meshcount is ZERO\n");
    std::uint64_t indexTotal = 0, vertexTotal = 0, appendedIndices = 0, appendedVertices = 0;
    std::size_t extraRanges = 0;
    for (const SMeshEntry& entry : m_meshes)
    {
        const CResrcMeshLOD* level = FirstLevelOf(entry.object);
        if (!level)
            continue;
        indexTotal += level->IndexNumber();
        vertexTotal += level->VertexNumber();
        const std::uint32_t records = level->AttributeRangeNumber();
        if (!entry.sort)
            extraRanges += records;
        // The same limit as in the fill below. If the two differed, AddRange could write past the
        // buffers sized here.
        const std::uint32_t appended = entry.sort ? std::min(entry.sort->count, records) : records;
        for (std::uint32_t l = 0; l < appended; ++l)
        {
            // Widened before multiplying, so a large face count cannot overflow 32 bits.
            appendedIndices += 3 * std::uint64_t{level->AttributeRange(l)->faceCount};
            appendedVertices += level->AttributeRange(l)->vertexCount;
        }
    }
    if (indexTotal == 0 || vertexTotal == 0)
        RefuseCompiled(NGantrova::INVALIDPARAM, __LINE__,
                       "Vertexcount or indexcount equals ZERO. Compiled mesh is emty.\n");
    // Records that share vertices or faces are copied once each, so they can need more room than their
    // levels hold; the buffers are made large enough for what is appended.
    indexTotal = std::max(indexTotal, appendedIndices);
    // A level of 100 vertices whose two records both cover all of them needs 200 here.
    vertexTotal = std::max(vertexTotal, appendedVertices);
    // Indices are rebased in 16 bits: past this many vertices they would wrap and name the wrong corners.
    if (vertexTotal > 65536)
        RefuseCompiled(NGantrova::INVALIDPARAM, __LINE__,
                       "The meshes hold " + std::to_string(vertexTotal) +
                           " vertices, more than the 65536 one compiled mesh can index\n");
    CFvfConverter target;
    target.fvf = m_fvf;
    target.stride = m_vertexSize;
    target.count = static_cast<std::uint32_t>(vertexTotal);
    target.ComputeLayout();

    // These are the buffers' capacities; the ranges may use less when a level has vertices no
    // record names.
    m_indexNumber = static_cast<std::uint32_t>(indexTotal);
    m_vertexNumber = static_cast<std::uint32_t>(vertexTotal);
    DWORD usage = D3DUSAGE_WRITEONLY;
    if (flags & COMPILE_SOFTWARE_PROCESSING)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    m_indexBuffer = CDXAutoPtrDirect3DIndexBuffer8(m_indexNumber * 2, usage, D3DPOOL_MANAGED, D3DFMT_INDEX16);
    m_vertexBuffer = CDXAutoPtrDirect3DVertexBuffer8(m_vertexNumber * m_vertexSize, usage, 0, D3DPOOL_MANAGED);
    BYTE* lockedIndices = nullptr;
    BYTE* lockedVertices = nullptr;
    // A size of 0 locks the whole buffer.
    CheckHResult(m_indexBuffer->Lock(0, 0, &lockedIndices, D3DLOCK_NOSYSLOCK), kCompiledMeshSource, __LINE__);
    try
    {
        CheckHResult(m_vertexBuffer->Lock(0, 0, &lockedVertices, D3DLOCK_NOSYSLOCK), kCompiledMeshSource, __LINE__);
    }
    catch (CBaseException*)
    {
        // Only the index buffer is locked at this point, so it alone is undone.
        m_indexBuffer->Unlock();
        throw;
    }

    try
    {
        target.writeBase = lockedVertices;
        target.readBase = lockedVertices;
        auto* indices = reinterpret_cast<std::uint16_t*>(lockedIndices);
        // One range per key plus one per record of the unsorted entries, exactly as many as k will
        // step through, so the references taken into the vector stay valid.
        m_ranges.assign(keys.size() + extraRanges, SAttributeRange{});
        unsigned k = 0;
        // Starts range k where the one before ends: after faceStart 10 and faceCount 6 it begins
        // at face 16. The range before must therefore be complete. Range 0 keeps its zeros.
        const auto startRange = [&](std::uint32_t attributeId)
        {
            SAttributeRange& range = m_ranges[k];
            range.attributeId = attributeId;
            if (k > 0)
            {
                const SAttributeRange& last = m_ranges[k - 1];
                range.faceStart = last.faceStart + last.faceCount;
                range.vertexStart = last.vertexStart + last.vertexCount;
            }
        };
        for (const std::uint32_t key : keys)
        {
            startRange(key);
            for (unsigned e = 0; e < m_meshes.size(); ++e)
            {
                const SMeshEntry& entry = m_meshes[e];
                // Entries without sort attributes wait for the second loop.
                const CResrcMeshLOD* level = entry.sort ? FirstLevelOf(entry.object) : nullptr;
                if (!level)
                    continue;
                // A key without an attribute record still has its range, only an empty one.
                const std::uint32_t records = std::min(entry.sort->count, level->AttributeRangeNumber());
                for (std::uint32_t l = 0; l < records; ++l)
                    if (entry.sort->Keys()[l] == key)
                        AddRange(k, target, indices, l, e);
            }
            ++k;
        }
        // The unsorted entries follow all keyed ranges, one range per record, with the range's own
        // index as its attribute id: after three keys the first gets 3.
        for (unsigned e = 0; e < m_meshes.size(); ++e)
        {
            const CResrcMeshLOD* level = m_meshes[e].sort ? nullptr : FirstLevelOf(m_meshes[e].object);
            if (!level)
                continue;
            for (std::uint32_t l = 0; l < level->AttributeRangeNumber(); ++l)
            {
                startRange(k);
                AddRange(k, target, indices, l, e);
                ++k;
            }
        }
        // The box bounds what the ranges draw: vertices of a level that no record names stay zero in the
        // buffer and would pull the box to the origin.
        std::uint32_t written = 0;
        for (const SAttributeRange& range : m_ranges)
            written = std::max(written, range.vertexStart + range.vertexCount);
        // With no vertex written, the box keeps the values it had.
        if (written > 0)
        {
            target.count = written;
            target.BoundingBox(m_centre, m_halfExtents);
        }
    }
    catch (CBaseException*)
    {
        // Both buffers are locked throughout this block, so both are unlocked before the error
        // goes on to Compile.
        m_vertexBuffer->Unlock();
        m_indexBuffer->Unlock();
        throw;
    }
    CheckHResult(m_vertexBuffer->Unlock(), kCompiledMeshSource, __LINE__);
    CheckHResult(m_indexBuffer->Unlock(), kCompiledMeshSource, __LINE__);

    // Done after the fill, which needs the separate ranges to place its records. 3000 indices make
    // one range of 1000 faces.
    if (flags & COMPILE_SINGLE_RANGE)
        m_ranges.assign(1, SAttributeRange{0, 0, m_indexNumber / 3, 0, m_vertexNumber});
    // The buffers now hold everything, so the source objects and sort attributes are no longer
    // needed.
    ReleaseEntries();
}

// Releasing the index buffer is what lets AddMesh accept objects again.
void CResrcCompiledMesh::Clear()
{
    ReleaseEntries();
    m_ranges.clear();
    m_indexBuffer.Release();
    m_vertexBuffer.Release();
    std::fill(std::begin(m_centre), std::end(m_centre), 0.0f);
    std::fill(std::begin(m_halfExtents), std::end(m_halfExtents), 0.0f);
    Init();
}

// Resets the format and counts only; ranges, buffers and box are left to Clear.
void CResrcCompiledMesh::Init()
{
    m_vertexSize = 0;
    m_fvf = 0;
    m_indexNumber = 0;
    m_vertexNumber = 0;
}

// The reference is good until Compile, Clear or an assignment changes the ranges.
const SAttributeRange& CResrcCompiledMesh::_AttributeRange(unsigned i) const
{
    if (i >= m_ranges.size())
        RefuseCompiled(NGantrova::INDEX_OUT_OF_RANGE, __LINE__,
                       "Attribute range " + std::to_string(i) + " of " + std::to_string(m_ranges.size()) + "\n");
    return m_ranges[i];
}

// Both arrays need room for four floats.
void CResrcCompiledMesh::CalcSpaceExtends(float* centre, float* halfExtents) const
{
    std::memcpy(centre, m_centre, sizeof m_centre);
    std::memcpy(halfExtents, m_halfExtents, sizeof m_halfExtents);
    std::ostringstream line;
    line << ResrcName() << ": " << m_centre[0] << ' ' << m_centre[1] << ' ' << m_centre[2] << ' ' << m_centre[3]
         << " [] " << m_halfExtents[0] << ' ' << m_halfExtents[1] << ' ' << m_halfExtents[2] << ' ' << m_halfExtents[3]
         << '\n';
    OutputDebugStringA(line.str().c_str());
}
