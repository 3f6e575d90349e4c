/*
 * Writes a goods record to a save stream and reads it back in the same field order, filling a
 * fresh record first and copying it over the live one only once every value has arrived.
 */
#include "Lagerbestand.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "RecordGuard.h"

void CLagerbestand::Clear()
{
    head = 0;
    amount.fill(0);
    dailyUse.fill(0);
    dailyOutput.fill(0);
}

void CLagerbestand::Save(CByteWriter& out) const
{
    out.U32(head);
    for (std::int32_t v : amount)
        out.I32(v);
    for (std::int32_t v : dailyUse)
        out.I32(v);
    for (std::int32_t v : dailyOutput)
        out.I32(v);
    for (std::int32_t v : weaponAmount)
        out.I32(v);
}

void CLagerbestand::Load(CByteReader& in, std::uint32_t /*version*/)
{
    CLagerbestand read;
    ReadRecordOrThrow("Simulation\\Lagerbestand", "Lagerbestand",
                      [&]
                      {
                          // The full size is demanded before the first read: 4 bytes of head,
                          // three tables of 20 four-byte values (240) and 6 weapons (24) make 268.
                          in.Require(SaveSize);
                          read.head = in.U32();
                          for (std::int32_t& v : read.amount)
                              v = in.I32();
                          for (std::int32_t& v : read.dailyUse)
                              v = in.I32();
                          for (std::int32_t& v : read.dailyOutput)
                              v = in.I32();
                          for (std::int32_t& v : read.weaponAmount)
                              v = in.I32();
                      });
    *this = read;
}
