#include "Nation.h"

#include "NotBuiltYet.h"

void CNation::RecalcTotals()
{
    throw CNotBuiltYet("CNation::RecalcTotals");
}
