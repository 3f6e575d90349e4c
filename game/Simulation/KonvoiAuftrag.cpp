/*
 * Holds a convoy's order as a kind and sixteen argument bytes, read and written as 8, 16 or 32 bit
 * values. The wider accessors are built on the byte ones, so they share one byte order, need no
 * alignment and wrap from byte 15 to byte 0. Save and Load must keep the same field order, kind
 * first.
 */
#include "KonvoiAuftrag.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void CKonvoiAuftrag::Reset()
{
    kind = 0;
    arguments.fill(0xFFFFFFFF);
}

void CKonvoiAuftrag::Assign(const CKonvoiAuftrag& other)
{
    if (&other == this)
        return;
    kind = other.kind;
    arguments = other.arguments;
}

std::uint8_t CKonvoiAuftrag::GetU8(std::size_t at) const
{
    return static_cast<std::uint8_t>(arguments[(at / 4) % 4] >> (8 * (at % 4)));
}

std::uint16_t CKonvoiAuftrag::GetU16(std::size_t at) const
{
    return static_cast<std::uint16_t>(GetU8(at) | GetU8(at + 1) << 8);
}

std::uint32_t CKonvoiAuftrag::GetU32(std::size_t at) const
{
    return static_cast<std::uint32_t>(GetU16(at)) | static_cast<std::uint32_t>(GetU16(at + 2)) << 16;
}

void CKonvoiAuftrag::SetU8(std::size_t at, std::uint8_t value)
{
    // Offset 5 falls in word 1 with shift 8, so only bits 8 to 15 of that word change.
    std::uint32_t& word = arguments[(at / 4) % 4];
    const unsigned shift = 8 * (at % 4);
    word = (word & ~(0xFFu << shift)) | static_cast<std::uint32_t>(value) << shift;
}

void CKonvoiAuftrag::SetU16(std::size_t at, std::uint16_t value)
{
    SetU8(at, static_cast<std::uint8_t>(value));
    SetU8(at + 1, static_cast<std::uint8_t>(value >> 8));
}

void CKonvoiAuftrag::SetU32(std::size_t at, std::uint32_t value)
{
    SetU16(at, static_cast<std::uint16_t>(value));
    SetU16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

void CKonvoiAuftrag::Save(CByteWriter& out) const
{
    out.U8(kind);
    for (std::uint32_t a : arguments)
        out.U32(a);
}

void CKonvoiAuftrag::Load(CByteReader& in)
{
    // The 17 bytes are 1 for the kind and 4 for each argument, asked for before a field is
    // overwritten.
    in.Require(SaveSize);
    kind = in.U8();
    for (std::uint32_t& a : arguments)
        a = in.U32();
}
