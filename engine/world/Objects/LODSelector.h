#pragma once

#include "BaseObject.h"
#include "Float.h"
#include "LODDesc.h"

#include <vector>

// Chooses a level of detail, every frame from the distance of its parent node in front of the camera (automatic
// selection) or as it is told. It is in the current 3D renderer's list of selectors for as long as it lives.
class CLODSelector : public CBaseObject
{
public:
    CLODSelector(const char* name, CTransformationNode* parent);
    ~CLODSelector() override;

    virtual unsigned LOD() const { return m_current; }
    virtual CLODDesc* LODDesc(unsigned index) { return &m_levels[index]; }
    virtual unsigned LODNumber() const { return static_cast<unsigned>(m_levels.size()); }
    virtual void Automatic(bool on);
    // Drops levels from the end or appends levels at distance 0.
    virtual void LODNumber(unsigned count) { m_levels.resize(count); }
    // Ignored while the selector chooses automatically, and for a level it does not have.
    virtual void LOD(unsigned level);

    // The last level of the leading run whose distances the distance reaches; only while automatic.
    void Select(CFloat distance);

private:
    void ChangeTo(unsigned level) { m_current = level; }

    unsigned m_current = 0;
    std::vector<CLODDesc> m_levels;
};
