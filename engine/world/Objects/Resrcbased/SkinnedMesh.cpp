/*
 * Draws meshes whose vertices are blended between bones by one vertex program shared through a
 * static handle. Transform has to succeed first: it finds the bones by name, sets the resolved
 * flag and builds the world box from them, and until then both draws return 0. A draw then creates
 * a CSkinning, which computes the skin matrices and loads the constants and buffers, and goes
 * through the fragments, uploading the bone palette of each before its triangles. The skin
 * matrices are rebuilt on each draw from the bones' current world matrices, so they hold only as
 * long as that CSkinning lives.
 */
#include "SkinnedMesh.h"

#include "BaseLight.h"
#include "DirectionalLight.h"
#include "EngineState.h"
#include "GenericException.h"
#include "Graphics.h"
#include "MeshShaders.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "ResrcSkinnedMesh.h"
#include "ResrcSkinnedMeshLOD.h"
#include "ScratchPad.h"
#include "SkinningProgram.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cmath>
#include <memory>
#include <new>

namespace
{
constexpr const char* kSkinnedMeshSource = "world\\objects\\Resrcbased\\SkinnedMesh";
// A palette slot takes three registers, so twelve slots fill c60 to c95, the last of the 96
// constants that vertex shader 1.1 guarantees.
constexpr DWORD kPaletteRegister = 60;
constexpr DWORD kViewProjectionRegister = 56;
constexpr unsigned kSkinLights = 4;
// 12 bytes of position, 4 each of normal, weights and slots, and 8 of texture coordinates: the
// layout declared in InitVertexShader.
constexpr unsigned kSkinVertexBytes = 32;

void Constant(DWORD reg, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    RenderDevice()->SetVertexShaderConstant(reg, v, 1);
}

void Constant(DWORD reg, const CVector& v)
{
    Constant(reg, v.x, v.y, v.z, v.w);
}

// The transposed product a × b, row by row: the rows the shader takes its dot products with.
void Transposed(const D3DMATRIX& product, float* out)
{
    // Direct3D multiplies row vectors, so a result component is a dot product with a column. A
    // translation in m[3][0] lands in out[3], the w of the first register, where the position's w
    // of 1 adds it.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[4 * row + column] = product.m[column][row];
}
} // namespace

// While this is 0 the set-up in CSkinning stops early and both draws return 0.
DWORD CSkinnedMesh::s_vertexShader = 0;

// The shared set-up of both draws: level 0, the skin matrices in the scratch pad, the program and its constants,
// the level's buffers; the processing mode goes back to hardware when it ends.
class CSkinnedMesh::CSkinning
{
public:
    // An early return leaves m_level null, which is how the draws learn that there is nothing to
    // render; the device has not been touched by then.
    explicit CSkinning(const CSkinnedMesh& mesh) : m_pad(EngineState().scratchPad)
    {
        CResrcSkinnedMesh* skin = mesh.ResrcSkinnedMesh();
        IDirect3DDevice8* device = RenderDevice();
        if (!skin || !device || !s_vertexShader || skin->LODNumber() == 0)
            return;
        CResrcBaseMeshLOD* level = skin->LOD(0);
        // The program reads 32 bytes a vertex; a level of shorter vertices would be read past its end.
        if (level->VertexSize() < kSkinVertexBytes)
            return;
        // The new level is acquired before the old one is released, so that drawing the same level
        // again never leaves it without a holder in between.
        level->AcquireBuffers();
        if (mesh.m_currentLOD)
            mesh.m_currentLOD->ReleaseBuffers();
        mesh.m_currentLOD = level;

        const unsigned bones = static_cast<unsigned>(mesh.m_bones.size());
        // One matrix is 16 floats or 64 bytes, so 20 bones take 1280 bytes.
        const unsigned bytes = bones * 64;
        // The pad is used only if the rounded size still fits beside what is already taken;
        // otherwise, and for a mesh without bones, the matrices go to the heap.
        if (m_pad && bytes && CScratchPad::Round(bytes) + m_pad->Used() <= m_pad->Capacity())
        {
            m_skins = static_cast<float*>(m_pad->Alloc(bytes));
            m_taken = bytes;
        }
        else
        {
            // The 16 spare floats keep the block from being empty when there are no bones.
            m_heap = std::make_unique<float[]>(std::size_t(bones) * 16 + 16);
            m_skins = m_heap.get();
        }
        for (unsigned i = 0; i < bones; ++i)
        {
            CMatrix4x3 product;
            // With row vectors the resource's bone matrix acts first and the bone's world matrix
            // second, so the result is already in world space. Index i has to mean the same bone
            // in both, which holds because ResolveBones fills m_bones in the resource's order.
            CMatrix4x3::MultiplyAffine(*skin->BoneMatrix(i), mesh.m_bones[i]->FinalTrfm(), product);
            Transposed(product, m_skins + 16 * i);
        }

        const CGraphics* graphics = EngineState().graphics;
        // Without any vertex shader constants in the caps the hardware cannot run the program, so
        // the vertices are processed in software.
        const bool software = !graphics || graphics->_CurrentCaps().MaxVertexShaderConst == 0;
        device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, software ? TRUE : FALSE);
        device->SetVertexShader(s_vertexShader);
        // The program takes 0 as the lower clamp, 1 as the upper one and 2 to stretch the normals;
        // it does not read the 4.
        Constant(0, 0, 1, 2, 4);
        // A slot arrives as a colour from 0 to 1 and becomes a register by x 33 + 60: 0 gives c60
        // for slot 0 and 1 gives c93 for slot 11, 33 being 3 x 11.
        Constant(1, 33, float(kPaletteRegister), 0, 0);
        // White ambient and black lights are what the modifier draw keeps; the lit draw replaces
        // them in UploadLights.
        Constant(4, 1, 1, 1, 1);
        for (DWORD reg = 5; reg <= 12; ++reg)
            Constant(reg, 0, 0, 0, 0);
        device->SetIndices(level->IndexBuffer().Get(), 0);
        device->SetStreamSource(0, level->VertexBuffer().Get(), level->VertexSize());
        D3DMATRIX view{}, projection{}, product{};
        // View and projection are read back from the device, so they have to be set before the
        // draw. No world matrix joins them, as the skin matrices already lead to world space.
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        CMatrix4x4::Multiply(view, projection, product);
        float rows[16];
        Transposed(product, rows);
        device->SetVertexShaderConstant(kViewProjectionRegister, rows, 4);
        // Set last, so that a level that is not null means a complete set-up, and the destructor
        // resets the processing mode only in that case.
        m_level = static_cast<CResrcSkinnedMeshLOD*>(level);
    }
    ~CSkinning()
    {
        if (m_level)
            RenderDevice()->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
        if (m_taken == 0)
            return;
        // An exception leaving a destructor would end the program, so it is caught here; it is
        // thrown as a pointer and therefore has to be deleted by hand.
        try
        {
            m_pad->Free(m_taken);
        }
        catch (CBaseException* e)
        {
            e->Delete();
        }
    }
    // A copy would give the same scratch pad bytes back twice.
    CSkinning(const CSkinning&) = delete;
    CSkinning& operator=(const CSkinning&) = delete;

    const CResrcSkinnedMeshLOD* Level() const { return m_level; }
    const float* Skins() const { return m_skins; }

private:
    CScratchPad* m_pad;
    // Bytes to give back to the scratch pad; 0 when the matrices are on the heap.
    unsigned m_taken = 0;
    std::unique_ptr<float[]> m_heap;
    // Points into the pad or into m_heap, 16 floats a bone.
    float* m_skins = nullptr;
    const CResrcSkinnedMeshLOD* m_level = nullptr;
};

// The bone pointers stay null until the first Transform; a resource of another kind leaves the
// list empty.
CSkinnedMesh::CSkinnedMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : C3DObject(parent, resource, name)
{
    CResrcSkinnedMesh* skin = ResrcSkinnedMesh();
    m_bones.assign(skin ? skin->BoneNumber() : 0, nullptr);
    m_flags &= ~FLAG_BONES_RESOLVED;
}

// Only the number of bones is copied, since the copy may hang under a different skeleton. Its
// m_currentLOD starts null, so it does not release a level that only the source acquired.
CSkinnedMesh::CSkinnedMesh(const CSkinnedMesh& source, CTransformationNode* parent, const char* name)
    : C3DObject(source, parent, name), m_bones(source.m_bones.size(), nullptr)
{
    m_flags &= ~FLAG_BONES_RESOLVED;
}

CSkinnedMesh::CSkinnedMesh(CXMLINode& element, CTransformationNode* parent) : C3DObject(element, parent)
{
    CResrcSkinnedMesh* skin = ResrcSkinnedMesh();
    // Without bones there would be no box to make.
    if (!skin)
    {
        auto* e = new CGenericException(NGantrova::INVALID_FILE, kSkinnedMeshSource, __LINE__);
        e->InfoStream() << "The resource holds no skinned mesh\nObject: " << m_name << '\n';
        throw e;
    }
    m_bones.assign(skin->BoneNumber(), nullptr);
    m_flags &= ~FLAG_BONES_RESOLVED;
}

CSkinnedMesh::~CSkinnedMesh()
{
    if (m_currentLOD)
        m_currentLOD->ReleaseBuffers();
}

IBaseObject* CSkinnedMesh::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    // Returns null when memory runs out instead of throwing.
    return new (std::nothrow) CSkinnedMesh(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CSkinnedMesh::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_SKINNEDMESH || C3DObject::WhoAreYou(kind);
}

CResrcSkinnedMesh* CSkinnedMesh::ResrcSkinnedMesh() const
{
    // Null both without a resource and for mesh data of another kind.
    return m_resource ? dynamic_cast<CResrcSkinnedMesh*>(m_resource->MeshData()) : nullptr;
}

void CSkinnedMesh::RelinkObject(ITransformationNode* newParent)
{
    C3DObject::RelinkObject(newParent);
    // The old pointers stay in the list, but with the flag cleared the draws skip the object until
    // Transform has looked the bones up again.
    m_flags &= ~FLAG_BONES_RESOLVED;
}

void CSkinnedMesh::ResolveBones()
{
    CResrcSkinnedMesh* skin = ResrcSkinnedMesh();
    CWorldManager* world = CWorldManager::Current();
    // The search starts at the grandparent, so the bones may be siblings of the node that holds
    // the mesh.
    CTransformationNode* start = m_parent ? m_parent->_ParentNode() : nullptr;
    for (unsigned i = 0; i < m_bones.size(); ++i)
    {
        const char* bone = skin->BoneName(i);
        // Without a current world no bone can be found, and the first one already throws.
        CBaseObject* found = world ? world->_FindObject(bone, start, NGantrova::RTTI_TRANSFORMATIONNODE) : nullptr;
        if (!found)
        {
            auto* e = new CGenericException(NGantrova::OBJECT_NOT_FOUND, kSkinnedMeshSource, __LINE__);
            char parent[21] = "";
            if (m_parent)
                m_parent->DumpName(parent);
            e->InfoStream() << "Object: " << m_name << "Bone not found: " << bone << "Parent: " << parent << '\n';
            throw e;
        }
        m_bones[i] = static_cast<CTransformationNode*>(found);
    }
    // Only a complete set is drawn; a missing bone is looked for again at the next transform.
    m_flags |= FLAG_BONES_RESOLVED;
}

void CSkinnedMesh::Transform()
{
    if (!_BonesResolved())
        ResolveBones();
    // The limits start inside out, so that the first bone replaces both.
    CVector low(1000000.0f, 1000000.0f, 1000000.0f, 1.0f);
    CVector high(-1000000.0f, -1000000.0f, -1000000.0f, 1.0f);
    for (const CTransformationNode* bone : m_bones)
    {
        const CVector& e = bone->SpcExt();
        const CMatrix4x3& w = bone->FinalTrfm();
        float* lows[3] = {&low.x, &low.y, &low.z};
        float* highs[3] = {&high.x, &high.y, &high.z};
        for (int c = 0; c < 3; ++c)
        {
            // The half size of a turned box along a world axis is the sum of its extents' absolute
            // shares. An extent of (2, 1, 1) turned by 90 degrees about z gives 1 in x and 2 in y.
            const float half = std::fabs(e.x * w.m[0][c]) + std::fabs(e.y * w.m[1][c]) + std::fabs(e.z * w.m[2][c]);
            *lows[c] = std::fmin(*lows[c], w.m[3][c] - half);
            *highs[c] = std::fmax(*highs[c], w.m[3][c] + half);
        }
    }
    // From low 1 and high 5 come extent 2 and center 5 - 2 = 3.
    const CVector extent((high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2, 0.0f);
    m_worldBox.extent = extent;
    m_worldBox.center = CVector(high.x - extent.x, high.y - extent.y, high.z - extent.z, 1.0f);
    _ReportMovedBox();
}

void CSkinnedMesh::UploadPalette(const float* skins, unsigned fragment) const
{
    // m_currentLOD is the level CSkinning has just chosen, so this is to be called only while one
    // is set up.
    const CResrcSkinnedMeshLOD& level = *static_cast<const CResrcSkinnedMeshLOD*>(m_currentLOD);
    const unsigned slots = level.FragmentBoneNumber(fragment);
    for (unsigned k = 0; k < slots; ++k)
    {
        const std::uint32_t bone = level.FragmentBone(fragment, k);
        // Slot k counts within the fragment while bone counts within the whole mesh: slot 2 goes
        // to c66, whichever bone it holds. The fourth row is left out because it is (0, 0, 0, 1)
        // for an affine matrix.
        RenderDevice()->SetVertexShaderConstant(kPaletteRegister + 3 * k, skins + 16 * bone, 3);
    }
}

void CSkinnedMesh::UploadLights(const scratchvector<CBaseLight*>& lights)
{
    // Counts the lights taken, not the position in the list, so skipped kinds leave no gap in the
    // registers.
    unsigned j = 0;
    for (CBaseLight* light : lights)
    {
        if (j == kSkinLights)
            break;
        if (!light->WhoAreYou(NGantrova::RTTI_DIRECTIONALLIGHT))
            continue;
        const auto* directional = static_cast<const CDirectionalLight*>(light);
        CVector d = directional->Direction();
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
        // A zero direction stays as it is rather than being divided by zero.
        if (length > 0.0f)
            d = CVector(d.x / length, d.y / length, d.z / length, d.w / length);
        static const CMatrix4x3 identity;
        const CTransformationNode* node = light->_ParentNode();
        const CMatrix4x3& w = node ? node->FinalTrfm() : identity;
        CVector turned;
        float* out[4] = {&turned.x, &turned.y, &turned.z, &turned.w};
        // A w of 0 keeps the node's translation out of the direction.
        for (int c = 0; c < 4; ++c)
            *out[c] = d.x * w.m[0][c] + d.y * w.m[1][c] + d.z * w.m[2][c] + d.w * w.m[3][c];
        // Light 2, for example, has its colour in c9 and its direction in c10.
        Constant(5 + 2 * j, light->Diffuse());
        Constant(6 + 2 * j, turned);
        // The ambient term comes from the first directional light alone.
        if (j == 0)
            Constant(4, light->Ambient());
        ++j;
    }
    // Replaces the white ambient of the set-up, which would otherwise show an unlit mesh fully
    // bright.
    if (j == 0)
        Constant(4, 0, 0, 0, 0);
    // Black colours are enough to switch the unused lights off: whatever their direction registers
    // hold is multiplied by zero.
    for (; j < kSkinLights; ++j)
        Constant(5 + 2 * j, 0, 0, 0, 0);
}

unsigned CSkinnedMesh::_Render(const scratchvector<CBaseLight*>& lights, CFloat) const
{
    if (!_BonesResolved())
        return 0;
    _UpdateEffect();
    // Has to live to the end of the method, as its destructor gives back the matrices and resets
    // the processing mode.
    CSkinning skinning(*this);
    const CResrcSkinnedMeshLOD* level = skinning.Level();
    if (!level)
        return 0;
    unsigned faces = 0;
    for (unsigned f = 0; f < level->AttributeRangeNumber(); ++f)
    {
        UploadPalette(skinning.Skins(), f);
        UploadLights(lights);
        const SAttributeRange& range = *level->FragmentRange(f);
        unsigned slot = m_resource->EffectIndex(range.attributeId);
        // An effect slot beyond the containers falls back to the first one, which is why an empty
        // list has to end the loop before the access.
        if (slot >= m_containers.size())
            slot = 0;
        if (m_containers.empty())
            break;
        faces += _RenderEffect(range, m_containers[slot]);
    }
    return faces;
}

unsigned CSkinnedMesh::_Render(const SRenderModifier&) const
{
    if (!_BonesResolved())
        return 0;
    CSkinning skinning(*this);
    const CResrcSkinnedMeshLOD* level = skinning.Level();
    if (!level)
        return 0;
    unsigned faces = 0;
    for (unsigned f = 0; f < level->AttributeRangeNumber(); ++f)
    {
        // No lights are uploaded here, so the white ambient from CSkinning remains in force for
        // all fragments.
        UploadPalette(skinning.Skins(), f);
        const SAttributeRange& range = *level->FragmentRange(f);
        // The device counts indices, three to a triangle: a range starting at face 100 starts at
        // index 300.
        RenderDevice()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.vertexStart, range.vertexCount,
                                             3 * range.faceStart, range.faceCount);
        faces += range.faceCount;
    }
    return faces;
}

const char* CSkinnedMesh::_ProgramText()
{
    return NSkinningProgram::kText;
}

void CSkinnedMesh::InitVertexShader()
{
    // Does nothing if the program already exists, so repeated calls do not create a second one.
    if (s_vertexShader || !RenderDevice())
        return;
    // Order and types have to match the 32-byte vertex, and the register numbers the program's
    // inputs. The D3DCOLOR entries reach the program as four values from 0 to 1, red first.
    const DWORD declaration[] = {
        D3DVSD_STREAM(0),
        D3DVSD_REG(0, D3DVSDT_FLOAT3),
        D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(3, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(4, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(5, D3DVSDT_FLOAT2),
        D3DVSD_END(),
    };
    // A device that refuses the program keeps working; skinned meshes are then not drawn.
    CreateMeshVertexShader(declaration, NSkinningProgram::kText, MeshShaderUsage(), &s_vertexShader);
}

void CSkinnedMesh::KillVertexShader()
{
    DeleteMeshVertexShader(s_vertexShader);
}
