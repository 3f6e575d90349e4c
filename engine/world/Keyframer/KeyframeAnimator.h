#pragma once

#include "BaseAnimator.h"
#include "KeyCurve.h"
#include "ObjectLink.h"
#include "Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace NGantrova
{
class IBaseException;
}

// What an exception raised while an animator or a key driver is read or written gets on its way: the caller and
// the object's name.
void AddAnimatorCaller(NGantrova::IBaseException& e, const CBaseObject& object, unsigned line);

// Authored animation on a node: one keyframe curve per channel (rotation, translation, scale and shear per axis,
// and visibility) from a key data file, evaluated at the local time in seconds or at a channel of another
// animator or of a key driver, builds a transform about its pivots that goes into the node's local matrix.
class CKeyframeAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCKeyframeAnimator@@";

    // The four characters of a channel code, the first in the highest byte: "RotX".
    static constexpr std::uint32_t Code(const char (&text)[5])
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
    }

    CKeyframeAnimator(const char* name, CTransformationNode* parent);
    CKeyframeAnimator(const CKeyframeAnimator& source, CTransformationNode* parent, const char* name);
    // An engine exception while the element is read leaves no animator and gets the caller and the name.
    CKeyframeAnimator(CXMLINode& element, CTransformationNode* parent);
    ~CKeyframeAnimator() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Sources loaded after the animator are linked once the whole file is read.
    void PostLoad() override;
    void Save(CXMLONode& element) const override;

    using CBaseAnimator::StartTime;
    // Adds a track for every channel code of the file not yet present, the first record of a code winning.
    virtual void TrackName(const char* name);
    virtual void StartTime(unsigned startTime) { m_startTime = startTime; }
    virtual void BaseData(const CVector& translate, const CVector& rotate, const CVector& scale, const CVector& shear,
                          const CVector& rotatePivot, const CVector& rotatePivotTranslate, const CVector& scalePivot,
                          const CVector& scalePivotTranslate, unsigned rotationOrder);
    // Links the track of the code to a channel of the named object below the parent: a keyframe animator's
    // channel or a key driver's value. An empty name, an object that is not there or a channel the animator does
    // not have leaves the track on the local time; the name is kept all the same.
    virtual void Evaluator(unsigned code, const char* name, unsigned trackId);
    // Null for a code that is no channel.
    virtual float* Channel(unsigned code);

    // The input is the animator's own local time or a channel of the source object, which the link names: a
    // source that ends puts the track back on the local time.
    struct STrack
    {
        std::unique_ptr<CKeyCurve> curve;
        const float* input;
        std::string source;
        std::uint32_t sourceId;
        CObjectLink<CBaseObject> inputOwner;
    };
    const std::map<std::uint32_t, STrack>& _Tracks() const { return m_tracks; }
    float _LocalTime() const { return m_localTime; }

protected:
    const char* _TypeText() const override { return kTypeText; }
    void Read(CXMLINode& element);
    void SaveContent(CXMLONode& element) const;
    CMatrix4x3 Rotation() const;
    // Shows or hides the other objects of the node once per crossing of 0.5.
    void ApplyVisibility();

    CVector m_rotatePivot{0, 0, 0, 0};
    CVector m_rotatePivotTranslate{0, 0, 0, 0};
    CVector m_scalePivotTranslate{0, 0, 0, 0};
    CVector m_scalePivot{0, 0, 0, 0};
    CVector m_rotate{0, 0, 0, 0};
    CVector m_translate{0, 0, 0, 0};
    CVector m_scale{1, 1, 1, 0};
    CVector m_shear{0, 0, 0, 0};
    float m_visibility = 1;
    float m_localTime = 0;
    unsigned m_rotationOrder = 0;
    bool m_visible = true;
    std::string m_trackName;
    std::map<std::uint32_t, STrack> m_tracks;
};
