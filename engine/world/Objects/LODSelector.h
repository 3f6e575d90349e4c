#pragma once

#include "BaseObject.h"
#include "Float.h"
#include "LODDesc.h"

#include <vector>

class CXMLINode;
class CXMLONode;

// Chooses a level of detail, every frame from the distance of its parent node in front of the camera (automatic
// selection) or as it is told, and switches the clients of the levels: the state at a level is what applying
// the levels from 0 up to it gives. It is in the current 3D renderer's list of selectors for as long as it lives.
class CLODSelector : public CBaseObject
{
public:
    static constexpr const char* kTypeText = ".?AVCLODSelector@@";

    CLODSelector(const char* name, CTransformationNode* parent);
    // The levels with the same client objects.
    CLODSelector(const CLODSelector& source, CTransformationNode* parent, const char* name);
    // Every child element is a level: "Distance", "Clients" and as many lines of path, state and detail, the
    // paths found below the parent node. A path that names nothing is dropped.
    CLODSelector(CXMLINode& element, CTransformationNode* parent);
    ~CLODSelector() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The object, "LODNumber" unless 0 and one "LODDesc" child per level.
    void Save(CXMLONode& element) const override;

    virtual unsigned LOD() const { return m_current; }
    virtual CLODDesc* LODDesc(unsigned index) { return &m_levels[index]; }
    virtual unsigned LODNumber() const { return static_cast<unsigned>(m_levels.size()); }
    virtual void Automatic(bool on);
    // Drops levels from the end or appends levels at distance 0 without clients.
    virtual void LODNumber(unsigned count) { m_levels.resize(count); }
    // Ignored while the selector chooses automatically, for the current level and for a level it does not have.
    virtual void LOD(unsigned level);

    // The last level of the leading run whose distances the distance reaches; only while automatic.
    void Select(CFloat distance);

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    void ChangeTo(unsigned level);
    void Apply(unsigned level, bool forwards) const;

    unsigned m_current = 0;
    std::vector<CLODDesc> m_levels;
};
