#pragma once

namespace NGantrova
{
// The kinds of scene objects. WhoAreYou answers true for an object's own kind and for every kind of its bases,
// and the world manager creates objects under the same numbers.
enum RTTI : unsigned
{
    RTTI_BASEOBJECT = 1,
    RTTI_BASE3DOBJECT = 2,
    RTTI_BASELIGHT = 3,
    RTTI_BASEMODIFIER = 4,
    RTTI_BASESHADOW = 6,
    RTTI_VISIBLE3DOBJECT = 11,
    RTTI_CAMERA = 13,
    RTTI_DIRECTIONALLIGHT = 14,
    RTTI_POINTLIGHT = 15,
    RTTI_SPOTLIGHT = 16,
    RTTI_3DOBJECT = 17,
    RTTI_BSPMESH = 18,
    RTTI_BUMPEDMESH = 19,
    RTTI_MESH = 20,
    RTTI_SKINNEDMESH = 22,
    RTTI_PROJECTOR = 23,
    RTTI_REFLECTOR = 24,
    RTTI_PLANARSHADOW = 25,
    RTTI_SHADOWVOLUME = 26,
    RTTI_SOFTSHADOW = 27,
    RTTI_TRANSFORMATIONNODE = 33,
    RTTI_MERGEDOBJECT = 34,
    RTTI_BLENDSHAPE = 35,
};
} // namespace NGantrova
