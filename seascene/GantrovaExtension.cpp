/*
 * Hands out pointers to its own member parts, valid while it lives.
 */
#include "GantrovaExtension.h"

CGantrovaExtension::CGantrovaExtension()
{
    // Declared before the ships, the flagger is built first and outlives them.
    m_ships.SetFlagger(&m_flagger);
}

CClouds* CGantrovaExtension::Clouds()
{
    return &m_clouds;
}

CCoast* CGantrovaExtension::Coast()
{
    return &m_coast;
}

CFlagger* CGantrovaExtension::Flagger()
{
    return &m_flagger;
}

CKView* CGantrovaExtension::KView()
{
    return &m_kView;
}

CShips* CGantrovaExtension::Ships()
{
    return &m_ships;
}

CWater* CGantrovaExtension::Water()
{
    return &m_water;
}
