#pragma once

#include "BaseAnimator.h"
#include "Quaternion.h"

#include <vector>

// Turns bones, transformation nodes below its node, from a start to an end rotation each: during a run by the
// spherical interpolation of the two, after it by the end rotation. The rotations are set between SetupStart and
// SetupEnd; scene files hold only Duration.
class CSkeletonAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCSkeletonAnimator@@";

    CSkeletonAnimator(const char* name, CTransformationNode* parent);
    // The bones are found again below the new parent by their paths below the source's parent.
    CSkeletonAnimator(const CSkeletonAnimator& source, CTransformationNode* parent, const char* name);
    CSkeletonAnimator(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    // INVALID_OPERATION while a set-up is open.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;

    virtual unsigned BoneCount() const { return static_cast<unsigned>(m_bones.size()); }
    // Indices past the last bone throw INDEX_OUT_OF_RANGE and change nothing.
    virtual CTransformationNode* Bone(unsigned index) const;
    // Stores start time and Duration, then opens the set-up; INVALID_OPERATION when one is open already.
    virtual void SetupStart(unsigned startTime, unsigned duration);
    virtual void SetBone(unsigned index, const CQuaternion& start, const CQuaternion& end);
    // Without a duration the bones take their end rotations at once.
    virtual void SetupEnd();
    virtual CQuaternion& BoneRotation(unsigned index);
    // The transformation node at the path below the parent, as the world manager's search finds it;
    // OBJECT_NOT_FOUND without one. Returns the new bone's index.
    virtual unsigned AddBone(const char* path);

protected:
    const char* _TypeText() const override { return kTypeText; }
    void RequireSetup(unsigned line) const;
    void RequireBone(unsigned index, unsigned line) const;

    struct SBone
    {
        CTransformationNode* node;
        CQuaternion start;
        CQuaternion end;
        CQuaternion current;
    };
    std::vector<SBone> m_bones;
    bool m_setup = false;
};
