#pragma once

#include "Clouds.h"
#include "Coast.h"
#include "Flagger.h"
#include "KView.h"
#include "Ships.h"
#include "Water.h"

// The game's one object of the 3D sea scene. It owns the scene's parts and hands each out; the caller owns
// none of them. No part touches the engine before the game calls it, so a facade can live without an engine.
class CGantrovaExtension
{
public:
    CGantrovaExtension();
    CGantrovaExtension(const CGantrovaExtension&) = delete;
    CGantrovaExtension& operator=(const CGantrovaExtension&) = delete;
    virtual ~CGantrovaExtension() = default;

    virtual CClouds* Clouds();
    virtual CCoast* Coast();
    virtual CFlagger* Flagger();
    virtual CKView* KView();
    virtual CShips* Ships();
    virtual CWater* Water();

private:
    // Built in this order and destroyed in the reverse.
    CClouds m_clouds;
    CCoast m_coast;
    CFlagger m_flagger;
    CKView m_kView;
    CShips m_ships;
    CWater m_water;
};
