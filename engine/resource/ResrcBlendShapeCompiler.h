#pragma once

#include "BaseResrc.h"
#include "PackedData.h"
#include "ResrcManager.h"

#include <cstdint>
#include <vector>

class CResrc3DObject;

// Turns a base mesh and target meshes of the same vertex counts, all plain meshes, into one blend-shape 3D
// object file: the base's geometry and, level by level, each target's differences to it, stored sparsely in
// batches of 128 vertices. Compile builds the file image, Save writes it.
class CResrcBlendShapeCompiler : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 20;

    enum : unsigned
    {
        BLEND_POSITIONS = 1,
        BLEND_NORMALS = 2,
        BLEND_DIFFUSE = 4,
        BLEND_SPECULAR = 8,
        BLEND_TEXTURE = 0x10,
    };

    explicit CResrcBlendShapeCompiler(const char* name);
    CResrcBlendShapeCompiler(const CResrcBlendShapeCompiler&) = delete;
    CResrcBlendShapeCompiler& operator=(const CResrcBlendShapeCompiler&) = delete;
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    ~CResrcBlendShapeCompiler() override;
    // Meshes that are not plain meshes are ignored; the caller keeps its own reference.
    virtual void SetBaseMesh(const char* name);
    virtual void SetBaseMesh(CResrc3DObject* object);
    virtual void AddBlendShape(const char* name);
    virtual void AddBlendShape(CResrc3DObject* object);
    // At most 19 characters are kept.
    virtual void SetName(const char* text);
    // Builds the file image of the components the flags name, then releases base and targets.
    virtual void Compile(unsigned flags);
    virtual void Save(const char* path);
    virtual void ReleaseSources();

    const CPackedData& Output() const { return m_output; }
    const char* ObjectName() const { return m_objectName; }
    CResrc3DObject* BaseMesh() const { return m_base; }
    unsigned BlendShapeCount() const { return static_cast<unsigned>(m_targets.size()); }

private:
    void RefuseWhenCompiled(unsigned line) const;
    void CompileLevel(unsigned level, unsigned flags);

    CResrc3DObject* m_base = nullptr;
    std::vector<CResrc3DObject*> m_targets;
    char m_objectName[20] = {};
    CPackedData m_output;
};
