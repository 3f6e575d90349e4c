#pragma once

class ITransformationNode;

namespace NGantrova
{
// What a user animator calls in every pass with its node and the run's time (0 at the start, 1 at the end, above
// 1 past an end without looping). The engine never deletes it: its owner keeps it alive while an animator uses it.
class CUserAnimatorFunction
{
public:
    virtual ~CUserAnimatorFunction() = default;
    virtual void Animate(ITransformationNode* node, float t) = 0;
};
} // namespace NGantrova
