#pragma once

// One ship of the 3D sea battle as the ships interface keeps it, once for the ship and once for its reflection:
// everything that moves or draws the ship besides its scene file.

#include "ShipAnimators.h"
#include "ShipHitZone.h"
#include "ShipRenderFunctions.h"

class CShips;
class ITransformationNode;

struct SShipRecord
{
    static constexpr int kSailors = 15;
    static constexpr int kSailorBoxes = 20;

    // A walk box of the deck: x low, z low, deck height at z low, x high, z high, deck height at z high.
    struct SSailorBox
    {
        float xLow, zLow, heightLow, xHigh, zHigh, heightHigh;
    };

    SShipRecord();
    SShipRecord(const SShipRecord&) = delete;
    SShipRecord& operator=(const SShipRecord&) = delete;

    SShipRecord* next = nullptr;
    CShips* owner = nullptr;
    CShipAnimatorFunktion shipMotion;
    CShipWakeAnimatorFunktion wake;
    CShipFireAnimatorFunktion fire;
    CShipMatroseAnimatorFunktion sailors[kSailors];
    CShipCanonRenderFunktion cannons;
    CShipSailRenderFunktion sails;
    // "Ship%d" under "Normal" or "Mirrow".
    ITransformationNode* shipNode = nullptr;
    // Sail damage texture 1 to 4, 0 none.
    int damageLevel = 1;
    // 0 to 7 the players, 8 the pirate, any other the plain sails.
    int player = 0;
    int key = 0;
    int type = 0;
    int containerIndex = 0;
    int flagCell = 8;
    // 1 for the copy under "Mirrow".
    unsigned char mirrorCopy = 0;
    unsigned char flags[3] = {1, 0, 0};
    // About z.
    float pitch = 0.0f;
    // About x.
    float roll = 0.0f;
    float targetX = 0.0f;
    float targetZ = 0.0f;
    float currentX = 0.0f;
    float currentZ = 0.0f;
    float heading = 0.0f;
    float wakeStrength = 0.0f;
    float wakeWidthScale = 1.0f;
    float wakeLengthScale = 1.0f;
    SSailorBox sailorBoxes[kSailorBoxes] = {};
    int sailorBoxCount = 0;
    SShipHitZone hitZone;
    int lastField = -50;
};
