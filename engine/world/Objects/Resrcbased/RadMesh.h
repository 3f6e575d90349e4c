#pragma once

#include "DXAPDirect3D.h"
#include "Mesh.h"

#include <vector>

// A mesh with a second set of texture coordinates of its own, one stream per level of the resource (typically
// into a light map made for this one placement), drawn from two streams through one declaration shared by every
// lightmapped mesh.
class CRadMesh : public CMesh
{
public:
    static constexpr const char* kTypeText = ".?AVCRadMesh@@";

    // The streams' contents are undefined until they are written through the lock operations.
    CRadMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    // Streams of its own with the source's coordinates.
    CRadMesh(const CRadMesh& source, CTransformationNode* parent, const char* name);
    // The "TextureCoordStream" children in order, one per level, u and v per vertex; fewer streams or numbers
    // than the levels need are refused with INVALID_FILE.
    CRadMesh(CXMLINode& element, CTransformationNode* parent);
    ~CRadMesh() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The object, then one "TextureCoordStream" child per level: a line "u v" per vertex.
    void Save(CXMLONode& element) const override;

    unsigned _Render(const SRenderModifier& modifier) const override;
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    // A level at or past the streams throws std::out_of_range; the lock covers the whole stream.
    virtual float* LockTextureCoordStream(unsigned level);
    virtual unsigned TextureCoordStreamNumber() const { return static_cast<unsigned>(m_streams.size()); }
    virtual void UnlockTextureCoordStream(unsigned level);
    // The vertex count of the level.
    virtual unsigned TextureCoordNumber(unsigned level) const;

    // The shared declaration, made and deleted with the device's shaders; 0 while there is none.
    static void InitVertexShader();
    static void KillVertexShader();
    static DWORD _VertexShader() { return s_vertexShader; }

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    void MakeStreams();
    void CopyStreams(const CRadMesh& source);
    const CDXAutoPtrDirect3DVertexBuffer8& Stream(unsigned level) const;

    std::vector<CDXAutoPtrDirect3DVertexBuffer8> m_streams;

    static DWORD s_vertexShader;
};
