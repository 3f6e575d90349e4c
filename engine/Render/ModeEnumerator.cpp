/*
 * Lists the display modes of an adapter that pass a filter, in a single heap block that the caller
 * hands back to FreeModes. The adapter is walked twice, first to count the passing modes and then
 * to copy them. Null stands for an unusable format, for no match and for lack of memory alike.
 */
#include "ModeEnumerator.h"

#include "RenderDevice.h"

#include <cstdlib>
#include <new>

namespace
{
bool Passes(std::uint32_t value, std::uint32_t wanted, std::uint32_t comparison)
{
    switch (comparison)
    {
    case 0:
        return true;
    case 1:
        return value > wanted;
    case 2:
        return value >= wanted;
    case 3:
        return value < wanted;
    case 4:
        return value <= wanted;
    case 5:
        return value == wanted;
    default:
        return false;
    }
}

bool Passes(const D3DDISPLAYMODE& mode, const SModeFilter& filter)
{
    return Passes(mode.Width, filter.width, filter.widthCompare) &&
           Passes(mode.Height, filter.height, filter.heightCompare) &&
           Passes(mode.RefreshRate, filter.refreshRate, filter.refreshRateCompare) &&
           (filter.format == 0 || filter.format == static_cast<std::uint32_t>(mode.Format));
}
} // namespace

SModeList* CModeEnumerator::EnumModes(unsigned adapter, const SModeFilter* filter)
{
    if (!filter)
    {
        // All zeros means comparison 0 for the three values and format 0, which lets through
        // whatever the adapter reports.
        const SModeFilter everything{};
        return EnumModes(adapter, &everything);
    }
    if (filter->format != 0 && (filter->format < D3DFMT_R8G8B8 || filter->format > D3DFMT_A1R5G5B5))
        return nullptr;
    IDirect3D8* d3d = RenderDirect3D();
    const UINT count = d3d->GetAdapterModeCount(adapter);
    std::uint32_t passing = 0;
    D3DDISPLAYMODE mode{};
    for (UINT i = 0; i < count; ++i)
        if (d3d->EnumAdapterModes(adapter, i, &mode) == D3D_OK && Passes(mode, *filter))
            ++passing;
    if (passing == 0)
        return nullptr;
    void* block = std::malloc(sizeof(SModeList) + sizeof(D3DDISPLAYMODE) * passing);
    if (!block)
        return nullptr;
    auto* list = new (block) SModeList{0, nullptr};
    list->modes = reinterpret_cast<D3DDISPLAYMODE*>(list + 1);
    // The bound on passing keeps the copy inside the block even if the second walk finds more
    // matches than the first; with fewer, count simply ends lower.
    for (UINT i = 0; i < count && list->count < passing; ++i)
        if (d3d->EnumAdapterModes(adapter, i, &mode) == D3D_OK && Passes(mode, *filter))
            list->modes[list->count++] = mode;
    return list;
}

void CModeEnumerator::FreeModes(SModeList* list)
{
    // The modes lie in the same block as the header, so one free releases both.
    std::free(list);
}
