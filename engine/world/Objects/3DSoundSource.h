#pragma once

#include "Base3DObject.h"
#include "DXAPDirectSound.h"
#include "Float.h"
#include "ResrcButtler.h"
#include "ResrcSound.h"
#include "SoundMotion.h"

class ITransformationNode;

// A positional sound: one voice of a sound resource played through a DirectSound 3D buffer of its own, placed at
// the parent node and sending along the node's z axis within its cones. A source without a sound resource has no
// buffer and its updates do nothing.
class C3DSoundSource : public CBase3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVC3DSoundSource@@";
    using CSoundHandle = CResrcButtler<CResrcSound, CResrcSound::kTypeId, 0>;

    // Copies are made under a parent only.
    C3DSoundSource(const C3DSoundSource&) = delete;
    C3DSoundSource& operator=(const C3DSoundSource&) = delete;
    // Takes a reference of its own on the sound and makes its 3D buffer from that voice at once.
    C3DSoundSource(const char* name, CTransformationNode* parent, CResrcSound* sound, unsigned voice,
                   const CVector& center, const CVector& extent);
    // The 3D object of the element, the attributes, and the sound named in the text with its two creation numbers.
    // Each source loaded takes the next voice of its sound; its buffer is made at the first update.
    C3DSoundSource(CXMLINode& element, CTransformationNode* parent);

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The attributes that differ from their defaults; the text names the sound without its base folder.
    void Save(CXMLONode& element) const override;

    virtual void InnerCone(CFloat radians) { m_innerCone = radians; }
    virtual CFloat InnerCone() const { return m_innerCone; }
    virtual void MaxDist(CFloat distance) { m_maxDist = distance; }
    virtual CFloat MaxDist() const { return m_maxDist; }
    virtual void MinDist(CFloat distance) { m_minDist = distance; }
    virtual CFloat MinDist() const { return m_minDist; }
    virtual void AddFlags(unsigned flags) { m_flags |= flags; }
    virtual void OuterCone(CFloat radians) { m_outerCone = radians; }
    virtual CFloat OuterCone() const { return m_outerCone; }
    // Kept and saved; nothing plays louder or softer for it.
    virtual void Volume(int volume) { m_volume = volume; }
    virtual int Volume() const { return m_volume; }
    // A copy under the new parent with the parameters and the same voice, on a 3D buffer of its own; the flags
    // are not looked at.
    virtual C3DSoundSource* Duplicate(ITransformationNode* parent, const char* name, std::uint32_t flags) const;

    // Hands the voice's 3D buffer the parent node's place, z axis and velocity with the cones and distances.
    void Update();

    CResrcSound* Sound() const { return m_sound.Get(); }
    unsigned VoiceIndex() const { return m_voice; }
    const CDXAutoPtrDirectSound3DBuffer8& Buffer3D() const { return m_buffer3D; }

    static constexpr float kDefaultCone = 6.2831855f;
    static constexpr float kDefaultMaxDist = 1000000000.0f;
    static constexpr float kDefaultMinDist = 1.0f;

protected:
    C3DSoundSource(const C3DSoundSource& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    void MakeBuffer();

    CFloat m_innerCone = kDefaultCone;
    CFloat m_maxDist = kDefaultMaxDist;
    CFloat m_minDist = kDefaultMinDist;
    CFloat m_outerCone = kDefaultCone;
    // Declared before the buffer, which goes first.
    CSoundHandle m_sound;
    unsigned m_voice = 0;
    CDXAutoPtrDirectSound3DBuffer8 m_buffer3D;
    SSoundMotion m_motion;
    int m_volume = 0;
};
