#pragma once

#include "Float.h"

// One level of a level-of-detail selector: the distance from which automatic selection reaches it.
class CLODDesc
{
public:
    virtual ~CLODDesc() = default;

    virtual void Distance(CFloat distance) { m_distance = distance; }
    virtual CFloat Distance() const { return m_distance; }

private:
    CFloat m_distance = 0.0f;
};
