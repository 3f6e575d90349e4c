#include "CommandTable.h"

CCommandTable& CCommandTable::Instance()
{
    static CCommandTable table;
    return table;
}

void CCommandTable::Set(CommandType type, Handler handler)
{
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
