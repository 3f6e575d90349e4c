/*
 * Draws a picture over the objects that meet a frustum. Transform renews the frustum's world
 * planes and Apply tests the objects against them, so Transform has to run after a move and before
 * Apply. Apply computes one texture matrix for the whole pass from the current camera and changes
 * only the world matrix from object to object. The texture is a counted resource: each successful
 * fetch is answered by one release, in the destructor or when another texture takes its place.
 */
#include "Projector.h"

#include "BaseException.h"
#include "GanSceneParser.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"

#include <cmath>
#include <new>

namespace
{
constexpr const char* kProjectorSource = "world\\objects\\Modifier\\Projector";

// The exception is passed on as the same object with the caller's line added, so a return means
// the fetch did not throw.
CResrcStaticTexture* ProjectorFetch(const char* name, unsigned line)
{
    try
    {
        return static_cast<CResrcStaticTexture*>(
            CResrcManager::EngineManager()->GetResource(name, CResrcStaticTexture::kTypeId, nullptr, false));
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kProjectorSource, line);
        throw;
    }
}

void ProjectorRelease(CResrcStaticTexture* texture)
{
    // Without a manager, as may be the case at shutdown, there is nobody to give the texture back
    // to and the call does nothing.
    if (texture)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(texture);
}
} // namespace

// The base is constructed before the frustum exists, so it starts with an empty box, which FitBox
// then fills from the frustum.
CProjector::CProjector(const char* name, CTransformationNode* parent, const CFloat& viewDepth, const CFloat& fov)
    : CBaseModifier(name, parent, 0, CVector(0, 0, 0, 1), CVector(0, 0, 0, 0)),
      m_frustum(this, viewDepth, fov, CFloat(1.0f))
{
    FitBox();
}

CProjector::CProjector(CXMLINode& element, CTransformationNode* parent)
    : CBaseModifier(element, parent, 0), m_frustum(this, element), m_textureOp(element)
{
    // A projector saved without a texture has no "Texture", and reads back without one.
    if (!element.HasExactAttribute("Texture"))
        return;
    char name[260] = "";
    element.ExactAttribute(name, "Texture");
    try
    {
        m_texture = ProjectorFetch(name, __LINE__);
    }
    catch (CBaseException* e)
    {
        e->InfoStream() << "Object: " << m_name << '\n';
        // The destructor does not run for a constructor that throws; the failed fetch left
        // m_texture null, so there is no reference to give back.
        throw;
    }
}

CProjector::CProjector(const CProjector& source, CTransformationNode* parent, const char* name)
    : CBaseModifier(source, parent, name), m_frustum(this, source.m_frustum), m_textureOp(source.m_textureOp)
{
}

CProjector::~CProjector()
{
    ProjectorRelease(m_texture);
}

IBaseObject* CProjector::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CProjector(*this, static_cast<CTransformationNode*>(parent), name);
}

// The extent is a half size, so a centre at z = extent.z puts the near side at the projector:
// extent.z 50 gives a box from z 0 to 100. This changes the local box; the world box follows with
// Transform.
void CProjector::FitBox()
{
    m_frustum.Extent(m_extent);
    m_center = CVector(0.0f, 0.0f, m_extent.z, 1.0f);
}

void CProjector::Transform()
{
    CBaseModifier::Transform();
    m_frustum.Update();
}

bool CProjector::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_PROJECTOR || CBaseModifier::WhoAreYou(kind);
}

void CProjector::Save(CXMLONode& element) const
{
    CBaseModifier::Save(element);
    m_frustum.Save(element);
    m_textureOp.Save(element);
    if (m_texture)
    {
        const CResrcManager* manager = CResrcManager::EngineManager();
        // The base path is cut off so that the file holds a relative name; without a manager the
        // full resource name is written.
        const std::string name = manager ? manager->StripBasePath(m_texture->ResrcName(), CResrcStaticTexture::kTypeId)
                                         : std::string(m_texture->ResrcName());
        element.AddAttribute("Texture", name.c_str(), "");
    }
}

void CProjector::SetFrustum(const CFloat& viewDepth, const CFloat& aspectRatio)
{
    m_frustum.Parameters(viewDepth, CFloat(1.0f), aspectRatio);
    FitBox();
}

void CProjector::SetTexture(const char* name)
{
    // The new texture is fetched before the old one is released. A throw leaves the projector
    // unchanged, and setting the same name again never drops its last reference in between.
    CResrcStaticTexture* texture = ProjectorFetch(name, __LINE__);
    ProjectorRelease(m_texture);
    m_texture = texture;
}

void CProjector::_TextureMatrix(const CMatrix4x4& inverseView, CMatrix4x4& out) const
{
    CMatrix4x4 view;
    m_frustum.ViewMatrix(view);
    const float cotangent = 1.0f / std::tan(0.5f);
    CMatrix4x4 projection;
    projection.m[0][0] = cotangent * static_cast<float>(m_frustum.FOV());
    projection.m[1][1] = cotangent;
    // The third coordinate and w both come out as the depth in front of the projector. The
    // projected texture transform divides by the third coordinate, which gives the perspective.
    projection.m[2][2] = 1.0f;
    projection.m[2][3] = 1.0f;
    projection.m[3][3] = 0.0f;
    CMatrix4x4 toTexture;
    // Maps −1..1 to 0..1 with v running downwards. The 0.5 in row 3 is multiplied by w, the depth,
    // and divided by it again: at depth 10 a point on the axis has u = 0.5 · 10 / 10 = 0.5, and
    // one with projected y = 10 has v = (−5 + 5) / 10 = 0, the top row.
    toTexture.m[0][0] = 0.5f;
    toTexture.m[1][1] = -0.5f;
    toTexture.m[3][0] = 0.5f;
    toTexture.m[3][1] = 0.5f;
    CMatrix4x4 step;
    CMatrix4x4::Multiply(inverseView, view, out);
    CMatrix4x4::Multiply(out, projection, step);
    CMatrix4x4::Multiply(step, toTexture, out);
}

unsigned CProjector::Apply(unsigned count, CVisible3DObject* const* objects)
{
    const CRenderer3D* renderer = CRenderer3D::Current();
    // Left before any device state is touched, so there is nothing to reset.
    if (!m_texture || !renderer)
        return 0;
    SRenderModifier record;
    // The device makes the coordinates from camera-space positions, which is why the texture
    // matrix has to begin with the inverse view.
    record.texCoordIndexFlags = D3DTSS_TCI_CAMERASPACEPOSITION;
    record.textureTransformFlags = D3DTTFF_COUNT3 | D3DTTFF_PROJECTED;
    _TextureMatrix(*renderer->InverseViewMatrix(), record.textureMatrix);
    record.lodFactor = 0.0f;
    record.useTextureStage = true;

    // The texture may be absent at this moment; Ping is called first and the pointer is read anew
    // below.
    if (!m_texture->Texture().Get())
        m_texture->Ping();
    _SetProjectedTexture(m_texture->Texture().Get());
    m_textureOp.SetStates();
    unsigned primitives = 0;
    try
    {
        for (unsigned i = 0; i < count; ++i)
        {
            // Entries are used without a null test, so the list must hold live objects.
            const CVisible3DObject* object = objects[i];
            const D3DMATRIX& world = _ParentWorld(*object);
            const CVector axes[3] = {CVector(world.m[0][0], world.m[0][1], world.m[0][2], world.m[0][3]),
                                     CVector(world.m[1][0], world.m[1][1], world.m[1][2], world.m[1][3]),
                                     CVector(world.m[2][0], world.m[2][1], world.m[2][2], world.m[2][3])};
            if (!m_frustum.TestBox(object->_AABB().Center(), axes[0], axes[1], axes[2]))
                continue;
            // The object is drawn where it stands: with the identity it would be drawn at the world's origin.
            static_cast<D3DMATRIX&>(record.worldMatrix) = world;
            primitives += object->_Render(record);
        }
    }
    catch (...)
    {
        // Without this an exception would leave the projected texture and its operation set for
        // whatever is drawn next.
        m_textureOp.ResetStates();
        _ResetProjectedTexture();
        throw;
    }
    m_textureOp.ResetStates();
    _ResetProjectedTexture();
    return primitives;
}
