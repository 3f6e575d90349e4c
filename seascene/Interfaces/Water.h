#pragma once

// The animated sea of the battle and chart views.
class CWater
{
public:
    CWater();
    virtual ~CWater();
};
