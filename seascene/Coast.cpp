#include "Coast.h"

#include "NotBuiltYet.h"

void CCoast::SetClock(int)
{
    throw CNotBuiltYet("CCoast::SetClock");
}

void CCoast::Unused(int, int) {}

int CCoast::PartCount()
{
    throw CNotBuiltYet("CCoast::PartCount");
}

void CCoast::Build(const char*)
{
    throw CNotBuiltYet("CCoast::Build");
}

void CCoast::LoadTriangles(const char*, const char*)
{
    throw CNotBuiltYet("CCoast::LoadTriangles");
}

void CCoast::Render()
{
    throw CNotBuiltYet("CCoast::Render");
}

void CCoast::SetDevice(IDirect3DDevice8*)
{
    throw CNotBuiltYet("CCoast::SetDevice");
}

void CCoast::Release()
{
    throw CNotBuiltYet("CCoast::Release");
}
