/*
 * Creates linkers behind C linkage, which keeps the exported name unmangled for the lookup by
 * plain name.
 */
#include "NVLinker.h"

extern "C" __attribute__((visibility("default"))) INVLink* CreateLinker(std::uint32_t maxFragments,
                                                                        std::uint32_t version)
{
    if (maxFragments == 0 || version != INVLink::kInterfaceVersion)
        return nullptr;
    return new CNVLinker(maxFragments);
}
