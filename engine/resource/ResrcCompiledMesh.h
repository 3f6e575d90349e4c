#pragma once

#include "AttributeRange.h"
#include "BaseResrc.h"
#include "DXAPDirect3D.h"
#include "Matrix4x4.h"
#include "ResrcButtler.h"
#include "SortAttributes.h"

#include <cstdint>
#include <vector>

class CFvfConverter;
class CResrc3DObject;

// Many placed copies of plain meshes merged into one vertex buffer and one 16-bit index buffer, cut into
// attribute ranges ordered by caller-given keys, so a group of static objects draws with one buffer pair and
// one draw call per range. Filled with AddMesh, then compiled once; Clear makes it empty again.
class CResrcCompiledMesh : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 19;

    enum : unsigned
    {
        // One range over everything instead of the sorted and unsorted ranges.
        COMPILE_SINGLE_RANGE = 1,
        // Buffers for software vertex processing.
        COMPILE_SOFTWARE_PROCESSING = 2,
    };

    explicit CResrcCompiledMesh(const char* name);
    CResrcCompiledMesh(const CResrcCompiledMesh& other);
    CResrcCompiledMesh& operator=(const CResrcCompiledMesh& other);
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    ~CResrcCompiledMesh() override;
    virtual std::uint32_t AttributeRangeNumber() const;
    virtual std::uint32_t FVF() const;
    virtual std::uint32_t IndexNumber() const;
    virtual std::uint32_t VertexNumber() const;
    virtual std::uint32_t VertexSize() const;
    virtual void* LockVertexBuffer();
    virtual void UnlockVertexBuffer();
    virtual std::uint16_t* LockIndexBuffer();
    virtual void UnlockIndexBuffer();
    virtual CDXAutoPtrDirect3DIndexBuffer8 IndexBuffer() const;
    virtual CDXAutoPtrDirect3DVertexBuffer8 VertexBuffer() const;

    std::uint32_t _AttributeRangeNumber() const { return static_cast<std::uint32_t>(m_ranges.size()); }
    std::uint32_t _IndexNumber() const { return m_indexNumber; }
    std::uint32_t _VertexNumber() const { return m_vertexNumber; }
    CDXAutoPtrDirect3DIndexBuffer8 _IndexBuffer() const { return m_indexBuffer; }
    CDXAutoPtrDirect3DVertexBuffer8 _VertexBuffer() const { return m_vertexBuffer; }
    void _Ping();

    // The mesh is placed by the transform; its first level's attribute records are ordered by the keys, or
    // each becomes a range of its own without them. Only plain meshes, and only before Compile.
    void AddMesh(const CResrcButtler<CResrc3DObject, 1, 0>& object, const CMatrix4x4& transform,
                 const SSortAttributes* sort);
    void AddMesh(const char* name, const CMatrix4x4& transform, const SSortAttributes* sort);

    // Appends attribute record l of entry's first level to range k: its vertices converted into the target
    // converter's array, its indices rebased into the locked index block. Only while Compile holds the
    // buffers locked.
    void AddRange(unsigned k, const CFvfConverter& target, std::uint16_t* indices, unsigned l, unsigned entry);

    // Merges the meshes into buffers of the format (size 0: the format's own) and empties the mesh list.
    void Compile(std::uint32_t fvf, std::uint32_t vertexSize, unsigned flags);
    void Clear();
    void Init();
    bool IsCompiled() const { return !m_indexBuffer.IsEmpty(); }
    unsigned _MeshCount() const { return static_cast<unsigned>(m_meshes.size()); }
    const SAttributeRange& _AttributeRange(unsigned i) const;

    // The stored centre and half extents; writes them to the debugger output as well.
    void CalcSpaceExtends(float* centre, float* halfExtents) const;

private:
    struct SMeshEntry
    {
        CResrc3DObject* object;
        CMatrix4x4 transform;
        const SSortAttributes* sort;
    };

    void AddEntry(CResrc3DObject* object, const CMatrix4x4& transform, const SSortAttributes* sort);
    void ReleaseEntries();
    void TakeReferences();
    void CompileSteps(std::uint32_t flags);

    std::vector<SMeshEntry> m_meshes;
    std::vector<SAttributeRange> m_ranges;
    CDXAutoPtrDirect3DIndexBuffer8 m_indexBuffer;
    CDXAutoPtrDirect3DVertexBuffer8 m_vertexBuffer;
    std::uint32_t m_vertexSize = 0;
    std::uint32_t m_fvf = 0;
    std::uint32_t m_indexNumber = 0;
    std::uint32_t m_vertexNumber = 0;
    float m_centre[4] = {0, 0, 0, 0};
    float m_halfExtents[4] = {0, 0, 0, 0};
};
