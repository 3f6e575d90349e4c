#pragma once

// The nations' daily population records, beside the world.
class NationStatistics
{
public:
    static NationStatistics& Get();

    void DailyStep();
    // Empties the record for a new game or a load.
    void Reset();
};
