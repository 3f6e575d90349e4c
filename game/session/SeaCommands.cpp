#include "SeaCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "World.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The two areas of the map whose storms the new-storm entry counts.
constexpr std::uint8_t StormAreaCount = 2;

void AddStorm(CommandRecord& r)
{
    const std::uint32_t arguments[4] = {r.a1, r.a2, r.a3, r.a4};
    World::AddUnwetter(arguments);
    // The storm's area counts in the queued new-storm entry here, on every machine, so that the entry and the
    // saves stay the same everywhere; the host only chose the area.
    const std::uint8_t area = r.GetU8(18);
    if (area >= StormAreaCount)
        return;
    CEreignisListe& queue = CEreignisListe::Get();
    std::uint32_t steps = 0;
    for (CEreignis* e = queue.GetEntry(queue.GetHead()); e != nullptr && steps++ < CEreignisListe::MaxEntries;
         e = queue.GetEntry(e->next))
    {
        if (e->type == EREIGNIS_NEUERSTURM)
        {
            const std::size_t at = 4 + 2 * std::size_t{area};
            e->SetU16(at, static_cast<std::uint16_t>(e->GetU16(at) + 1));
            return;
        }
    }
}

void AddPirateIsland(CommandRecord& r)
{
    const std::uint32_t arguments[4] = {r.a1, r.a2, r.a3, r.a4};
    World::AddPirateIsland(arguments);
}
} // namespace

void RegisterSeaCommands(CCommandTable& table)
{
    table.Set(CmdAddStorm, &AddStorm);
    table.Set(CmdAddPirateIsland, &AddPirateIsland);
}
