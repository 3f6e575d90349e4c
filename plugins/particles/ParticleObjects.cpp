/*
 * Gives scene objects their shared name lookup, animator attachment and error texts.
 * AttachFromScene reads a path, hands it to the caller's callback and sends a failure through
 * RethrowWithObject, which adds the name from ObjectName. FindAttachable does the lookup by path,
 * and ThrowUnattached builds the error for one that failed.
 */
#include "ParticleObjects.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "ParticlePlugIn.h"
#include "WorldManager.h"

namespace NParticleSystem
{
std::string ObjectName(const CBaseObject& object)
{
    char name[32] = "";
    object._Name().GetString(name);
    return name;
}

// A missing world manager throws, so null means that nothing was found under the path or that the
// object denies the kind.
CBaseObject* FindAttachable(const char* path, NGantrova::RTTI kind)
{
    CWorldManager& world = WorldManager();
    // The non-virtual twin of FindObject gives the object itself; the kind test stands in for a dynamic_cast,
    // which cannot be trusted across the engine's and the plug-in's shared objects.
    CBaseObject* found = world._FindObject(path ? path : "", world.WorldRoot(), NGantrova::RTTI_BASEOBJECT);
    return found && found->WhoAreYou(kind) ? found : nullptr;
}

void RethrowWithObject(const CBaseObject& object, const char* source, unsigned line)
{
    // The bare throw raises the current exception again to learn its type. Call this only while
    // one is being handled, since otherwise it ends in std::terminate; other exception types pass
    // through unchanged.
    try
    {
        throw;
    }
    catch (CBaseException* e)
    {
        e->AddCaller(source, line);
        e->InfoStream() << "Object: " << ObjectName(object) << '\n';
        throw;
    }
}

void AttachFromScene(CBaseObject& object, CXMLINode& element, const std::function<void(const char*)>& attachTo,
                     const char* source, unsigned line)
{
    char path[256] = "";
    element.ExactAttribute(path, "Animator");
    // An object without a path stays unattached, which is no error.
    if (path[0] == '\0')
        return;
    try
    {
        attachTo(path);
    }
    catch (...)
    {
        RethrowWithObject(object, source, line);
    }
}

void ThrowUnattached(const char* what, const CBaseObject& object, const char* path, const char* source, unsigned line)
{
    const std::string info =
        std::string(what) + " " + ObjectName(object) + "\nUnable To Attach to  " + (path ? path : "") + "\n";
    // Throw copies the text into the exception before unwinding destroys info.
    Throw(NGantrova::NO_PARENT, source, line, info.c_str());
}

void SaveAnimator(CXMLONode& element, const CBaseObject* animator)
{
    const std::string name = animator ? ObjectName(*animator) : "";
    element.AddAttribute("Animator", name.c_str(), "");
}

// Row 3 holds the translation and is scaled by w: a point with w 1 is moved, a direction with w 0
// is not. For example, (0, 0, 0, 1) gives row 3 itself.
CVector TimesMatrix(const CVector& v, const D3DMATRIX& m)
{
    return CVector(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
                   v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]);
}
} // namespace NParticleSystem
