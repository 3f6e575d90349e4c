#pragma once

#include "IBaseObject.h"

class CMatrix4x3;
class CQuaternion;
class CVector;

// What a scene node offers to callers outside the engine. The matrix changes need a dynamic node.
class ITransformationNode : public virtual IBaseObject
{
public:
    virtual void Dynamic(bool on) = 0;
    virtual const CMatrix4x3& FinalTrfm() const = 0;
    virtual IBaseObject* FirstObj() const = 0;
    virtual int IsDynamic() const = 0;
    virtual void LocalTrfm(const CMatrix4x3& local) = 0;
    virtual const CMatrix4x3& LocalTrfm() const = 0;
    virtual void LocalTrfmReset() = 0;
    virtual void LocalTrfmRotate(const CQuaternion& q) = 0;
    virtual void MultiplyLocalTrfm(const CMatrix4x3& m) = 0;
    virtual void PivotTrfm(const CMatrix4x3& pivot) = 0;
    virtual const CMatrix4x3& PivotTrfm() const = 0;
    virtual void PivotTrfmReset() = 0;
    virtual void SpcExt(const CVector& extent) = 0;
    virtual const CVector& SpcExt() const = 0;
};
