#include "Clouds.h"

#include "NotBuiltYet.h"

void CClouds::Create()
{
    throw CNotBuiltYet("CClouds::Create");
}

void CClouds::SetCover(float, float)
{
    throw CNotBuiltYet("CClouds::SetCover");
}

void CClouds::SetClock(int)
{
    throw CNotBuiltYet("CClouds::SetClock");
}

bool CClouds::Update(std::uint32_t*, int)
{
    throw CNotBuiltYet("CClouds::Update");
}
