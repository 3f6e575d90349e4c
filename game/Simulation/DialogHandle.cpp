/*
 * Keeps the binding state shared by conversation handles and supplies neutral defaults. Bind asks
 * the derived class first and stores the state only on success; Reset lets it unbind, then clears
 * the state.
 */
#include "DialogHandle.h"

#include "TextIds.h"
#include "TextTable.h"

DialogHandle::~DialogHandle() = default;

void DialogHandle::GetNote(std::u16string& out)
{
    out.clear();
}

void DialogHandle::GetDefaultText(std::u16string& out)
{
    out = NTextTable::Get(NTextIds::ChoiceNothingToOffer);
}

void DialogHandle::GetDealSlot(std::uint8_t, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                               std::int32_t* extra)
{
    // Each output pointer may be null; 255 marks an empty slot.
    if (item)
        *item = 255;
    for (std::int32_t* value : {progress, target, extra})
    {
        if (value)
            *value = 0;
    }
}

bool DialogHandle::Bind(std::uint32_t newTrader, std::uint32_t newTown, std::uint32_t newReference)
{
    if (!OnBind(newTrader, newTown, newReference))
        return false;
    reference = newReference;
    active = 1;
    trader = static_cast<std::uint16_t>(newTrader);
    town = static_cast<std::uint16_t>(newTown);
    return true;
}

std::uint16_t DialogHandle::Reset(std::uint32_t argument)
{
    // Comes first because the derived class may still need active and the bound values.
    OnUnbind(argument);
    active = 0;
    trader = 65535;
    town = 65535;
    reference = 4294967295u;
    return 65535;
}
