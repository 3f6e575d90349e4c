#include "WorldRoot.h"

CWorldRoot::CWorldRoot() : CTransformationNode("WorldRoot", nullptr, CMatrix4x4(), CMatrix4x4()) {}
