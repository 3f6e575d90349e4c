/*
 * Builds the engine's world objects in two ways: creators make one from an untyped record and are
 * entered under an RTTI id, loaders make one from an XML element and are entered under a class's
 * type text. RegisterEngineCreators fills the world manager's tables with both. Creators read
 * their record through RecordOf, so a null record means default values; those for meshes also
 * fetch a resource and check its data type before they make anything. Failures found here are
 * thrown as pointers to a new CGenericException.
 */
#include "ObjectCreator.h"

#include "3DSoundSource.h"
#include "BasicAnimator.h"
#include "BlendShape.h"
#include "BspMesh.h"
#include "BumpedMesh.h"
#include "Camera.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "GenericException.h"
#include "KeyDriver.h"
#include "KeyframeAnimator.h"
#include "LODSelector.h"
#include "Listener.h"
#include "MergedObject.h"
#include "Mesh.h"
#include "PlanarShadow.h"
#include "Projector.h"
#include "RadMesh.h"
#include "Reflector.h"
#include "Resrc3DObject.h"
#include "ResrcButtler.h"
#include "ShadowVolume.h"
#include "SkeletonAnimator.h"
#include "SkinnedMesh.h"
#include "SoftShadow.h"
#include "SpotLight.h"
#include "TransformationNode.h"
#include "User3DObject.h"
#include "WorldManager.h"
#include "WorldRoot.h"

namespace
{
constexpr const char* kObjectCreatorSource = "World\\ObjectCreator";

using C3DObjectHandle = CResrcButtler<CResrc3DObject, CResrc3DObject::kTypeId, 0>;

// A creator given no record reads the defaults: no parent, no resource, no name.
template <class TRecord> const TRecord& RecordOf(const void* record)
{
    // One default record per type, kept for the whole run, so the returned reference stays valid
    // after the call. The cast below it is unchecked: the caller's record must really be a
    // TRecord.
    static const TRecord none;
    return record ? *static_cast<const TRecord*>(record) : none;
}

// Throws a pointer, so a handler has to catch CGenericException* and not a reference. The line is
// passed in by the caller, which makes the exception name the place that failed and not this
// helper. A null info adds no text.
[[noreturn]] void ThrowCreatorError(unsigned id, unsigned line, const char* info)
{
    auto* e = new CGenericException(id, kObjectCreatorSource, line);
    if (info)
        e->InfoStream() << info;
    throw e;
}

// The handle is held while the object is made; a made object takes a reference of its own.
C3DObjectHandle ObjectResource(const char* resource, unsigned line)
{
    // Looks the resource up by name. An empty handle ends in RESRC_NOT_FOUND, so the creators can
    // use the returned handle without testing it again.
    C3DObjectHandle handle(resource);
    if (!handle)
        ThrowCreatorError(NGantrova::RESRC_NOT_FOUND, line, "File: \n");
    return handle;
}

// The data types whose classes are not in the engine yet read as unknown, as any other does.
[[noreturn]] void ThrowUnknownDataType(unsigned dataType, unsigned line)
{
    // Builds its exception itself because the text carries a number, which ThrowCreatorError with
    // its fixed text cannot take.
    auto* e = new CGenericException(NGantrova::INVALID_FILE, kObjectCreatorSource, line);
    e->InfoStream() << "3D object data type: " << dataType << " is unknown.\n";
    throw e;
}

// The class made depends on the data type in the resource and not on the caller: a file of type 5
// gives a CBumpedMesh, one of type 6 a CBlendShape. The name comes from the record; the first
// argument is ignored. The parent is cast without a check, so it must be null or a
// CTransformationNode.
CBaseObject* Create3DObject(const char*, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreate3DObject>(record);
    const C3DObjectHandle handle = ObjectResource(words.resource, __LINE__);
    const unsigned dataType = handle->MeshType();
    switch (dataType)
    {
    case 1:
        return new CMesh(static_cast<CTransformationNode*>(words.parent), handle, words.name);
    case 2:
        return new CSkinnedMesh(static_cast<CTransformationNode*>(words.parent), handle, words.name);
    // A known type that makes no object: the result is null and nothing is thrown, so a caller has
    // to test for null even when the resource was found.
    case 3:
        return nullptr;
    case 4:
        return new CBspMesh(static_cast<CTransformationNode*>(words.parent), handle, words.name);
    case 5:
        return new CBumpedMesh(static_cast<CTransformationNode*>(words.parent), handle, words.name);
    case 6:
        return new CBlendShape(static_cast<CTransformationNode*>(words.parent), handle, words.name);
    // The helper is marked noreturn, so this branch needs no return value. A new data type needs a
    // case of its own above, or it ends here as INVALID_FILE.
    default:
        ThrowUnknownDataType(dataType, __LINE__);
    }
}

// Uses the same kind of resource as a plain CMesh, data type 1, and refuses the others with
// INVALID_FILE. Create3DObject never makes a CRadMesh, so this creator has to be asked for by its
// own id. On a refusal the local handle lets go of the resource as the exception leaves.
CBaseObject* CreateRadMesh(const char*, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateRadMesh>(record);
    const C3DObjectHandle handle = ObjectResource(words.resource, __LINE__);
    const unsigned dataType = handle->MeshType();
    if (dataType != 1)
        ThrowCreatorError(NGantrova::INVALID_FILE, __LINE__, "CRadMesh can only be used with meshes !");
    return new CRadMesh(static_cast<CTransformationNode*>(words.parent), handle, words.name);
}

// Takes data type 6 only, the one that Create3DObject also turns into a CBlendShape. The refusal
// carries no text, and the object is made with a null name: neither argument nor record supplies
// one.
CBaseObject* CreateBlendShape(const char*, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateBlendShape>(record);
    const C3DObjectHandle handle = ObjectResource(words.resource, __LINE__);
    const unsigned dataType = handle->MeshType();
    if (dataType != 6)
        ThrowCreatorError(NGantrova::INVALID_FILE, __LINE__, nullptr);
    return new CBlendShape(static_cast<CTransformationNode*>(words.parent), handle, nullptr);
}

// Stand in for a centre or extent the record leaves null: the origin as a point (w = 1) and one
// unit along each axis as a direction (w = 0). They live at namespace scope because the two
// helpers below return references to them.
const CVector kCreatorDefaultCenter(0, 0, 0, 1);
const CVector kCreatorDefaultExtent(1, 1, 1, 0);

// Returns a reference either to the caller's own vector or to the shared default, so it is good
// only as long as the record's vector lives. It works for any record with a center pointer.
template <class TRecord> const CVector& CreatorCenter(const TRecord& words)
{
    return words.center ? *words.center : kCreatorDefaultCenter;
}

// Counterpart for the extent, kept apart so that a creator can ask for one without the other, as
// the reflector's does.
template <class TRecord> const CVector& CreatorExtent(const TRecord& words)
{
    return words.extent ? *words.extent : kCreatorDefaultExtent;
}

// Hands over the whole record instead of its fields. Without a record this is the address of the
// shared default one, so the constructor never gets a null description.
CBaseObject* CreateMergedObject(const char* name, const void* record)
{
    return new CMergedObject(name, &RecordOf<NGantrova::SMergedObjectDesc>(record));
}

// Centre and extent fall back separately: a record with only a centre keeps it and gets the extent
// (1, 1, 1, 0).
CBaseObject* CreateUser3DObject(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateUser3DObject>(record);
    return new CUser3DObject(name, static_cast<CTransformationNode*>(words.parent), CreatorCenter(words),
                             CreatorExtent(words), nullptr);
}

// One creator for the directional, point and spot lights, which share a record type. TLight needs
// a constructor taking name, parent, centre and extent in this order.
template <class TLight> CBaseObject* CreateLight(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateLight>(record);
    return new TLight(name, static_cast<CTransformationNode*>(words.parent), CreatorCenter(words),
                      CreatorExtent(words));
}

// Loader for any class that has a constructor from element and parent; the class reads its own
// attributes there. Naming the template with a class gives the plain function pointer that the
// loader table takes.
template <class TObject> CBaseObject* LoadByElement(CXMLINode& element, CTransformationNode* parent)
{
    return new TObject(element, parent);
}

// Same scheme as CreateLight, for the three shadow classes and their common record.
template <class TShadow> CBaseObject* CreateShadow(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateShadow>(record);
    return new TShadow(name, static_cast<CTransformationNode*>(words.parent), CreatorCenter(words),
                       CreatorExtent(words));
}

// View depth goes before field of view. Both are passed as CFloat, so swapping them would still
// compile and go unnoticed.
CBaseObject* CreateProjector(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateProjector>(record);
    return new CProjector(name, static_cast<CTransformationNode*>(words.parent), CFloat(words.viewDepth),
                          CFloat(words.fov));
}

// A target that is no visible object leaves the reflector without a parent, which is refused.
CBaseObject* CreateReflector(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateReflector>(record);
    // The target serves as the parent. Unlike the parents of the other creators it is cast with a
    // check, as it may be an object of another class; a null target stays null as well.
    return new CReflector(name, dynamic_cast<CVisible3DObject*>(words.target), CreatorExtent(words), words.flags);
}

// The aspect ratio stands between view depth and field of view here, so the argument order differs
// from the projector's.
CBaseObject* CreateCamera(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateCamera>(record);
    return new CCamera(name, static_cast<CTransformationNode*>(words.parent), words.viewDepth, words.aspectRatio,
                       words.fov);
}

// Does for CCamera what LoadByElement would do; the loaders for the node, the listener and the
// sound source further down are written out in the same way.
CBaseObject* LoadCamera(CXMLINode& element, CTransformationNode* parent)
{
    return new CCamera(element, parent);
}

CBaseObject* CreateTransformationNode(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateTransformationNode>(record);
    // Replaces a missing local or pivot matrix, each on its own: a record with only a local matrix
    // gets an identity pivot. It is a local variable, so the reference passed on is valid only
    // until this function returns.
    const CMatrix4x3 identity;
    return new CTransformationNode(name, static_cast<CTransformationNode*>(words.parent),
                                   words.local ? *words.local : identity, words.pivot ? *words.pivot : identity);
}

// Takes the pointer itself and not the record. The fallback comes back by reference, so it must
// outlive the use of the result; the callers pass the constants below and no temporaries.
const CVector& CreatorVector(const CVector* given, const CVector& missing)
{
    return given ? *given : missing;
}

// Equal in value to kCreatorDefaultCenter and kCreatorDefaultExtent but a separate pair, used for
// the listener and the sound source. A change to one pair does not reach the other.
const CVector kCreatorCenter(0, 0, 0, 1);
const CVector kCreatorExtent(1, 1, 1, 0);

CBaseObject* CreateListener(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateListener>(record);
    return new CListener(name, static_cast<CTransformationNode*>(words.parent),
                         CreatorVector(words.center, kCreatorCenter), CreatorVector(words.extent, kCreatorExtent));
}

// The voice number chooses which voice of the sound the source plays through. A record without a
// sound is accepted: the constructor then makes no buffer, and Update returns at once.
CBaseObject* Create3DSoundSource(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreate3DSoundSource>(record);
    return new C3DSoundSource(name, static_cast<CTransformationNode*>(words.parent), words.sound, words.voice,
                              CreatorVector(words.center, kCreatorCenter), CreatorVector(words.extent, kCreatorExtent));
}

CBaseObject* LoadListener(CXMLINode& element, CTransformationNode* parent)
{
    return new CListener(element, parent);
}

// The voice is not read from the element. The constructor takes it from the sound's reference
// count, so the order of loading decides which voice each source gets.
CBaseObject* Load3DSoundSource(CXMLINode& element, CTransformationNode* parent)
{
    return new C3DSoundSource(element, parent);
}

CBaseObject* LoadTransformationNode(CXMLINode& element, CTransformationNode* parent)
{
    return new CTransformationNode(element, parent);
}

// The animator records hold their parent as an interface, while the constructors want the class.
// The cast is unchecked, so the parent must be a CTransformationNode or null, which stays null.
CTransformationNode* AnimatedNode(ITransformationNode* node)
{
    return static_cast<CTransformationNode*>(node);
}

// The parameter from the record goes to the constructor as it is; nothing is checked here. The two
// other creators with a parameter below do the same.
CBaseObject* CreateRotationAnimator(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateRotationAnimator>(record);
    return new CRotationAnimator(name, AnimatedNode(words.parent), words.parameter);
}

CBaseObject* CreateTransScaleAnimator(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateTransScaleAnimator>(record);
    return new CTransScaleAnimator(name, AnimatedNode(words.parent), words.parameter);
}

CBaseObject* CreateSphericalAnimator(const char* name, const void* record)
{
    return new CSphericalAnimator(name, AnimatedNode(RecordOf<NGantrova::SCreateSphericalAnimator>(record).parent));
}

CBaseObject* CreateBezierHermiteAnimator(const char* name, const void* record)
{
    const auto& words = RecordOf<NGantrova::SCreateBezierHermiteAnimator>(record);
    return new CBezierHermiteAnimator(name, AnimatedNode(words.parent), words.parameter);
}

CBaseObject* CreateUserAnimator(const char* name, const void* record)
{
    return new CUserAnimator(name, AnimatedNode(RecordOf<NGantrova::SCreateUserAnimator>(record).parent));
}

CBaseObject* CreateKeyframeAnimator(const char* name, const void* record)
{
    return new CKeyframeAnimator(name, AnimatedNode(RecordOf<NGantrova::SCreateKeyframeAnimator>(record).parent));
}

// Only the parent is taken from the record. The animator starts without bones; the caller adds
// them with AddBone and gives their poses between SetupStart and SetupEnd.
CBaseObject* CreateSkeletonAnimator(const char* name, const void* record)
{
    return new CSkeletonAnimator(name, AnimatedNode(RecordOf<NGantrova::SCreateSkeletonAnimator>(record).parent));
}

CBaseObject* CreateLODSelector(const char* name, const void* record)
{
    return new CLODSelector(name, static_cast<CTransformationNode*>(RecordOf<NGantrova::SCreateLODSelector>(record).parent));
}

CBaseObject* CreateKeyDriver(const char* name, const void* record)
{
    return new CKeyDriver(name, AnimatedNode(RecordOf<NGantrova::SCreateKeyDriver>(record).parent));
}

// A file saved from a root adds its objects to the node it is loaded under and makes no root.
CBaseObject* LoadWorldRoot(CXMLINode& element, CTransformationNode* parent)
{
    // The attached objects need a node to hang under, so a load without one is refused before
    // anything is read.
    if (!parent)
        ThrowCreatorError(NGantrova::NO_PARENT, __LINE__, "Object: WorldRoot\n");
    parent->_LoadAttachedObjects(element);
    // Null means here that there is no object of its own to hand back, not that loading failed:
    // the children are already attached to the parent.
    return nullptr;
}
} // namespace

// Each id has to be paired with the creator that expects its record type. RecordOf casts without a
// check, so a creator under the wrong id would read a foreign record as its own. A new class
// usually needs both entries: a creator to be made by id and a loader to be read back from a file.
void RegisterEngineCreators(CWorldManager& world)
{
    world._RegisterCreator(NGantrova::RTTI_CAMERA, CreateCamera);
    // This one id covers five classes, told apart by the resource's data type. Each of the five
    // has its own loader below, so a saved object comes back by its class.
    world._RegisterCreator(NGantrova::RTTI_3DOBJECT, Create3DObject);
    world._RegisterCreator(NGantrova::RTTI_RADMESH, CreateRadMesh);
    world._RegisterCreator(NGantrova::RTTI_TRANSFORMATIONNODE, CreateTransformationNode);
    world._RegisterCreator(NGantrova::RTTI_BLENDSHAPE, CreateBlendShape);
    world._RegisterCreator(NGantrova::RTTI_USER3DOBJECT, CreateUser3DObject);
    world._RegisterCreator(NGantrova::RTTI_MERGEDOBJECT, CreateMergedObject);
    // The same template is entered once per light class; the id alone decides which one is made
    // from the common record.
    world._RegisterCreator(NGantrova::RTTI_DIRECTIONALLIGHT, CreateLight<CDirectionalLight>);
    world._RegisterCreator(NGantrova::RTTI_POINTLIGHT, CreateLight<CPointLight>);
    world._RegisterCreator(NGantrova::RTTI_SPOTLIGHT, CreateLight<CSpotLight>);
    world._RegisterCreator(NGantrova::RTTI_PROJECTOR, CreateProjector);
    world._RegisterCreator(NGantrova::RTTI_REFLECTOR, CreateReflector);
    world._RegisterLoader(CProjector::kTypeText, LoadByElement<CProjector>);
    world._RegisterCreator(NGantrova::RTTI_PLANARSHADOW, CreateShadow<CPlanarShadow>);
    world._RegisterLoader(CPlanarShadow::kTypeText, LoadByElement<CPlanarShadow>);
    world._RegisterCreator(NGantrova::RTTI_SHADOWVOLUME, CreateShadow<CShadowVolume>);
    world._RegisterLoader(CShadowVolume::kTypeText, LoadByElement<CShadowVolume>);
    world._RegisterCreator(NGantrova::RTTI_SOFTSHADOW, CreateShadow<CSoftShadow>);
    world._RegisterLoader(CSoftShadow::kTypeText, LoadByElement<CSoftShadow>);
    world._RegisterLoader(CUser3DObject::kTypeText, LoadByElement<CUser3DObject>);
    world._RegisterLoader(CMesh::kTypeText, LoadByElement<CMesh>);
    world._RegisterLoader(CRadMesh::kTypeText, LoadByElement<CRadMesh>);
    world._RegisterLoader(CSkinnedMesh::kTypeText, LoadByElement<CSkinnedMesh>);
    world._RegisterLoader(CBumpedMesh::kTypeText, LoadByElement<CBumpedMesh>);
    world._RegisterLoader(CBspMesh::kTypeText, LoadByElement<CBspMesh>);
    world._RegisterLoader(CBlendShape::kTypeText, LoadByElement<CBlendShape>);
    world._RegisterLoader(CDirectionalLight::kTypeText, LoadByElement<CDirectionalLight>);
    world._RegisterLoader(CPointLight::kTypeText, LoadByElement<CPointLight>);
    world._RegisterLoader(CSpotLight::kTypeText, LoadByElement<CSpotLight>);
    world._RegisterCreator(NGantrova::RTTI_LISTENER, CreateListener);
    world._RegisterCreator(NGantrova::RTTI_3DSOUNDSOURCE, Create3DSoundSource);
    world._RegisterCreator(NGantrova::RTTI_ROTATIONANIMATOR, CreateRotationAnimator);
    world._RegisterCreator(NGantrova::RTTI_TRANSSCALEANIMATOR, CreateTransScaleAnimator);
    world._RegisterCreator(NGantrova::RTTI_SPHERICALANIMATOR, CreateSphericalAnimator);
    world._RegisterCreator(NGantrova::RTTI_BEZIERHERMITEANIMATOR, CreateBezierHermiteAnimator);
    world._RegisterCreator(NGantrova::RTTI_USERANIMATOR, CreateUserAnimator);
    world._RegisterCreator(NGantrova::RTTI_KEYFRAMEANIMATOR, CreateKeyframeAnimator);
    world._RegisterCreator(NGantrova::RTTI_SKELETONANIMATOR, CreateSkeletonAnimator);
    world._RegisterCreator(NGantrova::RTTI_KEYDRIVER, CreateKeyDriver);
    world._RegisterCreator(NGantrova::RTTI_LODSELECTOR, CreateLODSelector);
    world._RegisterLoader(CCamera::kTypeText, LoadCamera);
    world._RegisterLoader(CTransformationNode::kTypeText, LoadTransformationNode);
    world._RegisterLoader(CListener::kTypeText, LoadListener);
    world._RegisterLoader(C3DSoundSource::kTypeText, Load3DSoundSource);
    world._RegisterLoader(CRotationAnimator::kTypeText, LoadByElement<CRotationAnimator>);
    world._RegisterLoader(CTransScaleAnimator::kTypeText, LoadByElement<CTransScaleAnimator>);
    world._RegisterLoader(CSphericalAnimator::kTypeText, LoadByElement<CSphericalAnimator>);
    world._RegisterLoader(CBezierHermiteAnimator::kTypeText, LoadByElement<CBezierHermiteAnimator>);
    world._RegisterLoader(CUserAnimator::kTypeText, LoadByElement<CUserAnimator>);
    world._RegisterLoader(CKeyframeAnimator::kTypeText, LoadByElement<CKeyframeAnimator>);
    world._RegisterLoader(CSkeletonAnimator::kTypeText, LoadByElement<CSkeletonAnimator>);
    world._RegisterLoader(CKeyDriver::kTypeText, LoadByElement<CKeyDriver>);
    // The root has a loader but no creator here. Its loader only passes the children on, so
    // loading a saved root never makes a second one.
    world._RegisterLoader(CWorldRoot::kTypeText, LoadWorldRoot);
    world._RegisterLoader(CLODSelector::kTypeText, LoadByElement<CLODSelector>);
}
