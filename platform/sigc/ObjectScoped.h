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
    // A copy is a new object and takes over none of the original's connections; assigning to an object
    // disconnects the slots bound to it, as libsigc++ 2.0's trackable does.
    ObjectScoped(const ObjectScoped&) = default;
    ObjectScoped& operator=(const ObjectScoped&) = default;
    virtual ~ObjectScoped();
};
} // namespace SigC
