/*
 * Runs the large sea chart: towns, convoys, routes and sea signs are drawables on one chart, and
 * layer entries tie each of them to a key and a map position. Init builds the chart and finds the
 * templates that towns and signs are cloned from, so the adding methods do nothing until it has
 * succeeded. The chart's messages then drive the rest through FilterMessage. The start of a draw
 * moves the view after the followed convoy and refreshes what is shown, the end of a draw takes
 * down queued convoys and routes, and mouse messages leave as signals in map coordinates. Close
 * undoes this in a fixed order, because faders, queued removals and entries point at objects that
 * others own.
 */
#include "GrosseSeekarteScreen.h"

#include "Application.h"
#include "ChartKeys.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "FrameCounter.h"
#include "Haendler.h"
#include "IniReader.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "ResourceRef.h"
#include "RouteCurves.h"
#include "RoutePoints.h"
#include "SeaObject.h"
#include "SeamapClouds.h"
#include "Seekarte.h"
#include "SeekarteFader.h"
#include "SeekarteMiniSelection.h"
#include "SeekarteRoute.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"
#include "Static.h"
#include "ViewportItemList.h"
#include "WindowManager.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace NK2dLib;

namespace
{
constexpr const char* kLayoutFile = "Grosse_Seekarte_800x600.screen";
constexpr const char* kSignLayoutFile = "SEEKARTE_NEU_800x600.screen";
constexpr const char* kTownTemplate = "Seekarte_Stadt_Template";
constexpr const char* kCrossTemplate = "Gross_Kreuz_Tmpl";
constexpr std::uint32_t kMapDirSize = 260;
constexpr std::int32_t kCloudSpeed = 75;
constexpr std::int16_t kChartSeaObjectRangeEnd = 10000;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;

// The printf pattern with one number; the 2D library's buffer holds 4096 characters.
std::string FormatName(const char* pattern, long long number)
{
    // snprintf ends the text within the buffer, so a longer result is cut after 4095 characters.
    char name[4096];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

// Takes the edges in either order, so a rectangle with swapped sides still gives a positive size:
// 10 and 50, or 50 and 10, both give 40.
std::int32_t ChartExtent(std::int32_t a, std::int32_t b)
{
    return std::abs(b - a);
}

// The built-in folder serves twice: as the answer when game.ini has no reader, and as the default
// handed to GetString for a missing entry.
std::string ReadMapDir()
{
    char folder[kMapDirSize] = {};
    const char* fallback = "Images\\karte\\images\\";
    CIniReader* reader = AcquireIniReader("game.ini");
    // Holds the reader until the function returns, so it outlives the GetString call below. It is
    // built before the null test and may therefore hold null.
    const CResourceRef held(reader);
    if (!reader)
        return fallback;
    reader->GetString("Seemap", "MapDir", fallback, folder, kMapDirSize);
    return folder;
}

// Without an application the size counts as 0, so a view width taken from it is 0 minus the side
// menu's width.
std::int32_t DisplayWidth()
{
    return g_pApplication ? g_pApplication->GetScreenWidth() : 0;
}

std::int32_t DisplayHeight()
{
    return g_pApplication ? g_pApplication->GetScreenHeight() : 0;
}
} // namespace

// The order of the rows matters: m_signTemplates uses the same positions, and GetSignTemplate
// turns a row's place in this table into its template's index. SignKind finds a row by its first
// number; the numbers have a gap, as there is no row for 0x03000000.
const std::array<CGrosseSeekarteScreen::SSignKind, 14>& CGrosseSeekarteScreen::SignKinds()
{
    static const std::array<SSignKind, 14> kinds = {{
        {0x01000000u, "Seekarte_Sturm_%d", "S0000_Seekarte_Gewitter_Tmpl", true, false, true},
        {0x02000000u, "Seekarte_Pirat_%d", "S0000_Seekarte_Pirat_Tmpl", false, false, true},
        {0x04000000u, "Vulkan_%d", "S0000_Seekarte_Vulkan", false, false, true},
        {0x05000000u, "Indianer_%d", "S0000_Seekarte_Indianer", false, false, true},
        {0x06000000u, "Sumpf_%d", "S0000_Seekarte_Sumpf", false, false, true},
        {0x07000000u, "Wasserfall_%d", "S0000_Seekarte_Wasserfall", false, false, true},
        {0x08000000u, "SK_Flaute_%d", "S0000_Seekarte_Flaute_Tmpl", true, false, false},
        {0x09000000u, "SK_Kiste_%d", "S0000_Seekarte_Kiste_Tmpl", false, false, false},
        {0x0A000000u, "SK_Schiffbruch_%d", "S0000_Seekarte_Schiffbruch_Tmpl", false, false, false},
        {0x0B000000u, "SK_Wal_%d", "S0000_Seekarte_Wal_Tmpl", false, false, false},
        {0x0C000000u, "SK_Seeschlacht_%d", "S0000_Seekarte_Seeschlacht_Tmpl", false, false, false},
        {0x0D000000u, "SK_Welle_%d", "S0000_Seekarte_Welle_Tmpl", false, true, false},
        {0x0E000000u, "S0000_Seekarte_Schatzkiste_%d", "S0000_Seekarte_Schatzkiste", false, true, false},
        {0x0F000000u, "S0000_Seekarte_Flasche_%d", "S0000_Seekarte_Flasche", false, true, false},
    }};
    return kinds;
}

// Constructor and destructor stand here because the unique_ptr needs the complete CourseCurve type
// to create and delete the curve.
CGrosseSeekarteScreen::SConvoyRecord::SConvoyRecord() : curve(std::make_unique<CourseCurve>()) {}
CGrosseSeekarteScreen::SConvoyRecord::~SConvoyRecord() = default;

// Makes just the layers; the drawables come with Init. The layers live as long as the screen,
// which is why the other methods use m_layers without a null test, before Init and after Close as
// well.
CGrosseSeekarteScreen::CGrosseSeekarteScreen(int)
    : m_viewWidth(DisplayWidth() - kSideMenuWidth), m_viewHeight(DisplayHeight()), m_mapDir(ReadMapDir())
{
    for (std::unique_ptr<CViewportItemList>& layer : m_layers)
        layer = std::make_unique<CViewportItemList>(m_viewWidth, m_viewHeight);
}

CGrosseSeekarteScreen::~CGrosseSeekarteScreen()
{
    // A chart still open goes as Close takes it down; the layers free their entries.
    if (GetScreen())
        Close();
}

// Null when no chart is open, since a dynamic_cast of null gives null, and also when the screen is
// of another class.
CSeekarte* CGrosseSeekarteScreen::GetChart() const
{
    return dynamic_cast<CSeekarte*>(GetScreen());
}

// ---------------------------------------------------------------------------------------------------------------
// Opening and closing

void CGrosseSeekarteScreen::Init(CDrawable*)
{
    // A layout left from an earlier Init goes before the new one is loaded.
    if (m_layout)
        m_layout->Destroy();
    m_layout = nullptr;
    // Without its layout or its chart the screen stays empty and every setter does nothing: the game goes on
    // without the chart rather than ending over a missing file.
    m_layout = g_pDrawableFactory ? g_pDrawableFactory->LoadScreenFile(kLayoutFile, nullptr) : nullptr;
    if (!m_layout)
    {
        OutputDebugStringA((std::string("The sea chart's layout ") + kLayoutFile + " cannot be loaded\n").c_str());
        return;
    }
    m_layout->CreateAndShow(false);

    // The result is kept under its plain type first: if it is not a CSeekarte, nothing owns it yet
    // and it must be deleted here. The layout goes as well, which leaves the same state as a
    // failed load.
    CDrawable* made = g_pDrawableFactory->CreateDrawable("CSeekarte", "Seekarte", nullptr);
    auto* chart = dynamic_cast<CSeekarte*>(made);
    if (!chart)
    {
        delete made;
        m_layout->Destroy();
        m_layout = nullptr;
        OutputDebugStringA("The sea chart's drawable cannot be made\n");
        return;
    }
    // Made as a child of the chart. If it cannot be made the chart still opens, and the methods
    // for the mini selection do nothing.
    m_miniSelection = dynamic_cast<CSeekarteMiniSelection*>(
        g_pDrawableFactory->CreateDrawable("CSeekarteMiniSelection", "Mini_Sel_Seekarte", chart));
    SetScreen(chart);
    // The map folder and the size are handed over before Create, so both are in place when it
    // runs.
    chart->SetMapDir(m_mapDir);
    chart->SetSize(m_viewWidth, m_viewHeight);
    chart->Create();
    if (!chart->IsVisible())
        chart->SetVisible(true);
    if (!chart->IsEnabled())
        chart->SetEnabled(true);
    if (m_miniSelection)
    {
        m_miniSelection->CreateAndShow(false);
        // Passes the row click on as the screen's own signal, so listeners need not know the mini
        // selection.
        m_miniSelection->rowClicked.connect([this](std::uint32_t button, std::uint16_t convoy)
                                            { miniSelectionChosen.emit(button, convoy); });
    }

    // The display size is read again, as the constructor's numbers may date from another display
    // mode. The layers get the new size below and are marked dirty, so the next frame works out
    // their visibility afresh.
    m_viewWidth = DisplayWidth() - kSideMenuWidth;
    m_viewHeight = DisplayHeight();
    m_viewOrigin = CScreenPoint(0, 0);
    for (std::unique_ptr<CViewportItemList>& layer : m_layers)
    {
        layer->view = {0, 0, m_viewWidth, m_viewHeight};
        layer->dirty = true;
    }
    chart->SetViewOffset(0, 0);

    // The layout name and the lookups after it belong together: the town, the cross and the first
    // group of sign templates are sought under this name, the second group after the name has
    // changed below. Moving a lookup across SetLayoutName would seek it under the wrong layout.
    SetLayoutName(kLayoutFile);
    m_townTemplate = FindControl<CSeekarteStadt>(kTownTemplate);
    m_crossTemplate = FindControl<CDrawable>(kCrossTemplate);
    // From here the chart's messages reach FilterMessage; Close takes the filter off again.
    chart->AddMessageFilter(this);
    FindSignTemplates(true);
    // A failed load of the second layout does not stop the chart. Sign kinds left without a
    // template are skipped by AddSeaSign.
    if (CDrawable* signs = g_pDrawableFactory->LoadScreenFile(kSignLayoutFile, m_layout))
        signs->CreateAndShow(false);
    SetLayoutName(kSignLayoutFile);
    FindSignTemplates(false);

    // The clouds are made without a parent, so Close has to destroy them itself.
    CDrawable* clouds = g_pDrawableFactory->CreateDrawable("CSeamapClouds", "SeamapClouds", nullptr);
    m_clouds = dynamic_cast<CSeamapClouds*>(clouds);
    if (m_clouds)
    {
        m_clouds->SetSize(m_viewWidth, m_viewHeight);
        m_clouds->SetPosition(0, 0);
        m_clouds->CreateAndShow(true);
        // The view can be negative when there is no application; clamping to 0 keeps the unsigned
        // conversion from turning it into a huge size.
        m_clouds->Init(static_cast<std::uint32_t>(std::max(0, m_viewWidth)),
                       static_cast<std::uint32_t>(std::max(0, m_viewHeight)));
    }
    else
        delete clouds;

    CViewportItemList& signLayer = *m_layers[LAYER_SIGNS];
    // A new signal replaces that of an earlier Init together with its connections, so one change
    // is not reported twice. Listeners get the kind, the whole key, and 1 for shown or 0 for
    // hidden.
    signLayer.visibilityChanged = std::make_unique<CViewportItemList::VisibilitySignal>();
    signLayer.visibilityChanged->connect([this](std::uint32_t key, bool shown)
                                         { seaSignVisibilityChanged.emit(key & kKindMask, key, shown ? 1u : 0u); });
}

// Fills the slots of one layout's kinds and leaves the others alone, so the two calls in Init
// complete the array between them.
void CGrosseSeekarteScreen::FindSignTemplates(bool firstLayout)
{
    const std::array<SSignKind, 14>& kinds = SignKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].firstLayout == firstLayout)
            m_signTemplates[i] = FindControl<CDrawable>(kinds[i].templateName);
}

// Also copes with a screen whose Init failed, as the pointers are tested before use. The order of
// the steps matters: what points at a marker or a record goes before that marker or record.
void CGrosseSeekarteScreen::Close()
{
    if (m_layout)
        m_layout->Destroy();
    m_layout = nullptr;
    // These pointers are cleared along with the layout, so that a later call that adds a town or
    // sign finds no template and returns instead of cloning a destroyed one.
    m_miniSelection = nullptr;
    m_townTemplate = nullptr;
    m_crossTemplate = nullptr;
    m_signTemplates.fill(nullptr);
    // The filter comes off while the chart still exists, so the messages of its teardown no longer
    // reach this screen.
    if (CDrawable* chart = GetScreen())
        chart->RemoveMessageFilter(this);
    // The faders go first: each kills its timer while its marker still lives.
    for (auto& [convoy, record] : m_records)
        record->fader.reset();
    if (m_clouds)
        m_clouds->Destroy();
    m_clouds = nullptr;
    ClearReserveLayer();
    // Signs are taken down one by one through RemoveEntry, which stops their animations, so no
    // finished signal is sent while the chart closes.
    for (const SSignKind& kind : SignKinds())
        RemoveSeaSignsOfKind(kind.kind);
    // m_removals holds plain pointers to the records, so it is emptied before the records are
    // freed.
    m_removals.clear();
    m_records.clear();
    m_routeRemovals.clear();
    ScreenController::Close();
    // The markers went with the chart; their entries go with them.
    for (std::unique_ptr<CViewportItemList>& layer : m_layers)
    {
        // Just the entries are deleted. Their drawable pointers must not be followed any more, as
        // the chart has taken the markers with it.
        for (CTaggedPoint* item : layer->items)
            delete item;
        layer->items.clear();
        // byX stores indexes into items, so the two have to be emptied together.
        layer->byX.clear();
        layer->shown.clear();
    }
    if (m_layers[LAYER_SIGNS]->visibilityChanged)
        m_layers[LAYER_SIGNS]->visibilityChanged->clear();
}

void CGrosseSeekarteScreen::SendToBack()
{
    if (CDrawable* chart = GetScreen())
        chart->SendToBack();
}

// ---------------------------------------------------------------------------------------------------------------
// Input and the frame

std::uint32_t CGrosseSeekarteScreen::KeyFlags(std::uint32_t button)
{
    // The button number, 1 for left or 2 for right, keeps the low bits; Ctrl adds 4 and Shift adds
    // 8. A right click with Shift gives 2 + 8 = 10, a left click with both keys 1 + 4 + 8 = 13.
    return button | (ChartKeyHeld(kVkControl) ? 4u : 0u) | (ChartKeyHeld(kVkShift) ? 8u : 0u);
}

// Reacts to the chart's own messages and leaves those of other targets alone. Apart from an
// answered tooltip the result is false, even where a signal was sent.
bool CGrosseSeekarteScreen::FilterMessage(CObject* target, CMessage& message)
{
    CSeekarte* chart = GetChart();
    if (!chart || target != chart)
        return false;
    // The mouse comes relative to the view, so the offset is added before a position leaves the
    // screen. With the view at (1000, 400), a mouse at (100, 50) is reported as (1100, 450).
    CScreenPoint offset;
    chart->GetViewOffset(offset);
    switch (message.GetType())
    {
    case MSG_BUTTONDOWN:
    {
        const auto& mouse = static_cast<const CMouseMessage&>(message);
        if (mouse.GetButtons() & CWindowManager::kLeftButton)
            m_leftButtonDown = true;
        if (mouse.GetButtons() & CWindowManager::kRightButton)
        {
            // The right button is reported when pressed and again when released, the left one on
            // release alone. A listener therefore gets two calls with 2 for one right click.
            seaClicked.emit(mouse.GetX() + offset.x, mouse.GetY() + offset.y, 2);
            m_rightButtonDown = true;
        }
        return false;
    }
    case MSG_MOUSEMOVE:
    {
        const auto& mouse = static_cast<const CMouseMessage&>(message);
        // Translates the window manager's button bits into 1 for left and 2 for right; both held
        // give 3, none gives 0.
        const std::uint32_t held = ((mouse.GetButtons() & CWindowManager::kLeftButton) ? 1u : 0u) |
                                   ((mouse.GetButtons() & CWindowManager::kRightButton) ? 2u : 0u);
        mouseMoved.emit(mouse.GetX() + offset.x, mouse.GetY() + offset.y, held);
        return false;
    }
    case MSG_BUTTONUP:
    {
        const auto& mouse = static_cast<const CMouseMessage&>(message);
        // One release sends at most one signal; if the message names both buttons, the right one
        // wins.
        if (mouse.GetButtons() & CWindowManager::kRightButton)
            seaClicked.emit(mouse.GetX() + offset.x, mouse.GetY() + offset.y, 2);
        else if (mouse.GetButtons() & CWindowManager::kLeftButton)
            seaClicked.emit(mouse.GetX() + offset.x, mouse.GetY() + offset.y, 1);
        m_leftButtonDown = false;
        m_rightButtonDown = false;
        return false;
    }
    case MSG_DRAWBEGIN:
        // Done before the chart paints, so the frame already uses the new view offset, convoy
        // positions and visibility.
        UpdateFrame();
        return false;
    case MSG_DRAWEND:
        // Markers are destroyed after the painting and not at the moment of the request. A click
        // handler can thus ask for the removal of the very marker whose signal is still running.
        ProcessRemovals();
        return false;
    case MSG_TOOLTIP:
        return OnTooltip(static_cast<CTooltipMessage&>(message));
    default:
        return false;
    }
}

// Looks for a sign under the mouse and puts its text into the message. The first sign hit decides:
// if it has no text the search ends there, even when another sign lies beneath it.
bool CGrosseSeekarteScreen::OnTooltip(CTooltipMessage& message) const
{
    const CViewportItemList& layer = *m_layers[LAYER_SIGNS];
    CScreenPoint point = g_pWindowManager ? g_pWindowManager->GetMousePosition() : CScreenPoint(0, 0);
    // Entry positions are map coordinates, so the view's origin is added to the mouse position
    // before the two are compared.
    point.x += layer.view.x;
    point.y += layer.view.y;
    for (const auto& [x, index] : layer.byX)
    {
        const CTaggedPoint& item = *layer.items[static_cast<std::size_t>(index)];
        if (!item.drawable)
            continue;
        // The rectangle supplies just the size; the place comes from the entry. Both borders count
        // as inside: a sign at x 500 with a width of 32 is hit from 500 to 532.
        const CScreenRect& rect = item.drawable->GetRect();
        if (point.x < item.position.x || point.x > item.position.x + ChartExtent(rect.left, rect.right) ||
            point.y < item.position.y || point.y > item.position.y + ChartExtent(rect.top, rect.bottom))
            continue;
        const std::u16string* text = item.drawable->GetTooltipText();
        if (!text)
            return false;
        message.SetResult(1);
        message.text = *text;
        message.lookUp = 0;
        message.ownPosition = 0;
        return true;
    }
    return false;
}

const CKonvoi* CGrosseSeekarteScreen::FollowedConvoy() const
{
    // Between games the local trader may name no trader, or its current convoy no live convoy.
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    // The range is tested before the index is narrowed to 16 bits, because a number such as 65537
    // would otherwise pass for trader 1.
    if (trader >= World::GetHaendlerCount())
        return nullptr;
    const CHaendler* h = World::GetHaendler(static_cast<std::uint16_t>(trader));
    return h ? World::GetLiveKonvoi(h->firstKonvoi) : nullptr;
}

// Brings the chart up to date for one frame. The order matters: view origin first, then the
// layers' views and the convoy positions, and visibility last, since it is worked out from them.
void CGrosseSeekarteScreen::UpdateFrame()
{
    const std::uint32_t frameTime = g_pFrameCounter ? g_pFrameCounter->GetFrameTime() : 0;
    bool moved = false;
    if (const CKonvoi* followed = FollowedConvoy())
    {
        const std::int32_t cx = followed->WholeX();
        const std::int32_t cy = followed->WholeY();
        // Puts the convoy in the middle of the view: with a view 600 high, a convoy at y 1000
        // gives an origin of 1000 - 300 = 700.
        CScreenPoint target(cx - (m_viewWidth >> 1), cy - (m_viewHeight >> 1));
        // Keeps the view on the map. The limit at 0 is applied last and so wins when the view is
        // larger than the map and the upper limit is negative.
        target.x = std::max(0, std::min(target.x, kMapWidth - m_viewWidth));
        target.y = std::max(0, std::min(target.y, kMapHeight - m_viewHeight));
        // The work below is skipped while the origin stays the same, as with a resting convoy or
        // one near the map's edge, where clamping holds the view still.
        if (target != m_viewOrigin)
        {
            moved = true;
            m_viewOrigin = target;
            if (m_clouds)
            {
                FixedPoint16 windX;
                FixedPoint16 windY;
                CurrentAt(cx, cy, windX, windY);
                // The wind is 16.16 fixed point, so dividing the raw value by 65536 gives the real
                // number: 98304 becomes 1.5.
                m_clouds->Move(frameTime, static_cast<float>(windX.Raw()) / 65536.0f,
                               static_cast<float>(windY.Raw()) / 65536.0f, kCloudSpeed);
            }
            viewMoved.emit(std::min(m_viewOrigin.x, kMapWidth - m_viewWidth), m_viewOrigin.y);
            if (CSeekarte* chart = GetChart())
                chart->SetViewOffset(m_viewOrigin.x, m_viewOrigin.y);
            for (std::unique_ptr<CViewportItemList>& layer : m_layers)
            {
                layer->view.x = m_viewOrigin.x;
                layer->view.y = m_viewOrigin.y;
                layer->dirty = true;
            }
            // Has to come before the visibility pass at the end, which would otherwise judge the
            // convoys by their old places.
            RepositionConvoys();
        }
    }
    // In a frame that moved the view the clouds have already been advanced by Move, so Update is
    // left out. With a resting view they advance just while the game runs.
    if (!moved && m_clouds && GetNetGame().IsRunning())
        m_clouds->Update(frameTime);
    // AddEntry and a moving view merely set the dirty flag, so a layer is gone through once a
    // frame however many entries were added.
    for (std::unique_ptr<CViewportItemList>& layer : m_layers)
        if (layer->dirty)
        {
            layer->UpdateVisibility();
            layer->dirty = false;
        }
}

// Matches the convoy markers with the world: ship type, colour and place are read anew from the
// live convoys.
void CGrosseSeekarteScreen::RepositionConvoys()
{
    std::uint16_t* collected = nullptr;
    const std::uint32_t count = CollectSeaObjectIdsInRange(collected, 0, kChartSeaObjectRangeEnd);
    // The collecting function hands over an array that has to be freed here; the unique_ptr does
    // that on leaving, also when the pointer stayed null.
    const std::unique_ptr<std::uint16_t[]> ids(collected);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint16_t convoy = ids[i];
        CSeekarteSchiff* marker = FindConvoyMarker(convoy);
        const CKonvoi* k = World::GetLiveKonvoi(convoy);
        // Sea objects without a marker are passed over, as are markers whose convoy no longer
        // lives but whose removal is still to come.
        if (!marker || !k)
            continue;
        marker->SetShipType(k->flagshipType);
        marker->SetColourIndex(k->state);
        PlaceConvoy(convoy, *marker, *k);
    }
}

// An entry's position is the picture's top left corner, so the ship's centre within the picture is
// subtracted to put the ship itself on the convoy's position. A convoy at (1000, 800) with its
// centre at (24, 30) gives an entry at (976, 770).
void CGrosseSeekarteScreen::PlaceConvoy(std::uint16_t convoy, CSeekarteSchiff& marker, const CKonvoi& k)
{
    CScreenPoint anchor;
    marker.GetShipCentre(anchor);
    m_layers[LAYER_CONVOYS]->SetItemPosition(convoy, CScreenPoint(k.WholeX() - anchor.x, k.WholeY() - anchor.y));
}

void CGrosseSeekarteScreen::ProcessRemovals()
{
    for (auto it = m_removals.begin(); it != m_removals.end();)
    {
        SConvoyRecord& record = *it->second;
        // A record waits while its fade runs. The fader reports its end by clearing kFading, but a
        // fader that has stopped with the flag still set does not hold the record back either.
        if ((record.flags & SConvoyRecord::kFading) && (!record.fader || record.fader->IsRunning()))
        {
            ++it;
            continue;
        }
        // The number is copied and the queue entry erased before RemoveConvoyRecord is called,
        // because that method erases from m_removals too and would otherwise invalidate the
        // iterator in use here.
        const std::uint16_t convoy = it->first;
        it = m_removals.erase(it);
        RemoveConvoyRecord(convoy);
    }
    // The list is moved out first, so a route queued while this loop runs stays for the next draw.
    // The clear gives the moved-from vector a definite empty state.
    const std::vector<std::uint16_t> routes = std::move(m_routeRemovals);
    m_routeRemovals.clear();
    for (std::uint16_t convoy : routes)
        if (const std::int32_t index = FindEntry(LAYER_ROUTES, convoy); index >= 0)
            RemoveEntry(LAYER_ROUTES, index);
}

void CGrosseSeekarteScreen::RemoveConvoyRecord(std::uint16_t convoy)
{
    // The queue holds a pointer to the record, so its entry goes before the record does.
    m_removals.erase(convoy);
    const auto found = m_records.find(convoy);
    if (found == m_records.end())
        return;
    // The fader goes before its marker.
    found->second->fader.reset();
    if (const std::int32_t index = FindEntry(LAYER_CONVOYS, convoy); index >= 0)
        RemoveEntry(LAYER_CONVOYS, index);
    m_records.erase(found);
}

// ---------------------------------------------------------------------------------------------------------------
// Layer entries

CTaggedPoint* CGrosseSeekarteScreen::AddEntry(ELayer layer, CDrawable* drawable, std::uint32_t key,
                                              const CScreenPoint& position)
{
    // Puts a drawable into a layer that then owns the entry. There is no test for duplicates here;
    // callers make sure that the key is new. The position is in map coordinates, top left corner.
    CViewportItemList& list = *m_layers[layer];
    auto* item = new CTaggedPoint;
    item->drawable = drawable;
    item->key = key;
    item->position = position;
    item->flags = CTaggedPoint::kMayShow;
    list.items.push_back(item);
    // byX refers to the entry by its place in items, so the push has to come first: the third
    // entry gets index 2.
    list.byX.emplace(position.x, static_cast<std::int32_t>(list.items.size() - 1));
    // Nothing is shown yet; the next frame's visibility pass decides that.
    list.dirty = true;
    return item;
}

// Searches the layer from the front and gives -1 when the key is not there. The index holds until
// an entry of that layer is removed, so callers use it at once.
std::int32_t CGrosseSeekarteScreen::FindEntry(ELayer layer, std::uint32_t key) const
{
    const std::vector<CTaggedPoint*>& items = m_layers[layer]->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->key == key)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Destroys the drawable and then drops its entry. An index out of range is ignored, which lets
// callers pass FindEntry's -1 straight on.
void CGrosseSeekarteScreen::RemoveEntry(ELayer layer, std::int32_t index)
{
    CViewportItemList& list = *m_layers[layer];
    if (index < 0 || index >= static_cast<std::int32_t>(list.items.size()))
        return;
    if (CDrawable* drawable = list.items[static_cast<std::size_t>(index)]->drawable)
    {
        // A sign's animation ends with it: no end of a run reaches the screen from a destroyed sign.
        if (auto* sign = dynamic_cast<CStatic*>(drawable))
            sign->GetAnimation().Stop();
        drawable->Destroy();
    }
    list.RemoveItem(index);
}

// ---------------------------------------------------------------------------------------------------------------
// Towns

CSeekarteStadt* CGrosseSeekarteScreen::FindTownMarker(std::uint8_t town) const
{
    const std::int32_t index = FindEntry(LAYER_TOWNS, town);
    return index < 0
               ? nullptr
               : dynamic_cast<CSeekarteStadt*>(m_layers[LAYER_TOWNS]->items[static_cast<std::size_t>(index)]->drawable);
}

// A town has one marker, with its number as the key; a second call for the same town changes
// nothing. The marker is cloned from the template that Init looked up.
void CGrosseSeekarteScreen::AddTownMarker(const std::u16string& name, std::uint8_t town, std::int32_t x, std::int32_t y,
                                          std::int32_t layout, std::int32_t group, bool nameHighlight,
                                          std::uint32_t labelMode)
{
    if (FindEntry(LAYER_TOWNS, town) >= 0)
    {
        OutputDebugStringA(("The sea chart has a marker of town " + std::to_string(town) + " already\n").c_str());
        return;
    }
    CDrawable* chart = GetScreen();
    if (!chart || !m_townTemplate || !g_pDrawableFactory)
        return;
    auto* marker = dynamic_cast<CSeekarteStadt*>(g_pDrawableFactory->CloneDrawable(
        "CSeekarteStadt", FormatName("Seekarte_Stadt_%08d", town), chart, m_townTemplate));
    if (!marker)
        return;
    marker->SetGroup(group);
    marker->SetLayout(layout);
    marker->SetName(name);
    // The marker itself stays at (0, 0) for now; its place on the map is kept in the layer entry
    // added below.
    marker->SetPosition(0, 0);
    marker->CreateAndShow(false);
    marker->SetEnabled(true);
    // Starting values until UpdateTownMarker and SetTownMarkerState bring the town's own.
    marker->SetNumber(0);
    marker->SetWare(CSeekarteStadt::kNoWare);
    marker->SetSettlers(-1);
    marker->SetEvent(-1);
    marker->SetMissionMarker(false);
    marker->SetNameHighlight(nameHighlight);
    marker->SetNationFlag(labelMode);
    marker->SendToBack();
    // The given point is to lie under the picture's centre, so the centre is subtracted: x 300
    // with a centre at 20 gives an entry at 280.
    const CScreenPoint centre = CSeekarteStadt::GetPictureCentre();
    AddEntry(LAYER_TOWNS, marker, town, CScreenPoint(x - centre.x, y - centre.y));
    // The town number is captured by value, as the parameter is gone when the click comes. The
    // Ctrl and Shift keys are read at the moment of the click, not here.
    marker->leftClicked.connect([this, town] { townClicked.emit(town, KeyFlags(1)); });
    marker->rightClicked.connect([this, town] { townClicked.emit(town, KeyFlags(2)); });
    marker->buttonClicked.connect([this, town] { townButtonClicked.emit(town); });
}

// Renews what changes during the game. Name, layout, position and the number from
// SetTownMarkerState stay as they are, and an unknown town is ignored.
void CGrosseSeekarteScreen::UpdateTownMarker(std::uint8_t town, std::int32_t group, std::uint8_t ware,
                                             std::int32_t event, std::int32_t settlers, bool mission,
                                             std::uint32_t labelMode)
{
    CSeekarteStadt* marker = FindTownMarker(town);
    if (!marker)
        return;
    marker->SetGroup(group);
    marker->SetWare(ware);
    marker->SetSettlers(settlers);
    marker->SetEvent(event);
    marker->SetMissionMarker(mission);
    marker->SetNationFlag(labelMode);
}

void CGrosseSeekarteScreen::SetTownMarkerState(std::uint8_t town, std::int32_t count)
{
    CSeekarteStadt* marker = FindTownMarker(town);
    // The number is narrowed to eight bits before it is compared, so that both sides have the same
    // form and an unchanged number does not touch the marker. A count of 300 is kept as 44.
    const auto number = static_cast<std::uint8_t>(count);
    if (marker && marker->GetNumber() != number)
        marker->SetNumber(number);
}

// ---------------------------------------------------------------------------------------------------------------
// Convoys

CSeekarteSchiff* CGrosseSeekarteScreen::FindConvoyMarker(std::uint16_t convoy) const
{
    // A convoy counts as shown when it has both a record and a layer entry; if either is missing
    // the result is null.
    if (!m_records.count(convoy))
        return nullptr;
    const std::int32_t index = FindEntry(LAYER_CONVOYS, convoy);
    return index < 0 ? nullptr
                     : dynamic_cast<CSeekarteSchiff*>(
                           m_layers[LAYER_CONVOYS]->items[static_cast<std::size_t>(index)]->drawable);
}

// The record still belongs to the map; the pointer is good until the convoy's removal is carried
// out or the chart closes.
const CGrosseSeekarteScreen::SConvoyRecord* CGrosseSeekarteScreen::FindConvoyRecord(std::uint16_t convoy) const
{
    const auto found = m_records.find(convoy);
    return found == m_records.end() ? nullptr : found->second.get();
}

void CGrosseSeekarteScreen::CreateConvoyMarker(std::uint16_t convoy, const CKonvoi* k, std::int32_t markerValue,
                                               std::int32_t flagKind)
{
    CDrawable* chart = GetScreen();
    // Turns into an update when the convoy has a record already. That includes a convoy that is
    // fading out: its marker is updated, but the queued removal goes on.
    if (m_records.count(convoy) || !chart || !k || !g_pDrawableFactory)
    {
        UpdateConvoyMarker(convoy, k, markerValue, flagKind);
        return;
    }
    auto* marker = dynamic_cast<CSeekarteSchiff*>(
        g_pDrawableFactory->CreateDrawable("CSeekarteSchiff", FormatName("Seekarte_Schiff_%08d", convoy), chart));
    if (!marker)
        return;
    // The record has to be in the map before the closing UpdateConvoyMarker, because
    // FindConvoyMarker gives null for a convoy without one.
    auto record = std::make_unique<SConvoyRecord>();
    record->convoy = convoy;
    m_records.emplace(convoy, std::move(record));
    marker->CreateAndShow(false);
    marker->SetMarkerValue(markerValue);
    marker->SetFlag(flagKind);
    marker->SetShipType(k->flagshipType);
    marker->SetSelected(k->owner == GetNetGame().GetLocalTraderIndex());
    // A provisional place without the ship's centre taken off; UpdateConvoyMarker corrects it
    // through PlaceConvoy.
    AddEntry(LAYER_CONVOYS, marker, convoy, CScreenPoint(k->WholeX(), k->WholeY()));
    // The convoy is not captured: OnConvoyClicked looks up what lies under the mouse, so
    // overlapping convoys are reported together and not just the topmost.
    marker->ConnectLeftClicked([this] { OnConvoyClicked(1); });
    marker->ConnectRightClicked([this] { OnConvoyClicked(2); });
    // The new marker has changed the stacking, so the signs that belong in front or at the back
    // are put there again.
    RestackSeaSigns();
    UpdateConvoyMarker(convoy, k, markerValue, flagKind);
}

void CGrosseSeekarteScreen::UpdateConvoyMarker(std::uint16_t convoy, const CKonvoi* k, std::int32_t markerValue,
                                               std::int32_t flagKind)
{
    CSeekarteSchiff* marker = FindConvoyMarker(convoy);
    if (!marker || !k)
        return;
    marker->SetShipType(k->flagshipType);
    marker->SetColourIndex(k->state);
    PlaceConvoy(convoy, *marker, *k);
    const CKonvoi* current = FollowedConvoy();
    std::int32_t icon = 0;
    // The ship count is shown for the other members of the followed convoy's group. The followed
    // convoy itself and convoys outside the group get 0.
    if (current && current != k && current->IsInGroup(convoy))
        icon = k->shipCount;
    marker->SetShipIcon(icon);
    marker->SetFlag(flagKind);
    marker->SetMarkerValue(markerValue);
    marker->SetSelected(k->owner == GetNetGame().GetLocalTraderIndex());
}

// Reports the convoys under the mouse in one signal. If the exact test in FindConvoysAt rejects
// them all, nothing is sent.
void CGrosseSeekarteScreen::OnConvoyClicked(std::uint32_t button)
{
    const std::uint32_t flags = KeyFlags(button);
    const CScreenPoint mouse = g_pWindowManager ? g_pWindowManager->GetMousePosition() : CScreenPoint(0, 0);
    std::vector<std::uint16_t> convoys;
    FindConvoysAt(mouse.x, mouse.y, convoys, 4);
    if (!convoys.empty())
        convoysClicked.emit(convoys, flags);
}

void CGrosseSeekarteScreen::FindConvoysAt(std::int32_t x, std::int32_t y, std::vector<std::uint16_t>& convoys,
                                          std::int32_t size) const
{
    const CViewportItemList& layer = *m_layers[LAYER_CONVOYS];
    // The square around the point is turned into map coordinates. With size 4, x 100 and a view at
    // 1000 it runs from 1098 to 1102; a size below 2 gives 1100 to 1101.
    const std::int32_t half = size < 2 ? 0 : size / 2;
    const std::int32_t left = x - half + layer.view.x;
    const std::int32_t top = y - half + layer.view.y;
    const std::int32_t right = (size < 2 ? x + 1 : x + half) + layer.view.x;
    const std::int32_t bottom = (size < 2 ? y + 1 : y + half) + layer.view.y;
    convoys.clear();
    for (const auto& [entryX, index] : layer.byX)
    {
        const CTaggedPoint& item = *layer.items[static_cast<std::size_t>(index)];
        auto* marker = dynamic_cast<CSeekarteSchiff*>(item.drawable);
        if (!marker)
            continue;
        const CScreenRect& rect = marker->GetRect();
        // A cheap first test that drops markers whose rectangle misses the square; touching
        // borders still count as a hit.
        if (item.position.x > right || item.position.x + ChartExtent(rect.left, rect.right) < left ||
            item.position.y > bottom || item.position.y + ChartExtent(rect.top, rect.bottom) < top)
            continue;
        // The marker's own origin in screen coordinates turns the mouse position into a local
        // point. This exact test uses the point alone, so the square widens the preselection but
        // not the hit itself.
        CScreenPoint at(0, 0);
        marker->LocalToScreen(at);
        if (marker->IsHit(CScreenPoint(x - at.x, y - at.y)))
            convoys.push_back(static_cast<std::uint16_t>(item.key));
    }
}

// Queues the removal, which ProcessRemovals carries out at the end of a draw. A second request for
// the same convoy is ignored, so a fade in progress is not started again.
void CGrosseSeekarteScreen::RemoveConvoyMarker(std::uint16_t convoy, bool fade)
{
    const auto found = m_records.find(convoy);
    if (found == m_records.end() || m_removals.count(convoy))
        return;
    SConvoyRecord& record = *found->second;
    CSeekarteSchiff* marker = FindConvoyMarker(convoy);
    if (fade && marker)
    {
        // Set before the fader starts, so ProcessRemovals waits for it. Without a fade the flag
        // stays clear and the marker goes at the next end of a draw.
        record.flags |= SConvoyRecord::kFading;
        record.fader = std::make_unique<CSeekarteFader>(marker);
        // The alpha sits in the top byte: 0x80000000 >> 24 gives 0x80, or 128. The lambdas keep
        // the bare marker and record, which is why the fader has to be gone before either of them.
        record.fader->alphaChanged.connect([marker](std::uint32_t alpha) { marker->SetAlpha(alpha >> 24); });
        record.fader->fadedOut.connect([&record] { record.flags &= ~SConvoyRecord::kFading; });
        record.fader->SetSteps(10);
        record.fader->SetInterval(40);
        record.fader->FadeOut();
        record.fader->Start();
    }
    m_removals.emplace(convoy, &record);
}

// The caller owns the returned array and frees it with delete[]; without records it gets null and
// 0. Convoys waiting for their removal are still included.
std::uint32_t CGrosseSeekarteScreen::GetConvoyMarkerIds(std::uint16_t*& ids) const
{
    ids = nullptr;
    if (m_records.empty())
        return 0;
    ids = new std::uint16_t[m_records.size()];
    std::uint32_t count = 0;
    for (const auto& entry : m_records)
        ids[count++] = entry.first;
    return count;
}

void CGrosseSeekarteScreen::HighlightConvoyMarker(std::uint16_t convoy, std::int32_t markerValue)
{
    if (CSeekarteSchiff* marker = FindConvoyMarker(convoy))
    {
        marker->SetArrowShown(true);
        marker->SetMarkerValue(markerValue);
    }
}

// Hides just the arrow; the marker value given by HighlightConvoyMarker stays.
void CGrosseSeekarteScreen::UnhighlightConvoyMarker(std::uint16_t convoy)
{
    if (CSeekarteSchiff* marker = FindConvoyMarker(convoy))
        marker->SetArrowShown(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Routes

void CGrosseSeekarteScreen::AddRouteMarker(std::uint16_t convoy, const CRoutePoints* route)
{
    const std::int32_t index = FindEntry(LAYER_ROUTES, convoy);
    // An existing route marker is left as it is, and the new route is not taken over;
    // UpdateRouteMarker does that.
    if (index >= 0 && m_layers[LAYER_ROUTES]->items[static_cast<std::size_t>(index)]->drawable)
        return;
    CDrawable* chart = GetScreen();
    if (!chart || !g_pDrawableFactory)
        return;
    auto* marker = dynamic_cast<CSeekarteRoute*>(
        g_pDrawableFactory->CreateDrawable("CSeekarteRoute", FormatName("Seekarte_Route_%08d", convoy), chart));
    if (!marker)
        return;
    marker->CreateAndShow(false);
    // Puts the line behind the markers that are already on the chart, so it does not cover towns
    // and convoys.
    marker->SendToBack();
    // The entry must exist before UpdateRouteMarker, which looks it up by the convoy. The position
    // (0, 0) is a placeholder until the curve's origin is known there; without a usable route that
    // call removes the entry again.
    AddEntry(LAYER_ROUTES, marker, convoy, CScreenPoint(0, 0));
    UpdateRouteMarker(convoy, route);
}

void CGrosseSeekarteScreen::UpdateRouteMarker(std::uint16_t convoy, const CRoutePoints* route)
{
    const std::int32_t index = FindEntry(LAYER_ROUTES, convoy);
    if (index < 0)
        return;
    // A missing route or one without points storage takes the marker down at once, unlike
    // QueueRouteRemoval, which waits for the end of the draw.
    if (!route || !route->HasStorage())
    {
        RemoveEntry(LAYER_ROUTES, index);
        return;
    }
    CTaggedPoint& item = *m_layers[LAYER_ROUTES]->items[static_cast<std::size_t>(index)];
    auto* marker = dynamic_cast<CSeekarteRoute*>(item.drawable);
    if (!marker)
        return;
    CourseCurve curve;
    curve.SetPoints(*route);
    const CScreenRect rect = curve.GetBoundingRect();
    const CScreenPoint origin = curve.GetOrigin();
    const std::int32_t count = curve.GetLineCount();
    std::vector<POINT> lists[CourseCurve::kLists];
    // The lists get their full size first, because GetLines writes through bare pointers and is
    // told the room in count. The marker then gets n, the number GetLines returned, not count.
    for (std::vector<POINT>& list : lists)
        list.resize(static_cast<std::size_t>(count));
    POINT* const out[CourseCurve::kLists] = {lists[0].data(), lists[1].data(), lists[2].data()};
    const std::int32_t n = curve.GetLines(out, count);
    marker->SetSize(ChartExtent(rect.left, rect.right), ChartExtent(rect.top, rect.bottom));
    marker->SetPolylines(out, n);
    // The entry moves to the curve's origin, which replaces the placeholder from AddRouteMarker.
    m_layers[LAYER_ROUTES]->SetItemPosition(convoy, origin);
    item.flags |= CTaggedPoint::kMayShow;
}

// A convoy without a route marker is not queued. Queuing one twice does no harm, as
// ProcessRemovals looks the entry up again.
void CGrosseSeekarteScreen::QueueRouteRemoval(std::uint16_t convoy)
{
    const std::int32_t index = FindEntry(LAYER_ROUTES, convoy);
    if (index >= 0 && m_layers[LAYER_ROUTES]->items[static_cast<std::size_t>(index)]->drawable)
        m_routeRemovals.push_back(convoy);
}

std::int32_t CGrosseSeekarteScreen::GetRouteMarkerCount() const
{
    return static_cast<std::int32_t>(m_layers[LAYER_ROUTES]->items.size());
}

// Together with GetRouteMarkerCount this lets a caller walk the routes. An index out of range
// gives 0xFFFF, and a removal shifts the numbering, so indexes should not be kept.
std::uint16_t CGrosseSeekarteScreen::GetRouteMarkerId(std::int32_t index) const
{
    if (index < 0 || index >= GetRouteMarkerCount())
        return 0xFFFF;
    return static_cast<std::uint16_t>(m_layers[LAYER_ROUTES]->items[static_cast<std::size_t>(index)]->key);
}

// ---------------------------------------------------------------------------------------------------------------
// Sea signs

const CGrosseSeekarteScreen::SSignKind* CGrosseSeekarteScreen::SignKind(std::uint32_t kind) const
{
    // The argument is masked first, so a whole sign key can be passed as well as a bare kind.
    for (const SSignKind& known : SignKinds())
        if (known.kind == (kind & kKindMask))
            return &known;
    return nullptr;
}

CDrawable* CGrosseSeekarteScreen::GetSignTemplate(std::uint32_t kind) const
{
    const SSignKind* known = SignKind(kind);
    // The distance from the table's start is the row's index, and the templates are stored in the
    // same order: the third row gives 2. The result is null if the lookup in Init found none.
    return known ? m_signTemplates[static_cast<std::size_t>(known - SignKinds().data())] : nullptr;
}

CDrawable* CGrosseSeekarteScreen::FindSeaSign(std::uint32_t kind, std::uint32_t number) const
{
    const std::int32_t index = FindEntry(LAYER_SIGNS, SeaSignKey(kind, number));
    return index < 0 ? nullptr : m_layers[LAYER_SIGNS]->items[static_cast<std::size_t>(index)]->drawable;
}

// The hot spot is the point of the picture that is to lie on (x, y): x 500 with hotX 16 puts the
// entry at 484. A kind and number already on the chart are refused with a debug message.
void CGrosseSeekarteScreen::AddSeaSign(std::uint32_t kind, std::uint32_t number, std::int32_t x, std::int32_t y,
                                       std::int32_t hotX, std::int32_t hotY)
{
    const std::uint32_t key = SeaSignKey(kind, number);
    if (FindEntry(LAYER_SIGNS, key) >= 0)
    {
        OutputDebugStringA(
            ("The sea chart has the sign " + std::to_string(static_cast<std::int32_t>(key)) + " already\n").c_str());
        return;
    }
    const SSignKind* known = SignKind(kind);
    CDrawable* source = GetSignTemplate(kind);
    CDrawable* chart = GetScreen();
    if (!known || !source || !chart || !g_pDrawableFactory)
        return;
    CDrawable* sign = g_pDrawableFactory->CloneDrawable(
        source->GetClassName(), FormatName(known->windowName, static_cast<std::int32_t>(key)), chart, source);
    if (!sign)
        return;
    auto* animated = dynamic_cast<CStatic*>(sign);
    // Signs of these kinds run from the start; autoplay is switched off as Play starts the
    // animation here.
    if (animated && known->startsAnimation)
    {
        animated->SetAutoPlay(false);
        animated->GetAnimation().Play(true);
    }
    sign->Create();
    // Stays hidden until the next frame's visibility pass, which AddEntry requests by marking the
    // layer dirty.
    sign->SetVisible(false);
    if (known->front)
        sign->BringToFront();
    else
        sign->SendToBack();
    const std::uint32_t signKind = key & kKindMask;
    // Listeners get the low 16 bits of the number: 0x12345 is reported as 0x2345.
    const std::uint32_t signNumber = number & 0xFFFFu;
    // Captures the numbers instead of the sign, so the handler does not depend on the sign's
    // pointer.
    if (animated)
        animated->GetAnimation().ConnectFinished([this, signKind, signNumber]
                                                 { seaSignAnimationFinished.emit(signKind, signNumber); });
    AddEntry(LAYER_SIGNS, sign, key, CScreenPoint(x - hotX, y - hotY));
}

// The hot spot is taken off as in AddSeaSign, so callers pass the same values in both places.
void CGrosseSeekarteScreen::MoveSeaSign(std::uint32_t kind, std::uint32_t number, std::int32_t x, std::int32_t y,
                                        std::int32_t hotX, std::int32_t hotY)
{
    m_layers[LAYER_SIGNS]->SetItemPosition(SeaSignKey(kind, number), CScreenPoint(x - hotX, y - hotY));
}

void CGrosseSeekarteScreen::PlaySeaSignAnimation(std::uint32_t kind, std::uint32_t number)
{
    // A missing sign and one that is not a CStatic both end as null in the cast and are ignored.
    if (auto* sign = dynamic_cast<CStatic*>(FindSeaSign(kind, number)))
        sign->GetAnimation().Play(true);
}

void CGrosseSeekarteScreen::SetSeaSignTooltip(std::uint32_t kind, std::uint32_t number, const std::u16string& text)
{
    if (CDrawable* sign = FindSeaSign(kind, number))
        sign->SetTooltipText(text);
}

void CGrosseSeekarteScreen::SetSeaSignColour(std::uint32_t kind, std::uint32_t number, std::uint32_t colour)
{
    if (auto* sign = dynamic_cast<CStatic*>(FindSeaSign(kind, number)))
        sign->SetColour(colour);
}

void CGrosseSeekarteScreen::RemoveSeaSign(std::uint32_t kind, std::uint32_t number)
{
    RemoveEntry(LAYER_SIGNS, FindEntry(LAYER_SIGNS, SeaSignKey(kind, number)));
}

void CGrosseSeekarteScreen::RemoveSeaSignsOfKind(std::uint32_t kind)
{
    const std::vector<CTaggedPoint*>& items = m_layers[LAYER_SIGNS]->items;
    // The index moves on just when an entry stays, because a removal brings another entry into the
    // same slot. With two signs of the kind followed by another, index 0 is removed twice and the
    // third sign is then tested at 0.
    for (std::size_t i = 0; i < items.size();)
        if ((items[i]->key & kKindMask) == (kind & kKindMask))
            RemoveEntry(LAYER_SIGNS, static_cast<std::int32_t>(i));
        else
            ++i;
}

// Without a template the caller's rectangle stays unchanged, so it should hold a usable value
// beforehand.
void CGrosseSeekarteScreen::GetSeaSignTemplateRect(std::uint32_t kind, CScreenRect& rect) const
{
    if (const CDrawable* source = GetSignTemplate(kind))
        rect = source->GetRect();
}

// Kinds 0x01000000 and 0x08000000 go to the front and 0x02000000 to the back; the others keep
// their place. Among those brought forward, the one latest in the layer ends on top.
void CGrosseSeekarteScreen::RestackSeaSigns()
{
    for (const CTaggedPoint* item : m_layers[LAYER_SIGNS]->items)
    {
        if (!item->drawable)
            continue;
        const std::uint32_t kind = item->key & kKindMask;
        if (kind == 0x01000000u || kind == 0x08000000u)
            item->drawable->BringToFront();
        else if (kind == 0x02000000u)
            item->drawable->SendToBack();
    }
}

void CGrosseSeekarteScreen::ClearReserveLayer()
{
    CViewportItemList& layer = *m_layers[LAYER_RESERVE];
    // Removing from the end leaves the indexes of the remaining entries as they are.
    while (!layer.items.empty())
        RemoveEntry(LAYER_RESERVE, static_cast<std::int32_t>(layer.items.size() - 1));
    layer.byX.clear();
    layer.shown.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// The view, the mini selection and the connectors

void CGrosseSeekarteScreen::GetVisibleArea(std::int32_t& x, std::int32_t& y, std::int32_t& width,
                                           std::int32_t& height) const
{
    x = m_viewOrigin.x;
    y = m_viewOrigin.y;
    width = m_viewWidth;
    height = m_viewHeight;
}

// Like the two methods below, does nothing before Init, after Close, or when the mini selection
// could not be made.
void CGrosseSeekarteScreen::ShowMiniSelection(bool shown)
{
    if (m_miniSelection)
        m_miniSelection->SetVisible(shown);
}

void CGrosseSeekarteScreen::ClearMiniSelection()
{
    if (m_miniSelection)
        m_miniSelection->Clear();
}

void CGrosseSeekarteScreen::RaiseMiniSelection()
{
    if (m_miniSelection)
        m_miniSelection->BringToFront();
}

// Slots get map coordinates and 1 for left or 2 for right; unlike town and convoy clicks, no Ctrl
// or Shift bits are added. The returned connection lets the caller detach the slot again.
SigC::Connection
CGrosseSeekarteScreen::ConnectSeaClicked(const SigC::Slot3<void, std::int32_t, std::int32_t, std::uint32_t>& slot)
{
    return seaClicked.connect(slot);
}

SigC::Connection CGrosseSeekarteScreen::ConnectTownClicked(const SigC::Slot2<void, std::uint8_t, std::uint32_t>& slot)
{
    return townClicked.connect(slot);
}

// The list holds at least one convoy. It is a local of OnConvoyClicked, so a slot that needs it
// after the call has to copy it.
SigC::Connection CGrosseSeekarteScreen::ConnectConvoysClicked(
    const SigC::Slot2<void, const std::vector<std::uint16_t>&, std::uint32_t>& slot)
{
    return convoysClicked.connect(slot);
}

// Slots get map coordinates and the held buttons, 0 to 3, as FilterMessage puts them together.
SigC::Connection
CGrosseSeekarteScreen::ConnectMouseMoved(const SigC::Slot3<void, std::int32_t, std::int32_t, std::uint32_t>& slot)
{
    return mouseMoved.connect(slot);
}
