// A screen built from an ini definition: the texture list, the screen's size and one section per control, each
// control reading its own section (and the files it names) through the shared ini readers. Whatever the
// definition holds, the controls made are the screen's children under names that begin with the file's name,
// the readers go back to the registry, and the screen created, drawn and deleted leaves the window manager
// empty.
#include "IniFolder.h"

#include "Application.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "ExceptionTimeScale.h"
#include "FakeRenderer2D.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "PartMapperException.h"
#include "RenderData.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "Screen.h"
#include "TimerManager.h"
#include "VersionedFileException.h"
#include "WindowManager.h"

#include <filesystem>
#include <memory>
#include <string>

namespace
{
const char kFrames[] = "Timers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n";

// Edit boxes draw only what lies on the screen; no text table is there to find.
class CIniScreenApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return 800; }
    std::int32_t GetScreenHeight() override { return 600; }
    bool LoadStringTable(const char*) override { return false; }
    void UnloadStringTable(const char*) override {}
    bool LoadString(std::uint32_t, char16_t*, std::uint32_t) override { return false; }
    bool LoadString(std::uint32_t, std::u16string&) override { return false; }
};

// The files the definitions name beside them: a page, its animations and timers, the default definitions of
// a combo box's elements. Written again for every input, after what the last one compiled is gone.
void WriteIniScreenFolder()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(NFuzz::WorkFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    const auto write = [](const char* name, const std::string& text)
    { NFuzz::WriteFile(NFuzz::WorkFolder() / name, NFuzz::BytesOf(text)); };
    write("nine.tga", std::string("VYRRES2.00") + std::string(22, '\0'));
    write("pages.ini", "[TEX1]\nTextureFile=nine.tga\nCount=1\nOffsetNSize0=0 0 10 10\n"
                       "[TEX2]\nTextureFile=nine.tga\nCount=2\nOffsetNSize0=0 0 5 5\nOffsetNSize1=5 5 5 5\n");
    write("anim.ini", std::string("[ANIM1]\n") + kFrames + "[ANIM2]\n" + kFrames);
    write("PRF_DEF_FILENAME", std::string("[ANIM1]\n") + kFrames);
    write("timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
    write("default.ini", "[TextBox0]\nPos=0 0\nSize=70 20\n[Button0]\nPos=70 0\nSize=20 20\n"
                         "[LISTBOX0]\nPos=0 20\nSize=90 60\nLayout=1 3\n");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    const std::string frames = kFrames;
    seeds.Add("every kind", "[ANIM7]\n" + frames + "Pos=10 20\n" +
                                "[COMBOBOX6]\nPos=100 10\nSize=90 20\nBackfile=anim.ini\nBackground=2\n"
                                "[LISTBOX5]\nPos=0 100\nSize=80 60\nLayout=2 3\nScroll=true\nScrollbar=9\n"
                                "[EDITBOX4]\n[TextBox4]\nPos=0 70\nSize=60 20\n[TEXTBOX3]\nPos=0 40\nHAlign=left\n"
                                "[SLIDER2]\nPos=200 0\n[BUTTON1]\nPos=5 6\nSize=50 20\nType=check\n"
                                "[BUTTONx]\nPos=9 9\n[ANIM8]\n" +
                                frames + "Pos=0 0\n[SCREEN0]\nSize=320 200\n");
    seeds.Add("texture list", "[TEXLIST0]\nCount=2\nFiles=a.tga b.tga\nIDs=1 2\n[SCREEN0]\nSize=640 480\n");
    seeds.Add("texture list without ids", "[TEXLIST0]\nCount=2\nFiles=a.tga\n[SCREEN0]\nSize=320 200\n");
    seeds.Add("combo box of the defaults", "[SCREEN0]\nSize=320 200\n[COMBOBOX3]\n");
    seeds.Add("combo box of named elements",
              "[SCREEN0]\nSize=320 200\n[COMBOBOX6]\nPos=100 10\nSize=-90 20\nBackground=-1\nEditFile=fuzz.ini\n"
              "BtnFile=fuzz.ini\nListFile=fuzz.ini\nEditID=1\nButtonID=2\nListID=3\n[Button2]\nSize=20 20\n"
              "[LISTBOX3]\nSize=90 60\n");
    seeds.Add("no size", "[BUTTON1]\nPos=1 1\n[ANIM2]\n" + frames + "Pos=3 4\n");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NK2dLib;
    NFuzz::StartIniFolder();
    WriteIniScreenFolder();
    NFuzz::WriteInput("fuzz.ini", data, size);
    // Never freed: pages give their engine images back to the manager when the process ends.
    static CResrcManager* manager = new CResrcManager(2, 0x01000000);
    CApplication* const outer = g_pApplication;
    CIniScreenApplication application;
    g_pApplication = &application;
    g_pResrcManager = manager;
    CPartMap partMap;
    g_pPartMap = &partMap;
    CResourceFileNames names;
    names.SetTextureBaseName("pages.ini");
    g_pResourceFileNames = &names;
    g_pTimerManager = new CTimerManager;
    g_pWindowManager = new CWindowManager;
    g_pDrawableFactory = new CDrawableFactory;
    CRecordingRenderer2D renderer;
    g_pRenderer2D = &renderer;
    {
        auto screen = std::make_unique<CScreen>("Fuzz", nullptr, 0);
        bool built = false;
        try
        {
            screen->LoadProperties("fuzz.ini");
            built = true;
        }
        catch (const CExceptionResNotAdded&)
        {
            // A control whose own definition file cannot be read.
        }
        catch (const CPartMapperException&)
        {
        }
        catch (const CExceptionTexIdxOOB&)
        {
            // An animation frame naming a part its texture page does not have.
        }
        catch (const CExceptionTimeScale&)
        {
            // An animation step that does not fit the time it is started at, which the program reports as such.
        }
        catch (NGantrova::IBaseException* exception)
        {
            exception->Delete();
        }
        NFuzz::Check(g_pNamedObjectRegistry->Acquire(nullptr, "fuzz.ini", 0) == nullptr,
                     "the definition's reader stayed in the registry");
        if (built)
        {
            NFuzz::NoteAccepted();
            if (const std::list<CObject*>* children = screen->GetChildren())
                for (const CObject* child : *children)
                {
                    NFuzz::Check(child->IsDrawable(), "a screen child is not a drawable");
                    NFuzz::Check(static_cast<const CDrawable*>(child)->GetWindowName().rfind("fuzz.ini", 0) == 0,
                                 "a control is not named after its definition file");
                }
            try
            {
                screen->Create();
                g_pWindowManager->UpdateFrame();
                for (int frame = 0; frame < 2; ++frame)
                {
                    g_pTimerManager->Update(50);
                    CRenderData context(&renderer, nullptr, nullptr, 0, 0);
                    g_pWindowManager->DrawDrawable(context, screen.get());
                    renderer.calls.clear();
                }
            }
            catch (const std::exception&)
            {
                // Two sections of one name (BUTTON1 and BUTTON01): the second control's name is refused.
            }
        }
        screen.reset();
        NFuzz::Check(g_pWindowManager->GetZOrder().empty() && g_pWindowManager->GetPending().empty(),
                     "a deleted screen stayed in the window manager");
    }
    g_pRenderer2D = nullptr;
    delete g_pDrawableFactory;
    g_pDrawableFactory = nullptr;
    delete g_pWindowManager;
    g_pWindowManager = nullptr;
    delete g_pTimerManager;
    g_pTimerManager = nullptr;
    g_pResourceFileNames = nullptr;
    g_pPartMap = nullptr;
    g_pResrcManager = nullptr;
    g_pApplication = outer;
    return 0;
}
