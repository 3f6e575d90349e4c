#pragma once

#include "GameTime.h"

#include <cstdint>

// The world event queue: the simulation's scheduler.
class CEreignisListe
{
public:
    static CEreignisListe& Get();

    // Runs the events due at that time.
    void Dispatch(GameTime now);
    // Takes out an event still pending for the given convoy.
    void Remove(std::uint16_t event);
};
