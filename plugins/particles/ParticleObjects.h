#pragma once

// What the emitters and forces share of their scene-object plumbing.

#include "BaseObject.h"
#include "D3D8Types.h"
#include "Vector.h"

#include <functional>
#include <string>

class CXMLINode;
class CXMLONode;

namespace NParticleSystem
{
// The object's name as text.
std::string ObjectName(const CBaseObject& object);
// The object the world manager finds under the path from the root with kind 1, when it answers the kind.
CBaseObject* FindAttachable(const char* path, NGantrova::RTTI kind);
// The current engine exception with the line "Object: " and the object's name added, thrown on.
[[noreturn]] void RethrowWithObject(const CBaseObject& object, const char* source, unsigned line);

// Attaches an object read from a scene to the animator its "Animator" path names, when it names one; an engine
// exception gets the object's name and passes on.
void AttachFromScene(CBaseObject& object, CXMLINode& element, const std::function<void(const char*)>& attachTo,
                     const char* source, unsigned line);
// NO_PARENT with "<what> <name>", "Unable To Attach to  " and the path.
[[noreturn]] void ThrowUnattached(const char* what, const CBaseObject& object, const char* path, const char* source,
                                  unsigned line);
// "Animator" with the animator's own name, when there is one.
void SaveAnimator(CXMLONode& element, const CBaseObject* animator);

// The row vector times the matrix, all four components.
CVector TimesMatrix(const CVector& v, const D3DMATRIX& m);
} // namespace NParticleSystem
