/*
 * Packs and unpacks the parameter bytes of a queue entry, low byte first, and finds the convoy
 * index among them by entry type. The wider accessors go through the byte ones, whose range check
 * covers them too.
 */
#include "Ereignis.h"

void CEreignis::Reset()
{
    *this = CEreignis();
}

std::uint16_t CEreignis::GetU16(std::size_t at) const
{
    return static_cast<std::uint16_t>(GetU8(at) | GetU8(at + 1) << 8);
}

std::uint32_t CEreignis::GetU32(std::size_t at) const
{
    return static_cast<std::uint32_t>(GetU16(at)) | static_cast<std::uint32_t>(GetU16(at + 2)) << 16;
}

void CEreignis::SetU8(std::size_t at, std::uint8_t value)
{
    if (at < ParameterCount)
        parameters[at] = value;
}

void CEreignis::SetU16(std::size_t at, std::uint16_t value)
{
    SetU8(at, static_cast<std::uint8_t>(value));
    SetU8(at + 1, static_cast<std::uint8_t>(value >> 8));
}

void CEreignis::SetU32(std::size_t at, std::uint32_t value)
{
    SetU16(at, static_cast<std::uint16_t>(value));
    SetU16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t CEreignis::GetConvoy() const
{
    switch (type)
    {
    case EREIGNIS_AKTIVIERE_KONVOI:
    case EREIGNIS_EMPTY_CONVOY:
        return GetU16(0);
    case EREIGNIS_DEAKTIVIERE_SUCHE:
    {
        const std::uint32_t convoy = GetU32(0);
        // Values of 65535 and above all give 65535; a plain cast would turn 65536 into convoy 0.
        return convoy < 65535 ? static_cast<std::uint16_t>(convoy) : 65535;
    }
    case EREIGNIS_REPARIEREKONVOI:
    case EREIGNIS_CONTROLPIRATE:
    case EREIGNIS_TO_EUROPE:
        return GetU16(4);
    case EREIGNIS_FREIBEUTER_PATROILLE:
        return GetU16(8);
    default:
        // The same 65535 also stands for an entry type without a convoy.
        return 65535;
    }
}
