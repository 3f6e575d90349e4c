// A ".screen" layout file read through the 2D library's drawable factory.
#include "IniFolder.h"

#include "Application.h"
#include "ControlRecords.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "RenderData.h"
#include "ScreenWriter.h"
#include "TimerManager.h"
#include "VersionedFileException.h"
#include "WindowManager.h"

#include <memory>
#include <string>

namespace
{
constexpr std::uint32_t kEveryTagText = 7100;

// Screens ask for their text tables and drawables for their texts; no table is there to find, but for the text
// of the seeds' rich-text box, which holds every tag of the mark-up.
class CFuzzApplication : public NK2dLib::CApplication
{
public:
    // Edit boxes draw only what lies on the screen.
    std::int32_t GetScreenWidth() override { return 800; }
    std::int32_t GetScreenHeight() override { return 600; }
    bool LoadStringTable(const char*) override { return false; }
    void UnloadStringTable(const char*) override {}
    bool LoadString(std::uint32_t, char16_t*, std::uint32_t) override { return false; }
    bool LoadString(std::uint32_t id, std::u16string& text) override
    {
        if (id != kEveryTagText)
            return false;
        text = u"<l>a <r>b <c>c <b>d<n>e<n:30>f<->g <al>h<ar> <o:0x80FF00FF>i<o> <wc:0xFF00FF00><ws:2>"
               u"<wt:SHADOW_OUTLINE>j<wt><ws><wc> <z:30>k<n>l<z> <f:font.font>m <ts:50><ts:120>n<t>o<tr:50>"
               u"<tr:-1> <gs:TEXTFLUSS_MITTEXT><g:Main.screen>p <gs:TEXTFLUSS_HINTERGRUND:20,5><g:x.screen> 12345 <q";
        return true;
    }
};
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    SScreenDrawable screen;
    screen.isScreen = true;
    screen.className = "CScreen";
    screen.windowName = "Main";
    screen.width = 800;
    screen.height = 600;
    SScreenDrawable child;
    child.windowName = "Child";
    child.width = 10;
    child.height = 10;
    child.sounds.emplace_back(4, "click.wav");
    screen.children = {child, child};
    screen.children[1].windowName = "Other";
    for (std::uint32_t version : {13u, 12u, 10u})
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen, version);
        seeds.Add("screen_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }

    // The controls in every layout of their records: the format version chooses the button's and the text
    // box's layout, and before version 11 the class goes by its number.
    const auto control = [](const char* className, std::uint32_t classId, std::vector<std::uint8_t> own)
    {
        SScreenDrawable drawable;
        drawable.className = className;
        drawable.classId = classId;
        drawable.windowName = className;
        drawable.width = 40;
        drawable.height = 20;
        drawable.ownData = std::move(own);
        return drawable;
    };
    SButtonRecord button;
    button.textIds = {1, -1, 2, -1};
    button.font = "font.font";
    button.images[1] = "neutral.anim";
    button.textEffect = 1;
    STextBoxRecord box;
    box.font = "font.font";
    box.stringId = 3;
    box.borderWidths = {1, 2, 3, 4};
    box.horizontalAlignment = 3;
    // No font file lies beside the fuzzed screen, and a tooltip whose font does not load is refused.
    STooltipSimpleRecord tooltip;
    tooltip.font = "-none-";
    STextBoxExRecord rich;
    rich.font = "font.font";
    rich.stringId = static_cast<std::int32_t>(kEveryTagText);
    rich.borderWidths = {1, 0, 2, 0};
    rich.backgroundColour = 0xFF102030u;
    SStaticImgRecord image;
    image.image = "image.vyr";
    image.right = 10;
    image.bottom = 10;
    for (std::uint32_t version : {13u, 3u, 2u, 1u})
    {
        SScreenDrawable controls = screen;
        controls.children = {control("CStatic", 1, WriteStaticRecord("static.anim")),
                             control("CStaticImg", 12, WriteStaticImgRecord(image)),
                             control("CButton", 7, WriteButtonRecord(button, version)),
                             control("CTextBox", 3, WriteTextBoxRecord(box, version)),
                             control("CTTipSimple", 18, WriteTooltipSimpleRecord(tooltip)),
                             control("CTextBoxEx", 15, WriteTextBoxExRecord(rich))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("controls_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    // The slider's block reads its steps from version 8 and its background from version 6.
    SSliderRecord slider;
    slider.maximum = 20;
    slider.lineStepForward = 2;
    slider.flags = 8;
    for (std::uint32_t version : {13u, 7u, 5u})
    {
        SScreenDrawable controls = screen;
        controls.children = {control("CSlider", 4, WriteSliderRecord(slider, version, "CSlider"))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("slider_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    // The diagram names a font and a background, the video control a file that is not there, so the fuzzer
    // needs neither the fonts nor the video plug-in.
    SDiagramRecord diagram;
    diagram.setting = 12;
    diagram.font = "font.font";
    diagram.background = "chart.anim";
    SVideoRecord video;
    video.file = "video/missing.qvm";
    video.stretchHorizontal = true;
    video.stretchVertical = true;
    SVideoRecord stream = video;
    stream.file = "video/missing.wmv";
    {
        SScreenDrawable controls = screen;
        controls.children = {control("CDiagram", 11, WriteDiagramRecord(diagram)),
                             control("CVideoQVM", 16, WriteVideoRecord(video)),
                             control("CVideoQVM", 16, WriteVideoRecord(stream))};
        controls.children[2].windowName = "CVideoQVM2";
        for (std::uint32_t version : {13u, 10u})
        {
            const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
            seeds.Add("diagram_video_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
        }
    }
    // The 3D scene control without a scene name loads no scene, so the fuzzer needs no engine world; it draws
    // nothing without one.
    S3DSceneRecord view;
    view.camera = "harbourCam";
    {
        SScreenDrawable controls = screen;
        controls.children = {control("C3DScene", 14, Write3DSceneRecord(view))};
        for (std::uint32_t version : {13u, 10u})
        {
            const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
            seeds.Add("scene3d_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
        }
    }
    // The edit box's record is shorter in version 1; the spinner's elements come in another order before
    // version 7, which also has no background.
    SEditBoxRecord edit;
    edit.font = "font.font";
    edit.animationFlag = 1;
    edit.animation = "caret.anim";
    edit.maxLength = 8;
    edit.effectMode = 1;
    edit.effectSize = 1;
    edit.stringId = 3;
    for (std::uint32_t version : {13u, 1u})
    {
        SScreenDrawable controls = screen;
        controls.children = {control("CEditBox", 2, WriteEditBoxRecord(edit, version))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("editbox_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    SSpinnerRecord spinner;
    spinner.lowest = 1;
    spinner.highest = 99;
    spinner.flags = 2;
    spinner.editRecord = edit;
    spinner.decreaseRecord = button;
    for (std::uint32_t version : {13u, 7u, 6u})
    {
        SScreenDrawable controls = screen;
        controls.children = {control("CSpinner", 5, WriteSpinnerRecord(spinner, version, "CSpinner"))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("spinner_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    // The list box's block shapes its template grid from the block before version 8 and like the entry grid
    // from it, and stores its horizontal slider from version 8.
    for (std::uint32_t version : {13u, 8u, 7u, 5u})
    {
        SListBoxRecord list;
        list.columns = 2;
        list.rows = 3;
        list.templateColumns = 2;
        list.templateRows = 2;
        list.spacingX = 1;
        list.spacingY = 2;
        list.flags = 0x21;
        list.userValue = 6;
        STextBoxRecord cell;
        cell.backgroundColour = 0xFF336699u;
        for (std::int32_t column = 0; column < 2; ++column)
        {
            const std::string n = std::to_string(column);
            list.templates.push_back({column, 0, TextBoxDrawable("header" + n, 40, 20, cell, version)});
            list.templates.push_back({column, 1, TextBoxDrawable("entry" + n, 40, 18, cell, version)});
            list.entries.push_back({column, 2, TextBoxDrawable("cell" + n, 40, 18, cell, version)});
        }
        list.verticalSlider.x = 80;
        list.verticalSlider.width = 20;
        list.verticalSlider.height = 60;
        list.verticalSliderRecord = slider;
        SScreenDrawable controls = screen;
        controls.children = {control("CListBox", 6, WriteListBoxRecord(list, version, "CListBox"))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("listbox_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    // The composite controls: the combo box's three element records, the progress control's three, and the
    // pull-down's block with the elements each format stores (two before 9, three before 12, then five).
    SComboBoxRecord combo;
    combo.background = "combo.anim";
    combo.editRecord = edit;
    combo.buttonRecord = button;
    combo.listRecord.rows = 2;
    combo.listRecord.entries.push_back({0, 0, TextBoxDrawable("cell0", 40, 18, box, 13)});
    combo.listFlags = 1;
    SProgressControlRecord progress;
    progress.barRecord.lowest = 1;
    progress.barRecord.steps = 20;
    progress.barRecord.background = "back.anim";
    progress.barRecord.fill = "fill.anim";
    progress.increaseRecord = button;
    for (std::uint32_t version : {13u, 10u})
    {
        SScreenDrawable controls = screen;
        controls.children = {
            control("CComboBox", 8, WriteComboBoxRecord(combo, version, "CComboBox")),
            control("CProgressBar", 9, WriteProgressBarRecord(progress.barRecord)),
            control("CProgressControl", 10, WriteProgressControlRecord(progress, version, "CProgressControl"))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("composites_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
    SPullDownRecord pullDown;
    pullDown.flags = 1;
    pullDown.buttonRecord = button;
    pullDown.backgroundAnimation = "list.anim";
    pullDown.listRecord.columns = 1;
    pullDown.listRecord.rows = 1;
    for (std::uint32_t version : {13u, 12u, 9u, 8u})
    {
        SScreenDrawable controls = screen;
        controls.children = {control("CButtonPullDown", 13, WritePullDownRecord(pullDown, version, "CButtonPullDown"))};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(controls, version);
        seeds.Add("pulldown_v" + std::to_string(version), std::string(bytes.begin(), bytes.end()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NK2dLib;
    NFuzz::WriteInput("fuzz.screen", data, size);
    CApplication* const outer = g_pApplication;
    CFuzzApplication application;
    g_pApplication = &application;
    g_pTimerManager = new CTimerManager;
    g_pNamedObjectRegistry = new NamedObjectRegistry;
    g_pWindowManager = new CWindowManager;
    g_pDrawableFactory = new CDrawableFactory;
    CRecordingRenderer2D renderer;
    g_pRenderer2D = &renderer;
    {
        CDrawable parent("Parent", nullptr, -1);
        std::unique_ptr<CDrawable> loaded;
        try
        {
            loaded.reset(g_pDrawableFactory->LoadScreenFile("fuzz.screen", &parent));
        }
        catch (const CVersionedFileException&)
        {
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
                // Drawn twice, as two frames draw it: what the file holds is measured and laid out.
                for (int frame = 0; frame < 2; ++frame)
                {
                    CRenderData context(&renderer, nullptr, nullptr, 0, 0);
                    g_pWindowManager->DrawDrawable(context, loaded.get());
                    renderer.calls.clear();
                }
            }
            catch (const std::exception&)
            {
                // Two children of one name: the second is refused, as the window manager refuses any.
            }
            loaded.reset();
            NFuzz::Check(g_pWindowManager->GetZOrder().empty() && g_pWindowManager->GetPending().empty(),
                         "a deleted screen stayed in the window manager");
        }
    }
    g_pRenderer2D = nullptr;
    delete g_pDrawableFactory;
    g_pDrawableFactory = nullptr;
    delete g_pWindowManager;
    g_pWindowManager = nullptr;
    delete g_pNamedObjectRegistry;
    g_pNamedObjectRegistry = nullptr;
    delete g_pTimerManager;
    g_pTimerManager = nullptr;
    g_pApplication = outer;
    return 0;
}
