#include "Flagger.h"

#include "NotBuiltYet.h"

void CFlagger::RebuildTextures()
{
    throw CNotBuiltYet("CFlagger::RebuildTextures");
}

void CFlagger::Reserved1() {}
