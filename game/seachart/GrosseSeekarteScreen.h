#pragma once

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "ScreenController.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKonvoi;
class CourseCurve;
class CRoutePoints;
class CSeamapClouds;
class CSeekarte;
class CSeekarteFader;
class CSeekarteMiniSelection;
class CSeekarteSchiff;
class CSeekarteStadt;
class CViewportItemList;
struct CTaggedPoint;

// The large sea chart: the map left of the side menu with a marker for every town, every convoy at sea, every
// route of the player's convoys and every sea sign. The view follows the local player's current convoy; the
// markers are culled by layer against it; clicks and moves on the chart go to the in-game controller in sea
// coordinates. Convoy and route markers are removed only at the chart's draw end, never while the 2D library is
// delivering one of its messages.
class CGrosseSeekarteScreen : public ScreenController
{
public:
    static constexpr std::int32_t kMapWidth = 9728;
    static constexpr std::int32_t kMapHeight = 7680;
    static constexpr std::int32_t kSideMenuWidth = 256;
    static constexpr std::uint32_t kKindMask = 0xFF000000u;
    enum ELayer : std::size_t
    {
        LAYER_TOWNS,
        LAYER_CONVOYS,
        LAYER_ROUTES,
        LAYER_RESERVE,
        LAYER_SIGNS,
        LAYER_COUNT
    };
    // One sea-sign kind: its window-name pattern, template, place in the chart's z order and whether its
    // animation starts at creation.
    struct SSignKind
    {
        std::uint32_t kind;
        const char* windowName;
        const char* templateName;
        bool front;
        bool startsAnimation;
        // In the layout loaded first ("Grosse_Seekarte_800x600.screen"), else in the second.
        bool firstLayout;
    };
    static const std::array<SSignKind, 14>& SignKinds();

    // A convoy that has a marker: its course curve, the fader of a fade-out under way and its removal state.
    struct SConvoyRecord
    {
        static constexpr std::uint32_t kFading = 2;

        SConvoyRecord();
        ~SConvoyRecord();
        std::unique_ptr<CourseCurve> curve;
        std::unique_ptr<CSeekarteFader> fader;
        std::uint16_t convoy = 0;
        std::uint32_t flags = 0;
    };

    explicit CGrosseSeekarteScreen(int argument = 1);
    ~CGrosseSeekarteScreen() override;

    // Input on the chart, its frame update at draw begin, the removals at draw end and the sea signs' tooltips.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    // Loads both layouts, makes the chart, the mini selection and the clouds. Without the first layout or the
    // chart the screen stays empty, with a debugger line.
    void Init(NK2dLib::CDrawable* parent) override;
    // Destroys every marker, fader, layout and the chart.
    void Close() override;
    // The chart goes behind every other drawable.
    void SendToBack();

    // Towns. A second add for a town that has a marker changes nothing.
    void AddTownMarker(const std::u16string& name, std::uint8_t town, std::int32_t x, std::int32_t y,
                       std::int32_t layout, std::int32_t group, bool nameHighlight, std::uint32_t labelMode);
    void UpdateTownMarker(std::uint8_t town, std::int32_t group, std::uint8_t ware, std::int32_t event,
                          std::int32_t settlers, bool mission, std::uint32_t labelMode);
    void SetTownMarkerState(std::uint8_t town, std::int32_t count);
    CSeekarteStadt* FindTownMarker(std::uint8_t town) const;

    // Convoys. A second create for a convoy that has a record only updates it.
    void CreateConvoyMarker(std::uint16_t convoy, const CKonvoi* k, std::int32_t markerValue, std::int32_t flagKind);
    void UpdateConvoyMarker(std::uint16_t convoy, const CKonvoi* k, std::int32_t markerValue, std::int32_t flagKind);
    // Without fade the marker goes at the next draw end; with fade at the first draw end after it has faded out.
    void RemoveConvoyMarker(std::uint16_t convoy, bool fade);
    // A new array (delete[]) of the numbers in ascending order, and their count; 0 and nothing allocated when
    // there are none.
    std::uint32_t GetConvoyMarkerIds(std::uint16_t*& ids) const;
    void HighlightConvoyMarker(std::uint16_t convoy, std::int32_t markerValue);
    void UnhighlightConvoyMarker(std::uint16_t convoy);
    // The convoys whose markers the point (display pixels) hits, in x order.
    void FindConvoysAt(std::int32_t x, std::int32_t y, std::vector<std::uint16_t>& convoys, std::int32_t size) const;
    CSeekarteSchiff* FindConvoyMarker(std::uint16_t convoy) const;
    const SConvoyRecord* FindConvoyRecord(std::uint16_t convoy) const;
    bool IsConvoyRemovalPending(std::uint16_t convoy) const { return m_removals.count(convoy) != 0; }

    // Routes.
    void AddRouteMarker(std::uint16_t convoy, const CRoutePoints* route);
    void UpdateRouteMarker(std::uint16_t convoy, const CRoutePoints* route);
    void QueueRouteRemoval(std::uint16_t convoy);
    std::int32_t GetRouteMarkerCount() const;
    // 65535 for an index outside the entries.
    std::uint16_t GetRouteMarkerId(std::int32_t index) const;

    // Sea signs: the kind in the high byte, the sign number's low 16 bits. A second add for a live key changes
    // nothing.
    void AddSeaSign(std::uint32_t kind, std::uint32_t number, std::int32_t x, std::int32_t y, std::int32_t hotX,
                    std::int32_t hotY);
    void MoveSeaSign(std::uint32_t kind, std::uint32_t number, std::int32_t x, std::int32_t y, std::int32_t hotX,
                     std::int32_t hotY);
    void PlaySeaSignAnimation(std::uint32_t kind, std::uint32_t number);
    void SetSeaSignTooltip(std::uint32_t kind, std::uint32_t number, const std::u16string& text);
    // The draw colour of the sign's static.
    void SetSeaSignColour(std::uint32_t kind, std::uint32_t number, std::uint32_t colour);
    void RemoveSeaSign(std::uint32_t kind, std::uint32_t number);
    void RemoveSeaSignsOfKind(std::uint32_t kind);
    // Leaves the rectangle as it was for a kind without template.
    void GetSeaSignTemplateRect(std::uint32_t kind, NK2dLib::CScreenRect& rect) const;
    // Storms and calms to the front of the chart's children, pirates to the back.
    void RestackSeaSigns();
    NK2dLib::CDrawable* FindSeaSign(std::uint32_t kind, std::uint32_t number) const;
    static std::uint32_t SeaSignKey(std::uint32_t kind, std::uint32_t number) { return kind | (number & 0xFFFFu); }
    void ClearReserveLayer();

    // The view origin and size.
    void GetVisibleArea(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;
    NK2dLib::CScreenPoint GetViewOrigin() const { return m_viewOrigin; }

    void ShowMiniSelection(bool shown);
    void ClearMiniSelection();
    void RaiseMiniSelection();
    CSeekarteMiniSelection* GetMiniSelection() const { return m_miniSelection; }

    // Stored for the controller; nothing here depends on them.
    void SetInputEnabled(bool enabled) { m_input = enabled; }
    void SetScrollEnabled(bool enabled) { m_scroll = enabled; }
    bool IsInputEnabled() const { return m_input; }
    bool IsScrollEnabled() const { return m_scroll; }
    // Set while the right button is down on the chart; the selected convoy then shows its own colour.
    bool IsRightButtonDown() const { return m_rightButtonDown; }
    bool IsLeftButtonDown() const { return m_leftButtonDown; }
    // The mouse over the chart, in screen pixels; the chart has no hover looks, it only keeps the point.
    void Hover(std::int32_t x, std::int32_t y)
    {
        m_hoverX = x;
        m_hoverY = y;
        ++m_hovers;
    }
    std::uint32_t GetHoverCount() const { return m_hovers; }
    std::int32_t GetHoverX() const { return m_hoverX; }
    std::int32_t GetHoverY() const { return m_hoverY; }

    CSeekarte* GetChart() const;
    CSeamapClouds* GetClouds() const { return m_clouds; }
    const CViewportItemList& GetLayer(ELayer layer) const { return *m_layers[layer]; }
    const std::string& GetMapDir() const { return m_mapDir; }
    NK2dLib::CDrawable* GetSignTemplate(std::uint32_t kind) const;
    NK2dLib::CDrawable* GetCrossTemplate() const { return m_crossTemplate; }

    SigC::Connection ConnectSeaClicked(const SigC::Slot3<void, std::int32_t, std::int32_t, std::uint32_t>& slot);
    SigC::Connection ConnectTownClicked(const SigC::Slot2<void, std::uint8_t, std::uint32_t>& slot);
    SigC::Connection
    ConnectConvoysClicked(const SigC::Slot2<void, const std::vector<std::uint16_t>&, std::uint32_t>& slot);
    SigC::Connection ConnectMouseMoved(const SigC::Slot3<void, std::int32_t, std::int32_t, std::uint32_t>& slot);

    // (kind, key, 1 shown or 0 hidden).
    SigC::Signal3<void, std::uint32_t, std::uint32_t, std::uint32_t> seaSignVisibilityChanged;
    // (kind, sign number).
    SigC::Signal2<void, std::uint32_t, std::uint32_t> seaSignAnimationFinished;
    SigC::Signal2<void, std::int32_t, std::int32_t> viewMoved;
    // (button code, convoy) of the mini selection.
    SigC::Signal2<void, std::uint32_t, std::uint16_t> miniSelectionChosen;
    // (x, y, 1 left or 2 right).
    SigC::Signal3<void, std::int32_t, std::int32_t, std::uint32_t> seaClicked;
    // (town, 1 left or 2 right, + 4 with Ctrl, + 8 with Shift).
    SigC::Signal2<void, std::uint8_t, std::uint32_t> townClicked;
    SigC::Signal1<void, std::uint8_t> townButtonClicked;
    // (the convoys under the mouse in x order, flags as for towns).
    SigC::Signal2<void, const std::vector<std::uint16_t>&, std::uint32_t> convoysClicked;
    // (x, y, 1 left and 2 right held).
    SigC::Signal3<void, std::int32_t, std::int32_t, std::uint32_t> mouseMoved;
    // The centring request of the chart's minimap (x, y), which nothing of the chart raises yet.
    SigC::Signal2<void, std::int32_t, std::int32_t> minimapCentre;

    // The frame update and the removals, as the chart's draw begin and draw end run them.
    void UpdateFrame();
    void ProcessRemovals();

private:
    static std::uint32_t KeyFlags(std::uint32_t button);
    const CKonvoi* FollowedConvoy() const;
    void RepositionConvoys();
    void PlaceConvoy(std::uint16_t convoy, CSeekarteSchiff& marker, const CKonvoi& k);
    void OnConvoyClicked(std::uint32_t button);
    const SSignKind* SignKind(std::uint32_t kind) const;
    void FindSignTemplates(bool firstLayout);
    CTaggedPoint* AddEntry(ELayer layer, NK2dLib::CDrawable* drawable, std::uint32_t key,
                           const NK2dLib::CScreenPoint& position);
    std::int32_t FindEntry(ELayer layer, std::uint32_t key) const;
    // Takes the entry out of every list of the layer and frees it; its drawable is destroyed.
    void RemoveEntry(ELayer layer, std::int32_t index);
    void RemoveConvoyRecord(std::uint16_t convoy);
    bool OnTooltip(NK2dLib::CTooltipMessage& message) const;

    NK2dLib::CDrawable* m_layout = nullptr;
    NK2dLib::CScreenPoint m_viewOrigin;
    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewHeight = 0;
    std::string m_mapDir;
    NK2dLib::CDrawable* m_townTemplate = nullptr;
    NK2dLib::CDrawable* m_crossTemplate = nullptr;
    std::array<NK2dLib::CDrawable*, 14> m_signTemplates{};
    std::vector<std::uint16_t> m_routeRemovals;
    bool m_rightButtonDown = false;
    bool m_leftButtonDown = false;
    bool m_input = false;
    bool m_scroll = true;
    std::uint32_t m_hovers = 0;
    std::int32_t m_hoverX = 0;
    std::int32_t m_hoverY = 0;
    CSeekarteMiniSelection* m_miniSelection = nullptr;
    CSeamapClouds* m_clouds = nullptr;
    std::array<std::unique_ptr<CViewportItemList>, LAYER_COUNT> m_layers;
    std::map<std::uint16_t, std::unique_ptr<SConvoyRecord>> m_records;
    // The records whose removal was asked for; owned by m_records.
    std::map<std::uint16_t, SConvoyRecord*> m_removals;
};
