#pragma once

// The motions the engine's user animators run for a ship every step: seating the ship on the waves with its
// tilt and sinking, the wake's size, the fires kept upright and the sailors walking their deck boxes. Each sets
// its node's local matrix from the ship record it belongs to; the animator's time is not used.

#include "ShipMotionSettings.h"
#include "UserAnimatorFunction.h"

class CShips;
struct SShipRecord;

class CShipAnimatorFunktion : public NGantrova::CUserAnimatorFunction
{
public:
    void Animate(ITransformationNode* node, float t) override;

    SShipRecord* record = nullptr;
    CShips* owner = nullptr;
    // The owner's motion settings.
    const SShipMotionSettings* settings = nullptr;
    // A static ship only turns to its heading.
    unsigned char isStatic = 0;
};

class CShipWakeAnimatorFunktion : public NGantrova::CUserAnimatorFunction
{
public:
    void Animate(ITransformationNode* node, float t) override;

    SShipRecord* record = nullptr;
    CShips* owner = nullptr;
};

class CShipFireAnimatorFunktion : public NGantrova::CUserAnimatorFunction
{
public:
    void Animate(ITransformationNode* node, float t) override;

    SShipRecord* record = nullptr;
};

class CShipMatroseAnimatorFunktion : public NGantrova::CUserAnimatorFunction
{
public:
    void Animate(ITransformationNode* node, float t) override;

    SShipRecord* record = nullptr;
    float x = 0.0f;
    float z = 0.0f;
    float xStep = 0.0f;
    float zStep = 0.0f;
    int boxIndex = 0;
};
