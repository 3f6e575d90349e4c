#include "Haendler.h"

#include "NotBuiltYet.h"

void CHaendler::DailyUpdate(std::uint8_t /*weekday*/)
{
    throw CNotBuiltYet("CHaendler::DailyUpdate");
}

void CHaendler::RebuildConvoyList()
{
    throw CNotBuiltYet("CHaendler::RebuildConvoyList");
}
