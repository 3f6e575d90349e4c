#include "NachrichtenListe.h"

#include "Haendler.h"
#include "World.h"

CNachrichtenListe& CNachrichtenListe::Get()
{
    static CNachrichtenListe pool;
    return pool;
}

void CNachrichtenListe::Reset()
{
    m_records.clear();
    m_capacity = 0;
    m_freeHead = 0;
    m_reserveWord = 0;
    m_chronicleHead = 65535;
}

const CNachricht* CNachrichtenListe::GetRecord(std::uint16_t index) const
{
    return index < m_capacity ? &m_records[index] : nullptr;
}

bool CNachrichtenListe::Grow()
{
    // 65535 means no record: a pool that cannot grow below it takes no more messages.
    if (m_capacity > 65535 - GrowthStep)
        return false;
    if (m_freeHead > m_capacity)
        m_freeHead = m_capacity;
    const std::uint16_t newCapacity = static_cast<std::uint16_t>(m_capacity + GrowthStep);
    m_records.resize(newCapacity);
    for (std::uint32_t i = m_capacity; i < newCapacity; ++i)
    {
        m_records[i] = CNachricht{};
        m_records[i].next = static_cast<std::uint16_t>(i + 1);
    }
    m_capacity = newCapacity;
    return true;
}

std::uint16_t CNachrichtenListe::TakeFreeRecord()
{
    if (m_freeHead >= m_capacity && !Grow())
        return 65535;
    const std::uint16_t index = m_freeHead;
    m_freeHead = m_records[index].next;
    return index;
}

std::uint16_t CNachrichtenListe::Add(std::int32_t trader, CNachricht& message)
{
    if (message.type >= 602 || message.senderKind >= 5)
        return 65535;
    message.day = World::GetDay();
    message.month = static_cast<std::uint8_t>((World::GetMonth() & 0x0F) | CNachricht::UnreadMark);
    message.year = static_cast<std::int16_t>(World::GetYear());
    if (trader == Chronicle)
    {
        const std::uint16_t index = TakeFreeRecord();
        if (index == 65535)
            return 65535;
        CNachricht& record = m_records[index];
        record = message;
        record.owner = 255;
        record.next = m_chronicleHead;
        m_chronicleHead = index;
        return index;
    }
    if (trader == AllTraders)
    {
        for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
            AddForTrader(t, message);
        return 65535;
    }
    return AddForTrader(trader, message);
}

std::uint16_t CNachrichtenListe::AddForTrader(std::int32_t trader, const CNachricht& message)
{
    CHaendler* h = trader >= 0 ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    if (!h || !h->IsPlayerHouse())
        return 65535;
    // The status hint for the local player comes with the in-game controller's hints.
    const std::uint16_t index = TakeFreeRecord();
    if (index == 65535)
        return 65535;
    CNachricht& record = m_records[index];
    record = message;
    record.owner = static_cast<std::uint8_t>(trader);
    record.next = h->logBookHead;
    h->logBookHead = index;
    return index;
}
