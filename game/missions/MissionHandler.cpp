#include "MissionHandler.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "RecordGuard.h"

namespace
{
MissionHandler* s_current = nullptr;
} // namespace

MissionHandler& MissionHandler::Get()
{
    static MissionHandler s_handler;
    return s_current != nullptr ? *s_current : s_handler;
}

void MissionHandler::SetInstance(MissionHandler* handler)
{
    s_current = handler;
}

std::uint32_t MissionHandler::SendEvent(std::uint16_t instance, const MissionEvent& /*event*/)
{
    // No instance table is loaded in this build: every slot lies outside it, and such an event has no effect.
    static_cast<void>(instance);
    return 0;
}

MissionInstance* MissionHandler::GetInstance(std::uint16_t instance)
{
    // Without a loaded instance table every slot lies outside it.
    static_cast<void>(instance);
    return nullptr;
}

void MissionHandler::DetachFromNpc(std::uint16_t instance)
{
    // An instance outside the table is on no chain.
    static_cast<void>(instance);
}

namespace
{
constexpr const char* SourceFile = "Missions\\MissionHandler";
constexpr const char* Section = "Missionen";
constexpr std::uint16_t None = 65535;
constexpr std::uint16_t FreshSlots = 10;
constexpr std::uint32_t FreeSlotBlock = 20;
} // namespace

void MissionHandler::Clear()
{
    m_slotCount = 0;
}

std::uint32_t MissionHandler::GetSaveSize() const
{
    return 10 + FreshSlots * FreeSlotBlock + 2;
}

void MissionHandler::SaveState(CByteWriter& out) const
{
    out.U16(FreshSlots);
    out.U16(0);    // running
    out.U16(0);    // free head
    out.U16(None); // active head
    out.U16(None); // global head
    for (std::uint16_t slot = 0; slot < FreshSlots; ++slot)
    {
        out.U16(None); // slot id of a free slot
        out.U32(0);    // start time
        out.U16(None); // program
        out.U32(None); // current instruction
        out.U32(0);    // program class
        out.U16(slot + 1 < FreshSlots ? slot + 1 : None);
        out.U16(None); // offer link
    }
    out.U16(0); // pending activations
}

void MissionHandler::LoadState(CByteReader& in, std::uint32_t /*version: one layout in every version*/)
{
    ReadRecordOrThrow(SourceFile, Section,
                      [&in]
                      {
                          const std::uint16_t slots = in.U16();
                          in.Skip(8);
                          in.Require(std::size_t(slots) * FreeSlotBlock);
                          for (std::uint16_t slot = 0; slot < slots; ++slot)
                          {
                              if (in.U16() != None)
                                  throw CExeptInfo(SourceFile, Section);
                              in.Skip(FreeSlotBlock - 2);
                          }
                          if (in.U16() != 0)
                              throw CExeptInfo(SourceFile, Section);
                      });
    Clear();
}
