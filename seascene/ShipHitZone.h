#pragma once

// Where shots hit a ship; its fields come with the battle's hit tests.
struct SShipHitZone
{
};
