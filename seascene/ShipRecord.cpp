/*
 * Lays a ship's whole wake on one point, a new record's at the origin.
 */
#include "ShipRecord.h"

SShipRecord::SShipRecord()
{
    RestartWake(0.0f, 0.0f);
}

void SShipRecord::RestartWake(float x, float z)
{
    for (int i = 0; i < kWakePoints; ++i)
    {
        wakeLeft[i][0] = wakeRight[i][0] = x;
        wakeLeft[i][1] = wakeRight[i][1] = z;
        wakeKeys[i] = kWakeKeyUnset;
    }
}
