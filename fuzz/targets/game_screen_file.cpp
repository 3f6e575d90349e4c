// A ".screen" layout file read through the drawable factory with the game's classes registered: nine-slice panels
// over image and texture pages, tinted statics, animation wrappers, message containers and rich tooltips, the game's
// buttons (clicking, glowing text in a bitmap font, centre, town building, trade route), bars and pictures, ship and
// captain entries, dice and scrollers, and the records of classes that are not here yet. A refused file leaves nothing
// under its parent; a taken one is created, drawn twice and deleted, and leaves the window manager and the registry as
// they were.
#include "IniFolder.h"

#include "k2d/Src/Messages.h"

#include "ControlRecords.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "ExTooltipTextBoxEx.h"
#include "FakeRenderer2D.h"
#include "FontWriter.h"
#include "GameDrawables.h"
#include "GameRecords.h"
#include "HandelsRouteButton.h"
#include "HashName.h"
#include "IBaseException.h"
#include "K2dFileWriter.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "PictureFiles.h"
#include "RenderData.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScreenWriter.h"
#include "TimerManager.h"
#include "WindowManager.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
const char kGameFrames[] = "Timers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n";

// The parts the bars look up in the part map, all on "bars.page".
const char* const kBarPartNames[] = {"imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr",
                                     "imagesSD\\menu\\Konvoi_Zustand_Rot.vyr",
                                     "imagesSD\\menu\\SchTrans_Zustand_Gruen.vyr",
                                     "imagesSD\\menu\\SchTrans_Zustand_Rot.vyr",
                                     "imagesSD\\menu\\XP_Bubble.vyr",
                                     "imagesSD\\menu\\XP_Bar_BG.vyr",
                                     "imagesSD\\menu\\XP_Bar.vyr"};
// The ship and captain entries' and the dice's parts, which share the bars' page.
const char* const kEntryPartNames[] = {"imagesSD\\menu\\SchTrans_Schiffstyp_01.vyr",
                                       "imagesSD\\menu\\SchTrans_Button_Normal.vyr",
                                       "imagesSD\\menu\\SchTrans_Button_Hover.vyr",
                                       "imagesSD\\menu\\SchTrans_Button_Pressed.vyr",
                                       "imagesSD\\menu\\SchTrans_Kanonenkugel.vyr",
                                       "imagesSD\\menu\\SchTrans_Kapitaen_Rang_011.vyr",
                                       "imagesSD\\menu\\SchTrans_Kapitaen_Rang_021.vyr",
                                       "imagesSD\\menu\\SchTrans_Kapitaen_Rang_031.vyr",
                                       "imagesSD\\menu\\SchTrans_Kapitaen_Rang_043.vyr",
                                       "imagesSD\\menu\\SchTrans_Kapitaen_Rang_05.vyr",
                                       "imagesSD\\menu\\SchTrans_Kaptiaen_Name_BG1.vyr",
                                       "imagesSD\\menu\\Wuerfel_1.vyr",
                                       "imagesSD\\menu\\Wuerfel_2.vyr",
                                       "imagesSD\\menu\\Wuerfel_3.vyr",
                                       "imagesSD\\menu\\Wuerfel_4.vyr",
                                       "imagesSD\\menu\\Wuerfel_5.vyr",
                                       "imagesSD\\menu\\Wuerfel_6.vyr"};

// Drawables ask for their tooltip texts; no table is there to find.
class CGameScreenApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return 800; }
    std::int32_t GetScreenHeight() override { return 600; }
    bool LoadStringTable(const char*) override { return false; }
    void UnloadStringTable(const char*) override {}
    bool LoadString(std::uint32_t, char16_t*, std::uint32_t) override { return false; }
    bool LoadString(std::uint32_t, std::u16string&) override { return false; }
};

// The pages the panels name, an image page of nine parts and a texture page of one, and the page and animation
// descriptions the statics' animation file is compiled from; written again for every input.
void WriteGameScreenFolder()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(NFuzz::WorkFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    const auto write = [](const char* name, const std::string& bytes)
    { NFuzz::WriteFile(NFuzz::WorkFolder() / name, NFuzz::BytesOf(bytes)); };
    write("nine.tga", std::string("VYRRES2.00") + std::string(22, '\0'));
    std::vector<SPagePart> parts;
    for (std::int32_t i = 0; i < 9; ++i)
        parts.push_back({i % 3 * 10, i / 3 * 10, 10, 10, "nine.tga." + std::to_string(i)});
    write("panel.page", PageFile("nine.tga", 9, 0, parts));
    write("held.page", PageFile("nine.tga", 1, 1, {{0, 0, 30, 30, "held"}}));
    std::vector<SPagePart> bars;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kBarPartNames)); ++i)
        bars.push_back({0, i * 4, 30, 4, "bars." + std::to_string(i)});
    write("bars.page", PageFile("nine.tga", static_cast<std::int32_t>(bars.size()), 0, bars));
    // The bars' and the soldier's engine images, which are taken and never drawn. The shipyard's picture is drawn
    // at its size, which only the engine's image library can read, so it has no seed.
    std::filesystem::create_directories(NFuzz::WorkFolder() / "images", ignored);
    for (const char* image :
         {"images/XPBar Flash.vyr", "images/Texpage_Soldat_England.vyr", "images/Hintergrund_Soldat_Links.vyr"})
        write(image, std::string("VYRRES2.00") + std::string(22, '\0'));
    write("pages.ini", "[TEX1]\nTextureFile=nine.tga\nCount=1\nOffsetNSize0=0 0 10 10\n");
    write("anim.ini", std::string("[ANIM1]\n") + kGameFrames);
    write("timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
    // The buttons' font: 8 x 16 blocks.
    SBitmapFontCells cells;
    cells.cellWidth = 8;
    cells.cellHeight = 16;
    cells.glyphCount = 1;
    cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
    NFuzz::WriteFile(NFuzz::WorkFolder() / "block.fnt", WriteBitmapFontDescription(cells));
    write("block.vyr", std::string("VYRRES2.00") + std::string(22, '\0'));
    CK2dFileWriter font;
    font.U32(632).String("block.vyr").String("block.fnt").I32(0).I32(8).I32(16).U16(0).I32(12).I32(-4);
    write("block.font", font.Bytes());
}

// The animation file the seeds' statics name, compiled from the descriptions beside it.
const char kGameAnimation[] = "anim.ini_anim.00000001";

SScreenDrawable GameDrawable(const char* className, std::uint32_t classId, const char* windowName,
                             std::vector<std::uint8_t> own = {})
{
    SScreenDrawable drawable;
    drawable.className = className;
    drawable.classId = classId;
    drawable.windowName = windowName;
    drawable.x = 10;
    drawable.y = 20;
    drawable.width = 60;
    drawable.height = 40;
    drawable.ownData = std::move(own);
    return drawable;
}

std::vector<std::uint8_t> NinePanel()
{
    std::array<std::string, 9> pages;
    std::array<std::int32_t, 9> parts{};
    for (std::size_t s = 0; s < 9; ++s)
    {
        pages[s] = "panel.page";
        parts[s] = static_cast<std::int32_t>(s);
    }
    // An empty name and a part of -1 leave two slices undrawn.
    pages[4].clear();
    parts[7] = -1;
    return WriteStretchBgRecord(pages, parts);
}

// A button of the game's font, with its neutral picture and a shadow.
std::vector<std::uint8_t> GameButton()
{
    SButtonRecord record;
    record.font = "block.font";
    record.images[1] = kGameAnimation;
    record.images[3] = kGameAnimation;
    record.shadowDistance = 2;
    return WriteButtonRecord(record, 13);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    std::array<std::string, 9> held;
    held.fill("held.page");
    const std::array<std::int32_t, 9> first{};
    SScreenDrawable screen;
    screen.isScreen = true;
    screen.className = "CScreen";
    screen.classId = 0;
    screen.windowName = "Harbour";
    screen.width = 800;
    screen.height = 600;
    screen.children = {GameDrawable("CStretchBg", 100, "Panel", NinePanel()),
                       GameDrawable("CStretchBg", 100, "Held", WriteStretchBgRecord(held, first)),
                       GameDrawable("CColorStatic", 123, "Symbol", WriteStaticRecord(kGameAnimation)),
                       GameDrawable("CAnimWrapper", 111, "Wrapper"),
                       GameDrawable("CNachrichtContainer", 110, "Row"),
                       GameDrawable("CExTooltip", 121, "Tip", WriteTooltipRecord(true)),
                       GameDrawable("CSoundButton4", 129, "Click", GameButton()),
                       GameDrawable("CPolyTextButton", 122, "HM_BT_LADEN", GameButton()),
                       GameDrawable("CCenterButton", 140, "ZC_Btn_1", GameButton()),
                       GameDrawable("CTownBuilding", 137, "TV_SPA_Handel", GameButton()),
                       GameDrawable("CHandelsRouteButton", 113, "Stop", GameButton()),
                       GameDrawable("CKonvoiZustand", 112, "Zustand"),
                       GameDrawable("CXPBar", 117, "XP"),
                       GameDrawable("CDynamicImg", 118, "Bild"),
                       GameDrawable("CStadtSchlachtAnim", 124, "Soldat"),
                       GameDrawable("CShipLoadProgress", 134, "Laden"),
                       GameDrawable("CColorGradient", 141, "Verlauf"),
                       GameDrawable("CSchiffListeSchiff", 108, "SM_SchiffsListe_Schiff_00"),
                       GameDrawable("CSchiffListeSchiffDrag", 106, "SchiffsListe_Seite_0_Schiff_00000007"),
                       GameDrawable("CSchiffsListeKapitaen", 107, "Kapitaen", WriteTextBoxRecord(STextBoxRecord{}, 13)),
                       GameDrawable("CWuerfel", 115, "S0000_Kneipe_Wuerfeln_Wuerfel_01_Dwb"),
                       GameDrawable("CScrollObject", 138, "TopMenuScroller")};
    for (std::uint32_t version : {13u, 10u})
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen, version);
        seeds.Add("game_screen_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    // A panel and a tooltip as the whole file.
    for (const SScreenDrawable& top : {GameDrawable("CStretchBg", 100, "Panel", NinePanel()),
                                       GameDrawable("CExTooltip", 121, "Tip", WriteTooltipRecord(false)),
                                       GameDrawable("CPolyTextButton", 122, "HM_BT_LADEN", GameButton())})
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFile(top);
        seeds.Add(top.className + "_alone", std::string(bytes.begin(), bytes.end()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NK2dLib;
    NFuzz::StartIniFolder();
    WriteGameScreenFolder();
    NFuzz::WriteInput("fuzz.screen", data, size);
    // Never freed: pages give their engine images back to the manager when the process ends.
    static CResrcManager* manager = new CResrcManager(2, 0x01000000);
    CApplication* const outer = g_pApplication;
    NamedObjectRegistry* const outerRegistry = g_pNamedObjectRegistry;
    CGameScreenApplication application;
    g_pApplication = &application;
    g_pResrcManager = manager;
    auto registry = std::make_unique<NamedObjectRegistry>();
    g_pNamedObjectRegistry = registry.get();
    CPartMap partMap;
    g_pPartMap = &partMap;
    // The trade-route stop's icons, so that its button can be made.
    partMap.AddPart("panel.page", CHandelsRouteButton::kRepairIcon, 0);
    partMap.AddPart("panel.page", CHandelsRouteButton::kNoCallIcon, 1);
    for (std::uint32_t i = 0; i < std::size(kBarPartNames); ++i)
        partMap.AddPart("bars.page", kBarPartNames[i], i);
    for (std::uint32_t i = 0; i < std::size(kEntryPartNames); ++i)
        partMap.AddPart("bars.page", kEntryPartNames[i], i % std::size(kBarPartNames));
    CResourceFileNames names;
    names.SetTextureBaseName("pages.ini");
    g_pResourceFileNames = &names;
    char animation[CResourceFileNames::kPathSize] = {};
    CResourceFileNames::EnsureAnimationFile("anim.ini", 1, animation);
    g_pTimerManager = new CTimerManager;
    g_pWindowManager = new CWindowManager;
    g_pDrawableFactory = new CDrawableFactory;
    RegisterGameDrawables(*g_pDrawableFactory);
    CRecordingRenderer2D renderer;
    g_pRenderer2D = &renderer;
    {
        CDrawable parent("Parent", nullptr, -1);
        std::unique_ptr<CDrawable> loaded;
        try
        {
            loaded.reset(g_pDrawableFactory->LoadScreenFile("fuzz.screen", &parent));
        }
        // The 2D library's refusals, which the program's catch table names: a record that ends early, a page or
        // a part that is not there, a window name taken twice.
        catch (const std::exception&)
        {
        }
        catch (NGantrova::IBaseException* exception)
        {
            exception->Delete();
        }
        if (!loaded)
            NFuzz::Check(parent.GetChildren() == nullptr, "a refused screen left a drawable behind");
        else
        {
            NFuzz::NoteAccepted();
            NFuzz::Check(loaded->GetParent() == &parent, "the screen is not under its parent");
            try
            {
                loaded->Create();
                g_pWindowManager->UpdateFrame();
                // Every tooltip of the file as the window manager uses it.
                std::vector<CDrawable*> drawables = {loaded.get()};
                if (const std::list<CObject*>* children = loaded->GetChildren())
                    for (CObject* child : *children)
                        if (child->IsDrawable())
                            drawables.push_back(static_cast<CDrawable*>(child));
                for (CDrawable* drawable : drawables)
                    if (auto* tooltip = dynamic_cast<CExTooltipTextBoxEx*>(drawable))
                    {
                        tooltip->SetText(u"Havanna<n>Spanien");
                        tooltip->UpdateLayout();
                        tooltip->SetPosition(700, 560);
                    }
                for (int frame = 0; frame < 2; ++frame)
                {
                    g_pTimerManager->Update(50);
                    CRenderData context(&renderer, nullptr, nullptr, 0, 0);
                    g_pWindowManager->DrawDrawable(context, loaded.get());
                    renderer.calls.clear();
                }
            }
            catch (const std::exception&)
            {
                // Two children of one name (or two tooltips' boxes): the second is refused, as the window manager
                // refuses any; a slice's part that its page lacks is refused when it is drawn.
            }
            loaded.reset();
            NFuzz::Check(g_pWindowManager->GetZOrder().empty() && g_pWindowManager->GetPending().empty(),
                         "a deleted screen stayed in the window manager");
        }
        for (const char* page : {"panel.page", "bars.page"})
            NFuzz::Check(g_pNamedObjectRegistry->Acquire(nullptr, page, 0) == nullptr, "a page stayed in the registry");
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
    registry.reset();
    g_pNamedObjectRegistry = outerRegistry;
    g_pResrcManager = nullptr;
    g_pApplication = outer;
    return 0;
}
