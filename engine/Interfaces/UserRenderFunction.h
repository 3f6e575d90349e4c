#pragma once

class CBaseLight;
class CFloat;
struct SRenderModifier;

namespace NGantrova
{
// What client code derives from to draw a user object itself; the object keeps a pointer to it and never owns
// it, so the client keeps it alive as long as the object and its copies can be drawn.
class CUserRenderFunction
{
public:
    virtual ~CUserRenderFunction() = default;
    // A modifier or shadow pass; returns the primitives drawn.
    virtual unsigned Render(const SRenderModifier& modifier) = 0;
    // The lit draw with the lights that reach the object; returns the primitives drawn.
    virtual unsigned Render(CBaseLight* const* lights, unsigned lightCount, CFloat detail) = 0;
};
} // namespace NGantrova
