#pragma once

namespace NK2dLib
{
// The library-wide object that every draw context carries; it has no state.
class CRenderDataAnchor
{
public:
    virtual ~CRenderDataAnchor() = default;
};
} // namespace NK2dLib
