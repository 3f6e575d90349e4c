/*
 * Draws one target object again with its surroundings mirrored in it. When Apply meets the target
 * in its list, it first has the world rendered from the target's place into the faces of a cube
 * map, then draws the target with texture coordinates made from the reflection vector. Transform
 * keeps the world box centred on the target, and that centre is the viewpoint for the cube map, so
 * it must run before Apply. Rendering the faces goes through the same renderer as the frame, so
 * the renderer's matrices, camera and render target are saved and put back around it.
 */
#include "Reflector.h"

#include "BaseException.h"
#include "Camera.h"
#include "EngineState.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "Graphics.h"
#include "HRException.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"
#include "WorldManager.h"

#include <cmath>
#include <new>
#include <string>

namespace
{
constexpr const char* kReflectorSource = "world\\objects\\Modifier\\Reflector";
constexpr float kReflectorQuarterTurn = 1.5707964f;

// One face of the cube map: its flag bit, the world axis it looks along, and the camera node's axes that turn
// the camera onto it as Direct3D lays out the faces.
struct SReflectorFace
{
    D3DCUBEMAP_FACES face;
    std::uint32_t bit;
    // Row of the frame's view matrix that holds this world axis in camera space; the sign picks
    // the direction along it.
    int axis;
    float sign;
    float right[3];
    float up[3];
    float look[3];
};

// In each entry right is the cross product of up and look, so the three make a left-handed
// rotation without mirroring. A change to one vector needs a matching change in another.
const SReflectorFace kReflectorFaces[6] = {
    {D3DCUBEMAP_FACE_POSITIVE_X, CReflector::FACE_POSITIVE_X, 0, 1.0f, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {D3DCUBEMAP_FACE_NEGATIVE_X, CReflector::FACE_NEGATIVE_X, 0, -1.0f, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {D3DCUBEMAP_FACE_POSITIVE_Y, CReflector::FACE_POSITIVE_Y, 1, 1.0f, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {D3DCUBEMAP_FACE_NEGATIVE_Y, CReflector::FACE_NEGATIVE_Y, 1, -1.0f, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {D3DCUBEMAP_FACE_POSITIVE_Z, CReflector::FACE_POSITIVE_Z, 2, 1.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {D3DCUBEMAP_FACE_NEGATIVE_Z, CReflector::FACE_NEGATIVE_Z, 2, -1.0f, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
};

unsigned ReflectorEdge()
{
    const CGraphics* graphics = EngineState().graphics;
    // The edge in texels comes from the graphics settings, or is 128 while there is no graphics
    // object.
    return graphics ? graphics->_DynTexRes() : 128u;
}

CResrcRenderTarget* ReflectorFetchCube(const std::string& name)
{
    // The same edge is given twice because the faces of a cube map are square.
    SRenderTargetParams params{ReflectorEdge(), ReflectorEdge(), D3DFMT_R5G6B5, 1};
    return static_cast<CResrcRenderTarget*>(
        CResrcManager::EngineManager()->GetResource(name.c_str(), CResrcRenderTarget::kTypeId, &params, false));
}

// Never returns null: a missing world counts like a missing object and throws. The search admits
// visible objects only, which the cast at the end relies on; the line passed in is the caller's,
// so the exception points there.
CVisible3DObject* ReflectorFindTarget(const char* name, CTransformationNode* parent, unsigned line)
{
    CWorldManager* world = CWorldManager::Current();
    CBaseObject* found = world ? world->_FindObject(name, parent, NGantrova::RTTI_VISIBLE3DOBJECT) : nullptr;
    if (!found)
    {
        auto* e = new CGenericException(NGantrova::OBJECT_NOT_FOUND, kReflectorSource, line);
        e->InfoStream() << "Target: " << name << '\n';
        throw e;
    }
    return static_cast<CVisible3DObject*>(found);
}

void ReflectorAddName(CBaseException* e, const CBase64& name, unsigned line)
{
    e->AddCaller(kReflectorSource, line);
    e->InfoStream() << "Object: " << name << '\n';
}

// Whether the direction, in the frame camera's space, lies outside the camera's view pyramid of half angle h.
bool ReflectorOutsideView(const float d[3], float h)
{
    const float c = std::cos(h), s = std::sin(h);
    const float products[4] = {-c * d[0] + 0.0f * d[1] + s * d[2], c * d[0] + 0.0f * d[1] + s * d[2],
                               0.0f * d[0] + c * d[1] + s * d[2], 0.0f * d[0] - c * d[1] + s * d[2]};
    for (float product : products)
        if (std::signbit(product))
            return true;
    return false;
}

// "CameraNode", or the first of "CameraNode1", "CameraNode2", … that no object directly under the root bears.
std::string ReflectorNodeName(const CTransformationNode& root)
{
    std::string name = "CameraNode";
    for (unsigned number = 1;; ++number)
    {
        const CBase64 wanted(name.c_str());
        bool taken = false;
        for (const CBaseObject* object = root.FirstObj(); object && !taken; object = object->_NextObj())
            taken = object->_Name() == wanted;
        if (!taken)
            return name;
        name = "CameraNode" + std::to_string(number);
    }
}
} // namespace

// The reflector is placed beside its target, under the same parent node. A null target is
// accepted: the reflector then has no parent, its box is centred on the origin and Apply draws
// nothing.
CReflector::CReflector(const char* name, CVisible3DObject* target, const CVector& extent, std::uint32_t flags)
    : CBaseModifier(name, target ? target->_ParentNode() : nullptr, flags,
                    target ? target->_Center() : CVector(0, 0, 0, 1), extent),
      m_target(target)
{
    // The world box gets the extent as given, the same rule Transform follows later.
    m_worldBox.extent = extent;
    char text[64] = "";
    DumpName(text);
    try
    {
        // The cube map is named after the reflector: one called "Lake" asks for "Lake.cm".
        m_cubeMap = ReflectorFetchCube(std::string(text) + ".cm");
    }
    catch (CBaseException* e)
    {
        ReflectorAddName(e, m_name, __LINE__);
        throw;
    }
}

CReflector::CReflector(CXMLINode& element, CTransformationNode* parent)
    : CBaseModifier(element, parent, 0), m_textureOp(element)
{
    m_worldBox.extent = m_extent;
    char target[260] = "";
    element.ExactAttribute(target, "Target");
    // The target must already exist where the search from the parent node can find it, or the
    // constructor throws.
    m_target = ReflectorFindTarget(target, parent, __LINE__);
}

CReflector::CReflector(const CReflector& source, CTransformationNode* parent, const char* name)
    : CBaseModifier(source, parent, name), m_textureOp(source.m_textureOp)
{
    m_worldBox.extent = m_extent;
    if (source.m_target)
    {
        char target[64] = "";
        source.m_target->DumpName(target);
        // The target is looked up by name from the new parent, so a reflector cloned along with
        // its node mirrors the object of that name there, not the source's target. That object has
        // to be there first, or this throws.
        m_target = ReflectorFindTarget(target, parent, __LINE__);
    }
    if (source.m_cubeMap)
    {
        try
        {
            // Asks for the cube map by the source's resource name. The copy makes its own fetch,
            // which its destructor answers with a release.
            m_cubeMap = ReflectorFetchCube(source.m_cubeMap->ResrcName());
        }
        catch (CBaseException* e)
        {
            ReflectorAddName(e, m_name, __LINE__);
            throw;
        }
    }
}

// Only the cube map is given back; the target is not owned and is left alone.
CReflector::~CReflector()
{
    if (m_cubeMap)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_cubeMap);
}

IBaseObject* CReflector::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CReflector(*this, static_cast<CTransformationNode*>(parent), name);
}

void CReflector::Transform()
{
    // The base files the box while the world gathers boxes; the box itself follows the target, its extent as
    // given rather than turned by the parent node.
    CBaseModifier::Transform();
    m_worldBox.extent = m_extent;
    // Once the target is gone, the centre stays as the base computed it.
    if (m_target)
        m_worldBox.center = m_target->_AABB().Center();
}

bool CReflector::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_REFLECTOR || CBaseModifier::WhoAreYou(kind);
}

void CReflector::Save(CXMLONode& element) const
{
    CBaseModifier::Save(element);
    // Without a target neither its name nor the texture operation is written.
    if (!m_target)
        return;
    char target[64] = "";
    m_target->DumpName(target);
    element.AddAttribute("Target", target, "");
    m_textureOp.Save(element);
}

void CReflector::SetFaces(unsigned mask)
{
    // Replaces the face bits and keeps all other flags; bits of the mask outside FACE_MASK are
    // dropped.
    m_flags = (m_flags & ~std::uint32_t(FACE_MASK)) | (mask & FACE_MASK);
}

unsigned CReflector::Apply(unsigned count, CVisible3DObject* const* objects)
{
    // The cube map's own rendering draws the target as well and would come back here without end.
    if (m_rendering || !m_cubeMap || !m_target)
        return 0;
    unsigned primitives = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        // The costly cube map is rendered only when the target itself is in the list.
        if (objects[i] != m_target)
            continue;
        // Comes first because _RenderCubeMap returns at once while the cube texture is null.
        m_cubeMap->Ping();
        // The faces are rendered before stage 0 is set up: the cube texture must not be bound
        // while it is the render target, and the nested rendering uses the device itself.
        _RenderCubeMap();
        const CRenderer3D* renderer = CRenderer3D::Current();
        SRenderModifier record;
        record.texCoordIndexFlags = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
        record.textureTransformFlags = D3DTTFF_COUNT3;
        // The reflection vector arrives in camera space, while the faces are laid out along the
        // world axes; the inverse view turns it back.
        if (renderer)
            record.textureMatrix = *renderer->InverseViewMatrix();
        // A reflection vector is a direction; with the translation left in, the camera's position
        // would be added to it.
        record.textureMatrix.m[3][0] = record.textureMatrix.m[3][1] = record.textureMatrix.m[3][2] = 0.0f;
        // The target is drawn where it stands: with the identity it would be drawn at the world's origin.
        static_cast<D3DMATRIX&>(record.worldMatrix) = _ParentWorld(*m_target);
        record.lodFactor = 0.0f;
        record.useTextureStage = true;
        IDirect3DDevice8* device = RenderDevice();
        device->SetTexture(0, m_cubeMap->CubeTexture().Get());
        m_textureOp.SetStates();
        try
        {
            primitives += m_target->_Render(record);
        }
        catch (...)
        {
            m_textureOp.ResetStates();
            device->SetTexture(0, nullptr);
            throw;
        }
        m_textureOp.ResetStates();
        device->SetTexture(0, nullptr);
    }
    return primitives;
}

void CReflector::_RenderCubeMap()
{
    CRenderer3D* renderer = CRenderer3D::Current();
    CWorldManager* world = CWorldManager::Current();
    const CGraphics* graphics = EngineState().graphics;
    IDirect3DDevice8* device = RenderDevice();
    // Returns before anything is changed, so nothing needs restoring; Apply still goes on to draw
    // the target.
    if (!renderer || !world || !world->WorldRoot() || !graphics || !device || !m_cubeMap ||
        !m_cubeMap->CubeTexture().Get())
        return;

    // Both matrices are copied by value, as the renderer's own are overwritten while the faces are
    // drawn.
    const CMatrix4x4 savedView = *renderer->ViewMatrix();
    const CMatrix4x4 savedProjection = *renderer->ProjectionMatrix();
    CCamera* savedCamera = renderer->LastCamera();
    CDXAutoPtrDirect3DSurface8 savedTarget;
    CDXAutoPtrDirect3DSurface8 savedDepth;
    // These two calls can throw, and they stand before the node is made and the flag is set, so
    // there is nothing to undo yet.
    CheckHResult(device->GetRenderTarget(savedTarget.Out()), kReflectorSource, __LINE__);
    CheckHResult(device->GetDepthStencilSurface(savedDepth.Out()), kReflectorSource, __LINE__);

    CTransformationNode* root = world->WorldRoot();
    // Row 3 is the translation: the temporary node stands at the centre of the target's world box,
    // directly under the root.
    CMatrix4x3 place;
    place.m[3][0] = m_worldBox.center.x;
    place.m[3][1] = m_worldBox.center.y;
    place.m[3][2] = m_worldBox.center.z;
    auto* node = new CTransformationNode(ReflectorNodeName(*root).c_str(), root, CMatrix4x3(), place);
    // Undoes everything below and has to run exactly once on every way out, because it deletes the
    // node. The frame's camera is put back before that, so the renderer does not keep the
    // temporary one.
    const auto restore = [&]
    {
        m_rendering = false;
        device->SetRenderTarget(savedTarget.Get(), savedDepth.Get());
        renderer->SetProjectionMatrix(savedProjection);
        renderer->SetViewMatrix(savedView);
        renderer->_LastCamera(savedCamera);
        delete node;
    };
    try
    {
        // From here on Apply returns 0 at once, which ends the recursion when the world's
        // rendering reaches this reflector again.
        m_rendering = true;
        node->Dynamic(true);
        auto* camera = new CCamera("Camera", node, m_extent.x, 1.0f, kReflectorQuarterTurn);
        // A square quarter-turn view from 0.1 to 100.
        CMatrix4x4 projection;
        projection.m[0][0] = 1.0f;
        projection.m[1][1] = 1.0f;
        // 100 / (100 − 0.1) = 1.001001, and −0.1 times that is −0.1001001. Depth 0.1 maps to
        // (0.1001001 − 0.1001001) / 0.1 = 0 and depth 100 to (100.1001 − 0.1001) / 100 = 1. The
        // two 1.0 scales above are the cotangent of half a quarter turn.
        projection.m[2][2] = 1.001001f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -0.1001001f;
        projection.m[3][3] = 0.0f;
        renderer->SetProjectionMatrix(projection);
        // Faces the frame's camera looks into are seen directly, not in the reflection.
        const bool coneTest = savedCamera != nullptr;
        // The field of view is a full angle and the test takes half of it. Without a frame camera
        // no face is left out by the test.
        const float half = coneTest ? static_cast<float>(savedCamera->Frustum()->FOV()) * 0.5f : 0.0f;
        IDirect3DCubeTexture8* cube = m_cubeMap->CubeTexture().Get();
        for (const SReflectorFace& face : kReflectorFaces)
        {
            if (!(m_flags & face.bit))
                continue;
            // Points are rows, so row i of the view matrix is world axis i seen from the camera.
            // With an identity view and a half angle of 0.5, the positive z face gives (0, 0, 1),
            // which is inside and skipped; the other five are outside and drawn.
            const float direction[3] = {face.sign * savedView.m[face.axis][0], face.sign * savedView.m[face.axis][1],
                                        face.sign * savedView.m[face.axis][2]};
            if (coneTest && !ReflectorOutsideView(direction, half))
                continue;
            CMatrix4x3 turn;
            for (int column = 0; column < 3; ++column)
            {
                // Rows are the node's right, up and look axes in world space; the position comes
                // from the node's other matrix and stays the same for all faces.
                turn.m[0][column] = face.right[column];
                turn.m[1][column] = face.up[column];
                turn.m[2][column] = face.look[column];
            }
            node->LocalTrfm(turn);
            // Needed after each new local transform, so that the camera under the node is turned
            // before it renders.
            node->Transform();
            CDXAutoPtrDirect3DSurface8 surface;
            CheckHResult(cube->GetCubeMapSurface(face.face, 0, surface.Out()), kReflectorSource, __LINE__);
            // All faces share one depth surface, which the graphics object supplies.
            CheckHResult(device->SetRenderTarget(surface.Get(), graphics->_DB16().Get()), kReflectorSource,
                         __LINE__);
            // Depth values left by the previous face would hide objects in this one.
            CheckHResult(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), kReflectorSource, __LINE__);
            renderer->Render(camera);
        }
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kReflectorSource, __LINE__);
        restore();
        throw;
    }
    catch (...)
    {
        // Exceptions of other kinds carry no caller list, but the device and the renderer must be
        // put back for them as well.
        restore();
        throw;
    }
    restore();
}
