// An animation file of the 2D library, loaded as the game loads it: through the engine's resource manager as
// a whole file, its cells resolved through the part map to a texture page. A refused file leaves the animation
// empty and holds no page; one that is taken has a layout and a cell part for each of its present cells and
// lays itself out at any size its cells allow.
#include "Animation.h"
#include "ExceptionResNotAdded.h"
#include "IBaseException.h"
#include "IniFolder.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "PartMapperException.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "TexturePage.h"

#include <memory>

namespace
{
// The engine's manager and the library's page singletons, once, with a compiled page of nine parts whose
// names the part map knows. No timer manager: the timelines then run no timers.
void StartAnimationWorld()
{
    NFuzz::StartIniFolder();
    // Never freed: the registry's pages give their engine images back to the manager when the process ends.
    static CResrcManager* manager = new CResrcManager(2, 0x01000000);
    static NK2dLib::CPartMap* partMap = new NK2dLib::CPartMap;
    static NK2dLib::CResourceFileNames* names = new NK2dLib::CResourceFileNames;
    static const bool started = []
    {
        NK2dLib::g_pResrcManager = manager;
        NK2dLib::g_pPartMap = partMap;
        NK2dLib::g_pResourceFileNames = names;
        NFuzz::WriteFile(NFuzz::WorkFolder() / "nine.tga",
                         NFuzz::BytesOf(std::string("VYRRES2.00") + std::string(22, '\0')));
        std::string pages = "[TEX1]\nTextureFile=nine.tga\nCount=9\n";
        for (int i = 0; i < 9; ++i)
            pages += "OffsetNSize" + std::to_string(i) + "=" + std::to_string(i % 3 * 10) + " " +
                     std::to_string(i / 3 * 10) + " 10 10\n";
        NFuzz::WriteFile(NFuzz::WorkFolder() / "pages.ini", NFuzz::BytesOf(pages));
        names->SetTextureBaseName("pages.ini");
        return true;
    }();
    (void)started;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    StartAnimationWorld();
    std::string frame;
    for (int c = 0; c < 9; ++c)
        frame += (c ? "," : "") + std::string("1 ") + std::to_string(c) + " " + std::to_string(c % 3 * 10) + " " +
                 std::to_string(c / 3 * 10) + " 0 10 10 0";
    WriteFile(
        WorkFolder() / "anim.ini",
        BytesOf("[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=2\nFrame0=1 4 0 0 0 10 10 0\nFrame1=" + frame + "\n"));
    WriteFile(WorkFolder() / "timers.ini", BytesOf("[TIMER1]\nCount=2\nTimes=100 250\n"));
    std::uint32_t size = 0;
    const std::unique_ptr<std::uint8_t[]> block(NK2dLib::CAnimation::BuildAnimationData("anim.ini", 1, size));
    Check(block != nullptr, "the seed animation is not built");
    seeds.Add("two frames of one and nine cells", Bytes(block.get(), block.get() + size));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StartAnimationWorld();
    NFuzz::WriteInput("fuzz.anim", data, size);
    NK2dLib::CAnimation animation("fuzz", nullptr);
    bool taken = false;
    try
    {
        taken = animation.Load("fuzz.anim");
    }
    catch (const NK2dLib::CPartMapperException&)
    {
    }
    catch (const NK2dLib::CExceptionResNotAdded&)
    {
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->Delete();
    }
    if (!taken)
    {
        NFuzz::Check(animation.GetFrameCount() == 0 && animation.GetCellPartCount() == 0 && !animation.IsLoaded(),
                     "a refused animation kept something");
        return 0;
    }
    NFuzz::NoteAccepted();
    std::size_t present = 0;
    for (const NK2dLib::CAnimation::SFrameLayout& layout : animation.GetLayout())
        for (std::uint8_t p : layout.present)
            present += p;
    NFuzz::Check(present == animation.GetCellPartCount(), "the cell parts do not match the present cells");
    NK2dLib::CScreenRect minimum;
    animation.GetMinimumSize(minimum);
    animation.SetSize(minimum.right, minimum.bottom);
    animation.Play(true);
    animation.SetCurrentFrame(animation.GetFrameCount() - 1);
    return 0;
}
