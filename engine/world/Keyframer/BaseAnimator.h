#pragma once

#include "BaseObject.h"

#include <cstdint>

class CMatrix4x3;
class CQuaternion;

// A scene object below a transformation node that changes the node's local matrix as a function of the world
// manager's animation time, in milliseconds. A run lasts Duration from the start time; Duration 0 is no run at all.
class CBaseAnimator : public CBaseObject
{
public:
    enum : std::uint32_t
    {
        FLAG_LOOP = NGantrova::OBJECT_LOOP,
        FLAG_ANIMATOR = NGantrova::OBJECT_PRE_TRANSFORM,
    };
    static constexpr const char* kTypeText = ".?AVCBaseAnimator@@";

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    ~CBaseAnimator() override = default;
    // The object attributes, then "Duration" unless 0.
    void Save(CXMLONode& element) const override;

    virtual unsigned Duration() const { return m_duration; }
    // The sum start time + Duration wraps as an unsigned 32-bit number.
    virtual bool IsFinished() const;
    // The loop bit itself, not 1.
    virtual std::uint32_t IsLooping() const { return m_flags & FLAG_LOOP; }
    virtual void Loop(bool on);
    virtual unsigned StartTime() const { return m_startTime; }

    // The time the world manager computes the transforms for; 0 without a world manager.
    static unsigned _Now();

protected:
    // Duration and start time 0; makes the parent dynamic.
    CBaseAnimator(const char* name, CTransformationNode* parent);
    // Duration and start time of the source; makes the new parent dynamic.
    CBaseAnimator(const CBaseAnimator& source, CTransformationNode* parent, const char* name);
    // The start time is the world manager's step time; the parent's dynamic state comes from its own element.
    CBaseAnimator(CXMLINode& element, CTransformationNode* parent);
    const char* _TypeText() const override { return kTypeText; }

    // Where the run stands at now. Within it t lies in [0, 1]; a run that has not begun yet stands at 0. Past
    // it, a looping animator starts a new run at now.
    struct SRun
    {
        bool active;
        double t;
    };
    SRun _Advance(unsigned now);
    // The time since the start, 0 for a start that lies ahead.
    unsigned _Elapsed(unsigned now) const;
    CTransformationNode& _Node() const { return *m_parent; }
    // The turn about axis 0 x, 1 y or 2 z for row vectors; the identity for any other axis.
    static CMatrix4x3 _AxisRotation(unsigned axis, float angle);
    // Along the arc between the two as given, neither shortened nor normalised; the start where the two are
    // (nearly) equal or opposite.
    static CQuaternion _SphericalBlend(const CQuaternion& a, const CQuaternion& b, double t);

    unsigned m_duration = 0;
    unsigned m_startTime = 0;
};
