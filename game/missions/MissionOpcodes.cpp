/*
 * Offers an opcode to the families in a fixed order and stops at the first outcome other than
 * Unknown, so an abort ends the search just as success does.
 */
#include "MissionOpcodes.h"

#include "MissionInstance.h"

namespace NMissionOpcodes
{
// False turns a Results chain into Abort and skips its later writes.
bool Operands::Put(std::int32_t index, std::int32_t value) const
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= instance.variables.size())
        return false;
    instance.variables[static_cast<std::uint32_t>(index)] = value;
    return true;
}

Outcome DispatchFamilies(std::uint32_t op, const Operands& x)
{
    for (Outcome (*family)(std::uint32_t, const Operands&) : {Traders, Convoys, Persons, Towns, Messages, WorldTime, HandlerOperations})
    {
        const Outcome outcome = family(op, x);
        if (outcome != Outcome::Unknown)
            return outcome;
    }
    return Outcome::Unknown;
}
} // namespace NMissionOpcodes
