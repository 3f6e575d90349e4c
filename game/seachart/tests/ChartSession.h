#pragma once

// The session the chart screen asks for the local trader and whether the game runs, in place while it lives.

#include "NetGame.h"

class CChartSession : public NetGame
{
public:
    CChartSession() { SetNetGame(this); }
    ~CChartSession() override { SetNetGame(nullptr); }
};
