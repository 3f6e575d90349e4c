#pragma once

class ITransformationNode;

// The type id under which the counting stand-in plug-in creates its objects, and their creation record.
constexpr int kStandInCountedType = 900;

struct SStandInCounted
{
    ITransformationNode* parent = nullptr;
};
