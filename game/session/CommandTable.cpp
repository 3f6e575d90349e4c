/*
 * Looks up the handler for a record's type and runs it, while a file-wide sender number tells
 * handlers whose command it is. The sender has to be set before Execute, because SenderActsFor
 * judges against it.
 */
#include "CommandTable.h"

#include "Haendler.h"
#include "World.h"

namespace
{
std::uint32_t g_commandSender = 0;
} // namespace

std::uint32_t CommandSender()
{
    return g_commandSender;
}

void SetCommandSender(std::uint32_t client)
{
    g_commandSender = client;
}

bool SenderActsFor(std::uint32_t trader)
{
    if (g_commandSender == 0)
        return true;
    // The range check sees all 32 bits before the index is narrowed, so 0x10001 is not taken for
    // trader 1.
    const CHaendler* h =
        trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    return h != nullptr && h->IsPlayerHouse() && h->clientNumber == g_commandSender;
}

CCommandTable& CCommandTable::Instance()
{
    static CCommandTable table;
    return table;
}

void CCommandTable::Set(CommandType type, Handler handler)
{
    // A type past the table is ignored here, and Get answers nullptr for it.
    if (type < GameCommandTypeCount)
        m_handlers[type] = handler;
}

CCommandTable::Handler CCommandTable::Get(CommandType type) const
{
    return type < GameCommandTypeCount ? m_handlers[type] : nullptr;
}

void CCommandTable::Clear()
{
    m_handlers.fill(nullptr);
}

void CCommandTable::Execute(CommandRecord& record) const
{
    // Unsigned comparison: 137 and above, the empty record 0xFFFFFFFF included, are carried but never run.
    if (record.type >= GameCommandTypeCount)
        return;
    if (Handler handler = m_handlers[record.type])
        handler(record);
}

void ExecuteCommand(CommandRecord& record)
{
    CCommandTable::Instance().Execute(record);
}
