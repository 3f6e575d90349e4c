// The 2D library's ini descriptions of texture pages, timers and animations, compiled as the game compiles them
// on request. A description that is refused writes no compiled file; one that is taken writes a file that loads
// back with what its counts say, and no count sizes more than the library takes.
#include "Animation.h"
#include "AnimationController.h"
#include "ExceptionTexIdxOOB.h"
#include "ExceptionTimeScale.h"
#include "IniFolder.h"
#include "IniReader.h"
#include "PartMap.h"
#include "ResourceFileNames.h"
#include "TexturePage.h"

#include <filesystem>
#include <memory>

namespace
{
// The page singletons the compilers use, once; the part map learns the names of every page compiled.
void StartDescriptionWorld()
{
    NFuzz::StartIniFolder();
    static NK2dLib::CPartMap* partMap = new NK2dLib::CPartMap;
    static NK2dLib::CResourceFileNames* names = new NK2dLib::CResourceFileNames;
    NK2dLib::g_pPartMap = partMap;
    NK2dLib::g_pResourceFileNames = names;
    names->SetTextureBaseName("desc.ini");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    StartDescriptionWorld();
    seeds.Add("a page, a timer and an animation",
              std::string("[TEX1]\nTextureFile=page.tga\nCount=2\nOffsetNSize0=0 0 16 16\nOffsetNSize1=16 0 8 8\n"
                          "[TIMER1]\nCount=3\nTimes=100 250\n"
                          "[ANIM1]\nTimers=desc.ini\nTimerIDs=1\nCount=2\nFrame0=1 0 0 0 0 16 16 0\n"
                          "Frame1=1 1 0 0 0 8 8 0,1 0 8 0 0 16 16 0\n"));
    seeds.Add("a page, and a timer and an animation counting past what they hold",
              std::string("[TEX1]\nTextureFile=page.tga\nCount=1\nOffsetNSize0=0 0 4 4\n"
                          "[TIMER1]\nCount=2000000000\nTimes=7\n[ANIM1]\nTimers=desc.ini\nTimerIDs=1\nCount=20000\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StartDescriptionWorld();
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Every compiled file of the last input goes, the pages its frames named too.
    for (const fs::directory_entry& entry : fs::directory_iterator(NFuzz::WorkFolder(), ignored))
        if (entry.path().filename().string().rfind("desc.ini.", 0) == 0 ||
            entry.path().filename().string().rfind("desc.ini_anim.", 0) == 0)
            fs::remove(entry.path(), ignored);
    NFuzz::WriteInput("desc.ini", data, size);

    char page[NK2dLib::CResourceFileNames::kPathSize] = {};
    const bool pageTaken = NK2dLib::g_pResourceFileNames->GetTexturePageFileName(1, page);
    NFuzz::Check(pageTaken == fs::exists(NFuzz::WorkFolder() / "desc.ini.00000001"),
                 "a page description wrote a file it refused, or none it took");
    if (pageTaken)
    {
        NFuzz::NoteAccepted();
        NK2dLib::CTexturePage loaded;
        if (loaded.Load(page, 0))
            NFuzz::Check(loaded.GetPartCount() <= NK2dLib::kMaxDescribedEntries, "a page holds more parts than taken");
    }

    NK2dLib::CTimerDurations durations;
    if (durations.Load("desc.ini", 1))
        NFuzz::Check(durations.GetCount() <= static_cast<std::size_t>(NK2dLib::kMaxDescribedEntries),
                     "a timer holds more durations than taken");

    char animation[NK2dLib::CResourceFileNames::kPathSize] = {};
    bool animationTaken = false;
    try
    {
        animationTaken = NK2dLib::CResourceFileNames::EnsureAnimationFile("desc.ini", 1, animation);
    }
    // Both pass to the caller as the library's own: a part index outside its page, two endless frames.
    catch (const NK2dLib::CExceptionTexIdxOOB&)
    {
    }
    catch (const NK2dLib::CExceptionTimeScale&)
    {
    }
    NFuzz::Check(animationTaken == fs::exists(NFuzz::WorkFolder() / "desc.ini_anim.00000001"),
                 "an animation description wrote a file it refused, or none it took");
    return 0;
}
