#include "KonvoiAuftrag.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void CKonvoiAuftrag::Reset()
{
    kind = 0;
    arguments.fill(0xFFFFFFFF);
}

void CKonvoiAuftrag::Save(CByteWriter& out) const
{
    out.U8(kind);
    for (std::uint32_t a : arguments)
        out.U32(a);
}

void CKonvoiAuftrag::Load(CByteReader& in)
{
    in.Require(SaveSize);
    kind = in.U8();
    for (std::uint32_t& a : arguments)
        a = in.U32();
}
