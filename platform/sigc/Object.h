#pragma once

#include "ObjectScoped.h"

namespace SigC
{
// The libsigc++ 1.x object base. ObjectScoped is a virtual base, so a class that derives from several
// Object classes holds one ObjectScoped, built by the most-derived constructor.
class Object : public virtual ObjectScoped
{
};
} // namespace SigC
