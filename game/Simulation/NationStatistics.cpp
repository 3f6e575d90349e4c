#include "NationStatistics.h"

#include "NotBuiltYet.h"

NationStatistics& NationStatistics::Get()
{
    static NationStatistics s_statistics;
    return s_statistics;
}

void NationStatistics::DailyStep()
{
    throw CNotBuiltYet("NationStatistics::DailyStep");
}

void NationStatistics::Reset()
{
    // The record holds no days yet: its daily step is what fills it.
}
