// Mission opcodes that call the handler's world operations: treasure maps, mission convoys, log-book messages,
// persons, towns and routes. The operation is the same whoever calls it; the row only picks the operands and the
// width of the result.

#include "MissionHandler.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "SimRandom.h"

#include <vector>

namespace NMissionOpcodes
{
namespace
{
// Sign-extends the low byte of a handler result, so the 0xFF that stands for no entry reaches the
// mission as -1. The same step makes every byte from 128 up negative: 200 comes out as -56.
std::int32_t HandlerSigned8(std::uint32_t value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// The 16-bit counterpart: 0xFFFF becomes -1, while 12 stays 12. Indices of 0x8000 and up would
// turn negative too.
std::int32_t HandlerSigned16(std::uint32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Keeps the low byte without a range check, so -1 arrives at the handler as 255 and 256 as 0.
std::uint8_t HandlerByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(value);
}

// An index operand: a negative one names nothing.
std::uint16_t Index(std::int32_t value)
{
    // Values above 0xFFFF are turned into None instead of being cut to 16 bits, because 65536
    // would otherwise wrap to index 0 and name a real entry.
    return value < 0 || value > 0xFFFF ? MissionHandler::None : static_cast<std::uint16_t>(value);
}

// Writes a list of unknown length into consecutive variables starting at a0, and the byte result
// of the call into a6.
Outcome Route(const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    const auto size = static_cast<std::int64_t>(x.instance.variables.size());
    // A start outside the instance's variables ends the opcode before the route is built, with 0
    // as the result. The size is held as a signed 64-bit value so that the comparison with a
    // signed operand stays exact.
    if (a[0] < 0 || a[0] >= size)
        return put(a[6], 0);
    std::vector<std::int32_t> list;
    const std::uint8_t result =
        MissionHandler::Get().BuildTownRoute(list, HandlerByte(a[1]), HandlerByte(a[2]), a[3], a[4], a[5] == 1);
    // With a0 = 10 and three entries, variables 10, 11 and 12 are written. The sum is formed in 64
    // bits so that a large start cannot overflow while the index is added.
    for (std::size_t i = 0; i < list.size(); ++i)
        put(static_cast<std::int32_t>(a[0] + static_cast<std::int64_t>(i)), list[i]);
    return put(a[6], HandlerSigned8(result));
}

// The four variables named by a1 to a4 are both input and output: their present values go into the
// call, and whatever it leaves in r goes back to the same variables.
Outcome WorstSupplied(const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    std::int32_t r[4] = {x.instance.GetVariable(static_cast<std::uint32_t>(a[1])),
                         x.instance.GetVariable(static_cast<std::uint32_t>(a[2])),
                         x.instance.GetVariable(static_cast<std::uint32_t>(a[3])),
                         x.instance.GetVariable(static_cast<std::uint32_t>(a[4]))};
    MissionHandler::Get().GetTownWorstSupplied(HandlerByte(a[0]), r[0], r[1], r[2], r[3]);
    return put(a[1], r[0])(a[2], r[1])(a[3], r[2])(a[4], r[3]);
}
} // namespace

// Operands are narrowed here to the widths the handler takes, and results are widened back to 32
// bits. Cases without a result return put with nothing written.
Outcome HandlerOperations(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    MissionHandler& handler = MissionHandler::Get();
    const std::uint16_t slot = x.instance.slotId;
    const std::uint8_t trader = x.instance.GetTrader();
    switch (op)
    {
    case 137: return put(a[2], HandlerSigned16(handler.CreateTreasureMap(HandlerByte(a[0]), static_cast<std::uint32_t>(a[1]))));
    case 191: return put(a[1], HandlerSigned16(handler.CreatePlainTreasureMap(HandlerByte(a[0]))));
    case 138: return put(a[1], HandlerSigned16(handler.PickOpenTreasureMap(HandlerByte(a[0]))));
    case 139: return put(a[1], HandlerSigned8(handler.PickMissingPiece(Index(a[0]))));
    case 140: handler.RevealPiece(Index(a[0]), static_cast<std::uint32_t>(a[1])); return put;

    // 133 and 371 share one call. 133 lets a1 set the first flag and passes true for the second;
    // 371 fixes them to true and false and reads no a1.
    case 133: handler.FinishMissionMessage(slot, trader, Index(a[0]), a[1] == 1, true); return put;
    case 371: handler.FinishMissionMessage(slot, trader, Index(a[0]), true, false); return put;
    case 134: handler.AppendAmountToMessage(Index(a[0]), static_cast<std::uint32_t>(a[1])); return put;
    case 169: handler.AppendMissionText(slot, Index(a[0]), static_cast<std::uint32_t>(a[1])); return put;
    case 170: handler.SetMissionText(slot, Index(a[0]), static_cast<std::uint32_t>(a[1])); return put;

    case 145: return put(a[1], static_cast<std::int32_t>(handler.GetTownBasicStock(HandlerByte(a[0]))));
    case 146: return WorstSupplied(x);
    case 147: return put(a[1], static_cast<std::int32_t>(MissionHandler::GetWareMissionValue(HandlerByte(a[0]))));
    case 143:
        return put(a[4], HandlerSigned16(handler.CreateMissionPerson(slot, HandlerByte(a[0]), a[1], a[2],
                                                              static_cast<std::uint32_t>(a[3]))));
    case 161:
        // The random number is drawn here and handed to the handler, so running this opcode takes
        // one number from the mission generator.
        return put(a[1], HandlerSigned16(handler.PickMissionPersonName(HandlerByte(a[0]), MissionInstance::LocalRandom().Next())));
    case 165: return Route(x);
    case 176:
        return put(a[5], HandlerSigned8(handler.FindRandomTown(HandlerByte(a[0]), a[1], a[2], a[3], static_cast<std::uint32_t>(a[4]))));
    case 181:
        // This result is stored as it comes, without the sign extension used for indices.
        return put(a[4], handler.ReduceTownBusinesses(HandlerByte(a[0]), static_cast<std::uint32_t>(a[1]),
                                                      static_cast<std::uint16_t>(a[2]), HandlerByte(a[3])));
    case 189: handler.SetPersonEndDate(slot, Index(a[0]), static_cast<std::uint32_t>(a[1])); return put;

    case 162:
        // a1 and a2 keep their sign in 16 bits: -1 stays -1, but 70000 becomes 4464.
        return put(a[8], HandlerSigned16(handler.CreateMissionConvoy(HandlerByte(a[0]), static_cast<std::int16_t>(a[1]),
                                                              static_cast<std::int16_t>(a[2]), HandlerByte(a[3]), HandlerByte(a[4]),
                                                              HandlerByte(a[5]), HandlerByte(a[6]), static_cast<std::uint16_t>(a[7]))));
    case 164:
        return put(a[4], HandlerSigned16(handler.AddMissionShip(Index(a[0]), HandlerByte(a[1]), HandlerByte(a[2]), HandlerByte(a[3]))));
    case 278:
        return put(a[6], HandlerSigned16(handler.CreateMissionFleet(HandlerByte(a[0]), static_cast<std::int16_t>(a[1]),
                                                             static_cast<std::int16_t>(a[2]), HandlerByte(a[3]),
                                                             static_cast<std::uint16_t>(a[4]), HandlerByte(a[5]))));
    case 375:
        return put(a[4], HandlerSigned16(handler.CreateConvoyOfKind(HandlerByte(a[0]), static_cast<std::int16_t>(a[1]),
                                                             static_cast<std::int16_t>(a[2]), HandlerByte(a[3]))));
    default: return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
