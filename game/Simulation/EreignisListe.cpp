#include "EreignisListe.h"

#include "NotBuiltYet.h"

CEreignisListe& CEreignisListe::Get()
{
    static CEreignisListe s_queue;
    return s_queue;
}

void CEreignisListe::Dispatch(GameTime /*now*/)
{
    throw CNotBuiltYet("CEreignisListe::Dispatch");
}

void CEreignisListe::Remove(std::uint16_t /*event*/)
{
    throw CNotBuiltYet("CEreignisListe::Remove");
}
