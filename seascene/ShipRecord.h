#pragma once

// One ship of the 3D sea battle as the ships interface keeps it, once for the ship and once for its reflection:
// everything that moves or draws the ship besides its scene file.

#include "ShipAnimators.h"
#include "ShipHitZone.h"
#include "ShipRenderFunctions.h"

#include <cstdint>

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
    // Set by every pose and lag; a ship left unset between two renders goes.
    unsigned char updated = 1;
    // A cannon tower of the coast.
    unsigned char tower = 0;
    // Bit 15 of the key the ship was added with.
    unsigned char side = 0;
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
    // The wake's start counter: while negative, the wake grows nothing.
    int lastField = -50;

    // What the ships interface keeps of the ship besides.
    static constexpr int kWakePoints = 20;
    static constexpr int kWakeKeyUnset = 0xFFFFFF;

    // The height the ship was placed at.
    float targetY = 0.0f;
    // Distance along the heading per step.
    float speed = 0.0f;
    // Steps by which the shown ship trails its target.
    float lag = 0.0f;
    // Handed in by the game and kept.
    std::intptr_t value = 0;
    // Both distances of the view, squared; towers only.
    float viewDistanceA = 0.0f;
    float viewDistanceB = 0.0f;
    // The ships interface's step counter at its last update.
    int stepCounter = 0;
    // The game's third block of values, by index; a change raises the sails' rebuild counter as blocks A and B,
    // which are the sails' own states, do.
    float paramC[8] = {};
    // How many fire spots burn on screen.
    int fireCount = 0;
    // The wake's left and right points (x, z) with the step each was laid at, front first.
    float wakeLeft[kWakePoints][2] = {};
    float wakeRight[kWakePoints][2] = {};
    int wakeKeys[kWakePoints] = {};
    // Where the wake last laid its front pair (x, z).
    float lastWakeX = 0.0f;
    float lastWakeZ = 0.0f;

    // Every pair of the wake at (x, z), every key unset.
    void RestartWake(float x, float z);
};
