#include "CommandPacket.h"

#include "ByteWriter.h"

#include <new>

namespace
{
CommandPacket* NewPacket()
{
    return new (std::nothrow) CommandPacket();
}

CommandPacket::Allocator g_allocator = &NewPacket;

// Every slot of a new packet reads 0xFF in each byte, the empty-record pattern, so that a slot beyond the
// count never carries stale commands.
constexpr CommandRecord FilledSlot{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
} // namespace

CommandPacket::CommandPacket()
{
    m_slots.fill(FilledSlot);
}

CommandPacket::~CommandPacket()
{
    FreeOverflow();
}

void CommandPacket::SetAllocator(Allocator allocator)
{
    g_allocator = allocator ? allocator : &NewPacket;
}

CommandPacket* CommandPacket::Allocate()
{
    return g_allocator();
}

bool CommandPacket::Append(const CommandRecord& record)
{
    // Walk to the first packet of the chain with a free slot; the chain grows one packet at a time.
    CommandPacket* packet = this;
    while (packet->m_count >= Capacity)
    {
        if (!packet->m_overflow)
        {
            packet->m_overflow = g_allocator();
            if (!packet->m_overflow)
                return false;
        }
        packet = packet->m_overflow;
    }
    packet->m_slots[packet->m_count++] = record;
    return true;
}

void CommandPacket::Clear()
{
    m_count = 0;
    FreeOverflow();
}

void CommandPacket::FreeOverflow()
{
    // Iteratively, so that a long chain cannot exhaust the stack.
    CommandPacket* next = m_overflow;
    m_overflow = nullptr;
    while (next)
        next = next->TakeNext();
}

CommandPacket* CommandPacket::TakeNext()
{
    CommandPacket* next = m_overflow;
    m_overflow = nullptr;
    delete this;
    return next;
}

bool CommandPacket::MoveTo(CommandPacket& destination)
{
    auto movePacket = [&destination](CommandPacket& packet) -> bool
    {
        for (std::size_t i = 0; i < packet.m_count; ++i)
        {
            if (!destination.Append(packet.m_slots[i]))
            {
                // Keep what could not be moved, in order, at the front of this packet.
                std::size_t left = 0;
                for (std::size_t j = i; j < packet.m_count; ++j)
                    packet.m_slots[left++] = packet.m_slots[j];
                packet.m_count = static_cast<std::uint16_t>(left);
                return false;
            }
        }
        packet.m_count = 0;
        return true;
    };

    if (!movePacket(*this))
        return false;
    while (m_overflow)
    {
        if (!movePacket(*m_overflow))
            return false;
        m_overflow = m_overflow->TakeNext();
    }
    return true;
}

std::size_t CommandPacket::ChainLength() const
{
    std::size_t n = 0;
    for (const CommandPacket* p = this; p; p = p->m_overflow)
        ++n;
    return n;
}

std::size_t CommandPacket::ChainCount() const
{
    std::size_t n = 0;
    for (const CommandPacket* p = this; p; p = p->m_overflow)
        n += p->m_count;
    return n;
}

void CommandPacket::WriteBlock(CByteWriter& out) const
{
    out.U32(m_header0);
    out.U32(m_header1);
    out.U32(m_header2);
    out.U16(m_marker);
    out.U16(m_count);
    for (const CommandRecord& slot : m_slots)
        slot.Write(out);
}

void CommandPacket::WriteMessage(CByteWriter& out) const
{
    out.U32(m_header0);
    out.U32(m_header1);
    out.U32(m_header2);
    out.U16(m_marker);
    out.U16(m_count);
    for (std::size_t i = 0; i < m_count; ++i)
        m_slots[i].Write(out);
}
