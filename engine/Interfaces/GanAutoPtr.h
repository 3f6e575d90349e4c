#pragma once

// A typed pointer to an engine object found by its path or made by its creator, for code that uses the engine
// without linking it (the sea-scene extension, the 2D library, the game). It calls only virtual operations of
// the world manager, the objects and the error table, so it has no code of its own in any library: each binary
// that uses it hands it the engine's world manager and error table once with NGantrova::SetGanAutoPtrLinks.

#include "BaseObject.h"
#include "CreationRecords.h"
#include "ErrorDataBase.h"
#include "ErrorId.h"
#include "IBaseObject.h"
#include "ITransformationNode.h"
#include "MergedObjectDesc.h"
#include "RTTI.h"
#include "WorldManager.h"

#include <stdexcept>
#include <type_traits>

namespace NGantrova
{
// The world manager and the error table the pointers of this binary call; null until set.
struct SGanAutoPtrLinks
{
    CWorldManager* worldManager = nullptr;
    CErrorDataBase* errorTable = nullptr;
};

inline SGanAutoPtrLinks& GanAutoPtrLinks()
{
    static SGanAutoPtrLinks links;
    return links;
}

// Null for both takes the links away again (the engine is released).
inline void SetGanAutoPtrLinks(CWorldManager* worldManager, CErrorDataBase* errorTable)
{
    GanAutoPtrLinks() = {worldManager, errorTable};
}

// The type id of a scene-object class and, for the classes the world manager can make, the creation record its
// creator reads. The particle plug-in's records are declared by its own headers (plugins/particles/Interfaces),
// which a caller that makes its objects includes.
template <class T> struct SObjectKind;

struct SCreatePoolEmitter;
struct SCreateUserEmitter;
struct SCreateUserForce;
struct SCreateForce;
struct SCreateEmitter;
struct SCreateParticleRenderer;
struct SCreateStaticParticleRenderer;
} // namespace NGantrova

#define GAN_OBJECT_KIND(Class, Kind)                                                                                   \
    class Class;                                                                                                       \
    template <> struct NGantrova::SObjectKind<Class>                                                                   \
    {                                                                                                                  \
        static constexpr NGantrova::RTTI kind = NGantrova::Kind;                                                       \
    };
#define GAN_CREATED_KIND(Class, Kind, RecordType)                                                                      \
    class Class;                                                                                                       \
    template <> struct NGantrova::SObjectKind<Class>                                                                   \
    {                                                                                                                  \
        static constexpr NGantrova::RTTI kind = NGantrova::Kind;                                                       \
        using Record = NGantrova::RecordType;                                                                          \
    };

GAN_OBJECT_KIND(CBaseObject, RTTI_BASEOBJECT)
GAN_OBJECT_KIND(CBase3DObject, RTTI_BASE3DOBJECT)
GAN_OBJECT_KIND(CBaseLight, RTTI_BASELIGHT)
GAN_OBJECT_KIND(CBaseModifier, RTTI_BASEMODIFIER)
GAN_OBJECT_KIND(CBaseAnimator, RTTI_BASEANIMATOR)
GAN_OBJECT_KIND(CBaseShadow, RTTI_BASESHADOW)
GAN_OBJECT_KIND(CBaseParticleAnimator, RTTI_BASEPARTICLEANIMATOR)
GAN_OBJECT_KIND(CBaseForce, RTTI_BASEFORCE)
GAN_OBJECT_KIND(CBaseCollider, RTTI_BASECOLLIDER)
GAN_OBJECT_KIND(CBaseEmitter, RTTI_BASEEMITTER)
GAN_OBJECT_KIND(CVisible3DObject, RTTI_VISIBLE3DOBJECT)
GAN_CREATED_KIND(CUser3DObject, RTTI_USER3DOBJECT, SCreateUser3DObject)
GAN_CREATED_KIND(CCamera, RTTI_CAMERA, SCreateCamera)
GAN_CREATED_KIND(CDirectionalLight, RTTI_DIRECTIONALLIGHT, SCreateLight)
GAN_CREATED_KIND(CPointLight, RTTI_POINTLIGHT, SCreateLight)
GAN_CREATED_KIND(CSpotLight, RTTI_SPOTLIGHT, SCreateLight)
GAN_CREATED_KIND(C3DObject, RTTI_3DOBJECT, SCreate3DObject)
GAN_OBJECT_KIND(CBspMesh, RTTI_BSPMESH)
GAN_OBJECT_KIND(CBumpedMesh, RTTI_BUMPEDMESH)
GAN_OBJECT_KIND(CMesh, RTTI_MESH)
GAN_CREATED_KIND(CRadMesh, RTTI_RADMESH, SCreateRadMesh)
GAN_OBJECT_KIND(CSkinnedMesh, RTTI_SKINNEDMESH)
GAN_CREATED_KIND(CProjector, RTTI_PROJECTOR, SCreateProjector)
GAN_CREATED_KIND(CReflector, RTTI_REFLECTOR, SCreateReflector)
GAN_CREATED_KIND(CPlanarShadow, RTTI_PLANARSHADOW, SCreateShadow)
GAN_CREATED_KIND(CShadowVolume, RTTI_SHADOWVOLUME, SCreateShadow)
GAN_CREATED_KIND(CSoftShadow, RTTI_SOFTSHADOW, SCreateShadow)
GAN_CREATED_KIND(CRotationAnimator, RTTI_ROTATIONANIMATOR, SCreateRotationAnimator)
GAN_CREATED_KIND(CTransScaleAnimator, RTTI_TRANSSCALEANIMATOR, SCreateTransScaleAnimator)
GAN_CREATED_KIND(CSphericalAnimator, RTTI_SPHERICALANIMATOR, SCreateSphericalAnimator)
GAN_CREATED_KIND(CBezierHermiteAnimator, RTTI_BEZIERHERMITEANIMATOR, SCreateBezierHermiteAnimator)
GAN_CREATED_KIND(CUserAnimator, RTTI_USERANIMATOR, SCreateUserAnimator)
GAN_CREATED_KIND(CTransformationNode, RTTI_TRANSFORMATIONNODE, SCreateTransformationNode)
GAN_CREATED_KIND(CMergedObject, RTTI_MERGEDOBJECT, SMergedObjectDesc)
GAN_CREATED_KIND(CBlendShape, RTTI_BLENDSHAPE, SCreateBlendShape)
GAN_CREATED_KIND(CPoolEmitter, RTTI_POOLEMITTER, SCreatePoolEmitter)
GAN_CREATED_KIND(CUserEmitter, RTTI_USEREMITTER, SCreateUserEmitter)
GAN_CREATED_KIND(CUserForce, RTTI_USERFORCE, SCreateUserForce)
GAN_CREATED_KIND(CKeyframeAnimator, RTTI_KEYFRAMEANIMATOR, SCreateKeyframeAnimator)
GAN_CREATED_KIND(CSkeletonAnimator, RTTI_SKELETONANIMATOR, SCreateSkeletonAnimator)
GAN_CREATED_KIND(CLODSelector, RTTI_LODSELECTOR, SCreateLODSelector)
GAN_CREATED_KIND(CListener, RTTI_LISTENER, SCreateListener)
GAN_CREATED_KIND(C3DSoundSource, RTTI_3DSOUNDSOURCE, SCreate3DSoundSource)
GAN_CREATED_KIND(CKeyDriver, RTTI_KEYDRIVER, SCreateKeyDriver)
GAN_OBJECT_KIND(CDynamicParticleAnimator, RTTI_DYNAMICPARTICLEANIMATOR)
GAN_OBJECT_KIND(CRotatingParticleAnimator, RTTI_ROTATINGPARTICLEANIMATOR)
GAN_CREATED_KIND(CGravityForce, RTTI_GRAVITYFORCE, SCreateForce)
GAN_CREATED_KIND(CBillBoardParticleRenderer, RTTI_BILLBOARDPARTICLERENDERER, SCreateParticleRenderer)
GAN_CREATED_KIND(CPointSpriteRenderer, RTTI_POINTSPRITERENDERER, SCreateParticleRenderer)
GAN_CREATED_KIND(CStaticParticleRenderer, RTTI_STATICPARTICLERENDERER, SCreateStaticParticleRenderer)
GAN_CREATED_KIND(CPlaneCollider, RTTI_PLANECOLLIDER, SCreateForce)
GAN_OBJECT_KIND(CBirthRateBasedEmitter, RTTI_BIRTHRATEBASEDEMITTER)
GAN_CREATED_KIND(CDirectionalEmitter, RTTI_DIRECTIONALEMITTER, SCreateEmitter)
GAN_CREATED_KIND(CPointEmitter, RTTI_POINTEMITTER, SCreateEmitter)

#undef GAN_OBJECT_KIND
#undef GAN_CREATED_KIND

// Does not own the object: the world does. The failures are the engine's exceptions, made through the error
// table of the links; the pointer's users catch none of them.
template <class T> class GanAutoPtr
{
public:
    static constexpr NGantrova::RTTI kKind = NGantrova::SObjectKind<T>::kind;
    static constexpr const char* kSource = "SRC\\interfaces\\GanAutoPtr";
    static constexpr unsigned kNotFoundLine = 23;
    static constexpr unsigned kWrongTypeLine = 67;

    // The first object of T's kind at the path below the root (the world root when null); OBJECT_NOT_FOUND
    // naming the path and the root when there is none.
    GanAutoPtr(const char* path, ITransformationNode* root)
    {
        IBaseObject* found = Links().worldManager->FindObject(path, root, kKind);
        m_object = found ? Typed(found) : nullptr;
        if (!m_object)
        {
            NGantrova::IGenericException* e = NewException(NGantrova::OBJECT_NOT_FOUND, kNotFoundLine);
            char rootName[64] = {};
            if (root)
                root->DumpName(rootName);
            e->AddInfo("Searchname: ");
            e->AddInfo(path ? path : "");
            e->AddInfo("\nSearchroot: ");
            e->AddInfo(rootName);
            throw e;
        }
    }

    // A new object by T's creator; a creator that makes nothing leaves the pointer null, one that makes an object
    // of another kind gives WRONG_TYPE. A record of one pointer must be named by its type, as {node} alone would
    // also read as the search's root.
    template <class Kind = NGantrova::SObjectKind<T>, class R = typename Kind::Record>
    GanAutoPtr(const char* name, std::type_identity_t<R> record)
    {
        IBaseObject* made = Links().worldManager->CreateObject(name, kKind, &record);
        if (!made)
            return;
        m_object = made->WhoAreYou(kKind) ? Typed(made) : nullptr;
        if (!m_object)
            throw NewException(NGantrova::WRONG_TYPE, kWrongTypeLine);
    }

    // The first object of T's kind at the path below the root, or null: for callers that make it when absent.
    static T* Find(const char* path, ITransformationNode* root)
    {
        IBaseObject* found = Links().worldManager->FindObject(path, root, kKind);
        return found ? Typed(found) : nullptr;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }

private:
    static const NGantrova::SGanAutoPtrLinks& Links()
    {
        const NGantrova::SGanAutoPtrLinks& links = NGantrova::GanAutoPtrLinks();
        if (!links.worldManager || !links.errorTable)
            throw std::logic_error("GanAutoPtr used before NGantrova::SetGanAutoPtrLinks handed it the engine");
        return links;
    }

    static NGantrova::IGenericException* NewException(unsigned id, unsigned line)
    {
        return Links().errorTable->CreateGenericException(id, kSource, line);
    }

    // A dynamic_cast to T would need T's type information, which only the engine library holds. Every engine
    // class starts with its chain of bases from CBaseObject, so the whole object is T; the check against the
    // interface the object came as refuses anything laid out otherwise.
    static T* Typed(IBaseObject* object)
    {
        static_assert(std::is_base_of_v<CBaseObject, T>, "GanAutoPtr holds scene objects");
        T* typed = static_cast<T*>(static_cast<CBaseObject*>(dynamic_cast<void*>(object)));
        return static_cast<IBaseObject*>(typed) == object ? typed : nullptr;
    }

    T* m_object = nullptr;
};
