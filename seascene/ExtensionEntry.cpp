#include "ExtensionEntry.h"

#include "NotBuiltYet.h"

CGantrovaExtension* EnterGantrovaExtension(std::uint32_t, CErrorDataBase**, CGraphics**, CRenderer2D**, CRenderer3D**,
                                           CResrcManager**, CWorldManager**, CGantrovaExtension**, std::uint32_t)
{
    throw CNotBuiltYet("EnterGantrovaExtension");
}

int ExitGantrovaExtension()
{
    throw CNotBuiltYet("ExitGantrovaExtension");
}
