#pragma once

#include <sigc++/trackable.h>

namespace SigC
{
// The scoped object of libsigc++ 1.x: every slot bound to a member function of it is disconnected when
// the object is destroyed, so a signal never calls into a dead object. Destruction is virtual, so deleting
// through this base deletes the whole object.
class ObjectScoped : public sigc::trackable
{
public:
    ObjectScoped() = default;
    // A copy is a new object: it takes over none of the original's connections.
    ObjectScoped(const ObjectScoped&) : sigc::trackable() {}
    ObjectScoped& operator=(const ObjectScoped&) { return *this; }
    virtual ~ObjectScoped();
};
} // namespace SigC
