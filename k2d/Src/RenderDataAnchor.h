#pragma once

namespace NK2dLib
{
// The library-wide object that every draw context is built over; it has no state of its own.
class CRenderDataAnchor
{
};
} // namespace NK2dLib
