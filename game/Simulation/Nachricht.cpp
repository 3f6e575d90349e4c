#include "Nachricht.h"

#include "Captain.h"
#include "Konvoi.h"
#include "Namensregister.h"
#include "World.h"

void CNachricht::Clear()
{
    type = 65535;
    senderA = 0;
    senderB = 0;
    year = -1;
    month = 0;
    day = 0;
    senderKind = 255;
    owner = 255;
    parameters.fill(0);
    text1.clear();
    text2.clear();
}

void CNachricht::CopyFrom(const CNachricht& source)
{
    const std::uint16_t link = next;
    *this = source;
    next = link;
    if (!IsTextType(type))
    {
        text1.clear();
        text2.clear();
    }
}

void CNachricht::MoveFrom(CNachricht& source)
{
    *this = std::move(source);
    source = CNachricht{};
}

std::uint32_t CNachricht::GetU32(std::size_t offset) const
{
    return static_cast<std::uint32_t>(parameters[offset]) | static_cast<std::uint32_t>(parameters[offset + 1]) << 8 |
           static_cast<std::uint32_t>(parameters[offset + 2]) << 16 |
           static_cast<std::uint32_t>(parameters[offset + 3]) << 24;
}

void CNachricht::SetU32(std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        parameters[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t CNachricht::GetU16(std::size_t offset) const
{
    return static_cast<std::uint16_t>(parameters[offset] | parameters[offset + 1] << 8);
}

void CNachricht::SetU16(std::size_t offset, std::uint16_t value)
{
    parameters[offset] = static_cast<std::uint8_t>(value);
    parameters[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void CNachricht::SetConvoySender(std::uint16_t convoy)
{
    const CKonvoi* c = World::GetLiveKonvoi(convoy);
    if (c == nullptr)
        return;
    if (c->name < CNamensregister::Get().GetListCount())
    {
        senderKind = 1;
        senderA = static_cast<std::uint8_t>(c->name);
        senderB = static_cast<std::uint8_t>(c->name >> 8);
        return;
    }
    if (const CCaptain* captain = World::GetCaptain(c->captain))
    {
        senderKind = 2;
        senderA = captain->firstName;
        senderB = captain->familyName;
    }
}
