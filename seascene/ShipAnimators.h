#pragma once

// The motions the engine's user animators run for a ship every step: seating the ship on the waves with its
// tilt and sinking, the wake's size, the fires kept upright and the sailors walking their deck boxes. Each sets
// its node's local matrix from the ship record it belongs to; the animator's time is not used.

#include "UserAnimatorFunction.h"
#include "d3dx8.h"

class CShips;
class CWater;
struct SShipRecord;

// What the ships interface sets for the motion of all its ships: the matrices of the "Normal" and the "Mirrow"
// group that end each copy's transform (identity at the start), how strongly the waves tilt the ships, and the
// sea they are seated on (none leaves them level).
struct SShipMotionSettings
{
    SShipMotionSettings();

    D3DXMATRIX normalGroup;
    D3DXMATRIX mirrorGroup;
    float animatorFloat = 0.5f;
    CWater* water = nullptr;
};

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
