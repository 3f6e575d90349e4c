#include "ObjectScoped.h"

namespace SigC
{
ObjectScoped::~ObjectScoped() = default;
} // namespace SigC
