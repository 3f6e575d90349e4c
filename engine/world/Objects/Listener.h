#pragma once

#include "Base3DObject.h"
#include "Float.h"
#include "ScratchVector.h"
#include "SoundMotion.h"

class C3DSoundSource;
class CAABBTree;
class ITransformationNode;

// The ear of the scene: places the engine's one DirectSound 3D listener at its parent node, with the Doppler and
// rolloff factors. Its box is its hearing range: the sound manager plays the sources whose boxes it overlaps.
class CListener : public CBase3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCListener@@";

    // Copies are made under a parent only.
    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;
    // Both factors 0.
    CListener(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    // The 3D object of the element, then "DopplerFactor" and "RolloffFactor".
    CListener(CXMLINode& element, CTransformationNode* parent);

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Each factor unless 0.
    void Save(CXMLONode& element) const override;

    virtual void DopplerFactor(CFloat factor) { m_dopplerFactor = factor; }
    virtual CFloat DopplerFactor() const { return m_dopplerFactor; }
    virtual void RolloffFactor(CFloat factor) { m_rolloffFactor = factor; }
    virtual CFloat RolloffFactor() const { return m_rolloffFactor; }
    // A copy under the new parent with the box, the factors and the last update; the flags are not looked at.
    virtual CListener* Duplicate(ITransformationNode* parent, const char* name, std::uint32_t flags) const;

    // Appends every active sound source of the tree whose box overlaps the listener's; boxes that only touch do
    // not overlap.
    void CollectSources(scratchvector<C3DSoundSource*>& list, const CAABBTree& tree) const;
    // Hands DirectSound the parent node's place, axes and velocity; the listener's results are not looked at.
    void Update();

protected:
    CListener(const CListener& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    SSoundMotion m_motion;
    CFloat m_dopplerFactor;
    CFloat m_rolloffFactor;
};
