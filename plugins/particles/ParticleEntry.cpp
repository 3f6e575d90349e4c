/*
 * Connects the plug-in to the engine. EnterExtension checks the version tag, copies the engine's
 * pointers into the shared links and then registers creators, loaders, pool types and the device
 * listener with whichever managers are present. From then on the engine builds objects through
 * CreateByRecord or LoadByElement, and the listener prepares and drops the vertex shader state
 * along with the device. The links come first because the registered factories reach the managers
 * through them.
 */
#include "ParticlePlugIn.h"

#include "BillBoardParticleRenderer.h"
#include "BillBoardVertexShader.h"
#include "DeviceResetListener.h"
#include "DirectionalEmitter.h"
#include "Graphics.h"
#include "GravityForce.h"
#include "MeshParticleRendererFfp.h"
#include "MeshParticleShader.h"
#include "PlaneCollider.h"
#include "PointEmitter.h"
#include "PointSpriteRenderer.h"
#include "PoolEmitter.h"
#include "ResrcBaseParticlePool.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcPdaParticlePool.h"
#include "StaticParticleRenderer.h"
#include "StaticParticleShader.h"
#include "UserEmitter.h"
#include "UserForce.h"
#include "WorldManager.h"
#include "platform/win32/Messages.h"

#include <cstdio>

namespace
{
// A creator given no record builds from the record's defaults, as the engine's own creators do.
template <class TRecord> const TRecord& RecordOf(const void* record)
{
    // One default record per record type, built on the first call and kept for the life of the
    // process, so the returned reference stays valid. The cast is unchecked: the pointer must
    // really lead to the TRecord named in the registration.
    static const TRecord none{};
    return record ? *static_cast<const TRecord*>(record) : none;
}

// The object is freed by new's own cleanup when its constructor throws.
template <class TObject, class TRecord> CBaseObject* CreateByRecord(const char* name, const void* record)
{
    return new TObject(name, RecordOf<TRecord>(record));
}

// The scene-file counterpart of CreateByRecord: the element takes the place of name and record,
// and the parent comes as an argument instead of a record field.
template <class TObject> CBaseObject* LoadByElement(CXMLINode& element, CTransformationNode* parent)
{
    return new TObject(element, parent);
}

// Rebuilds the renderers' vertex programs with every device the graphics object creates or resets.
class CDeviceResetListener final : public NGantrova::IDeviceResetListener
{
public:
    // Debug output brackets the four calls, so a Begin without its Done means that one of them
    // left by an exception. The indexed palette, which throws for a refused block or a missing
    // fragment, comes last; by then the three states that renderers draw with have had their turn.
    void InitVertexShader() override
    {
        OutputDebugStringA("GanParticleSystem::InitVertexShader() Begin\n");
        NBillBoardVertexShader::Init();
        NStaticParticleShader::Init();
        NMeshParticleDeclaration::Init();
        NIndexedPaletteShader::Init();
        OutputDebugStringA("GanParticleSystem::InitVertexShader() Done\n");
    }
    // Runs in the same order as InitVertexShader, not in reverse. A further shader module needs a
    // line in both methods, or its state would outlive the device it was made for.
    void KillVertexShader() override
    {
        OutputDebugStringA("GanParticleSystem::KillVertexShader() Begin\n");
        NBillBoardVertexShader::Kill();
        NStaticParticleShader::Kill();
        NMeshParticleDeclaration::Kill();
        NIndexedPaletteShader::Kill();
        OutputDebugStringA("GanParticleSystem::KillVertexShader() Done\n");
    }
};

// Enters each class twice: under its RTTI id with a creator, and under its type text with a
// loader. A new class needs both entries to be creatable from code and loadable from a scene. The
// record type in a creator must be the one its callers fill, because it travels as a void pointer
// and the compiler cannot check it.
void RegisterObjectClasses(CWorldManager& world)
{
    using namespace NGantrova;
    world._RegisterCreator(RTTI_BILLBOARDPARTICLERENDERER,
                           CreateByRecord<CBillBoardParticleRenderer, SCreateParticleRenderer>);
    world._RegisterCreator(RTTI_STATICPARTICLERENDERER,
                           CreateByRecord<CStaticParticleRenderer, SCreateStaticParticleRenderer>);
    world._RegisterCreator(RTTI_MESHPARTICLERENDERERFFP,
                           CreateByRecord<CMeshParticleRendererFfp, SCreateMeshParticleRenderer>);
    world._RegisterCreator(RTTI_POINTSPRITERENDERER, CreateByRecord<CPointSpriteRenderer, SCreateParticleRenderer>);
    world._RegisterCreator(RTTI_POINTEMITTER, CreateByRecord<CPointEmitter, SCreateEmitter>);
    world._RegisterCreator(RTTI_DIRECTIONALEMITTER, CreateByRecord<CDirectionalEmitter, SCreateEmitter>);
    world._RegisterCreator(RTTI_POOLEMITTER, CreateByRecord<CPoolEmitter, SCreatePoolEmitter>);
    world._RegisterCreator(RTTI_USEREMITTER, CreateByRecord<CUserEmitter, SCreateUserEmitter>);
    world._RegisterCreator(RTTI_GRAVITYFORCE, CreateByRecord<CGravityForce, SCreateForce>);
    // The collider shares the force's record type, just as the point sprites share the
    // billboards'.
    world._RegisterCreator(RTTI_PLANECOLLIDER, CreateByRecord<CPlaneCollider, SCreateForce>);
    world._RegisterCreator(RTTI_USERFORCE, CreateByRecord<CUserForce, SCreateUserForce>);

    world._RegisterLoader(CBillBoardParticleRenderer::kTypeText, LoadByElement<CBillBoardParticleRenderer>);
    world._RegisterLoader(CStaticParticleRenderer::kTypeText, LoadByElement<CStaticParticleRenderer>);
    world._RegisterLoader(CMeshParticleRendererFfp::kTypeText, LoadByElement<CMeshParticleRendererFfp>);
    world._RegisterLoader(CPointSpriteRenderer::kTypeText, LoadByElement<CPointSpriteRenderer>);
    world._RegisterLoader(CPointEmitter::kTypeText, LoadByElement<CPointEmitter>);
    world._RegisterLoader(CDirectionalEmitter::kTypeText, LoadByElement<CDirectionalEmitter>);
    world._RegisterLoader(CPoolEmitter::kTypeText, LoadByElement<CPoolEmitter>);
    world._RegisterLoader(CUserEmitter::kTypeText, LoadByElement<CUserEmitter>);
    world._RegisterLoader(CGravityForce::kTypeText, LoadByElement<CGravityForce>);
    world._RegisterLoader(CPlaneCollider::kTypeText, LoadByElement<CPlaneCollider>);
    world._RegisterLoader(CUserForce::kTypeText, LoadByElement<CUserForce>);
}
} // namespace

namespace NParticleSystem
{
// A function-local static, so the reference handed to the graphics object stays good after
// EnterExtension has returned.
NGantrova::IDeviceResetListener& DeviceResetListener()
{
    static CDeviceResetListener listener;
    return listener;
}

// Both refusals return before the links are touched, so a rejected call registers nothing and
// leaves earlier links as they were.
bool EnterExtension(SExtensionInfo* info)
{
    if (!info)
        return false;
    if (info->versionTag != NGantrova::kEngineVersionTag)
    {
        const std::uint32_t tag = info->versionTag;
        // The tag holds four characters with the first in the highest byte: 0x41424344 reads as
        // "ABCD". The fifth element ends the string for snprintf.
        const char input[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                               static_cast<char>(tag), 0};
        // With four characters for each version the text takes 78 characters and a terminator, so
        // it fits; snprintf would cut a longer one.
        char text[128];
        std::snprintf(text, sizeof text, "GanParticleSystem initialization failed\nEngineVersion: %s\nInputVersion: %s",
                      "1.24", input);
        MessageBoxA(nullptr, text, "GanParticleSystem", MB_OK);
        return false;
    }
    // The pointers are copied even when null. ResrcManager and WorldManager then throw on use,
    // while code that can do without an object tests the link itself.
    SEngineLinks& links = EngineLinks();
    links.errorDataBase = info->errorDataBase;
    links.graphics = info->graphics;
    links.renderer2D = info->renderer2D;
    links.renderer3D = info->renderer3D;
    links.resrcManager = info->resrcManager;
    links.worldManager = info->worldManager;
    links.scratchPad = info->scratchPad;
    // An engine started without its 3D part has no world manager, yet loads the plug-in all the same.
    if (info->worldManager)
        RegisterObjectClasses(*info->worldManager);
    // The base pool type is registered too, but its creator throws, so asking for it by id gives a
    // clear error instead of an object.
    if (info->resrcManager)
    {
        info->resrcManager->RegisterType(CResrcDynamicParticlePool::kTypeId, CreateDynamicPool);
        info->resrcManager->RegisterType(CResrcPdaParticlePool::kTypeId, CreatePdaPool);
        info->resrcManager->RegisterType(CResrcBaseParticlePool::kTypeId, CreateBasePool);
    }
    if (info->graphics)
        info->graphics->RegisterDeviceResetListener(DeviceResetListener());
    return true;
}

void ExitExtension() {}
} // namespace NParticleSystem
