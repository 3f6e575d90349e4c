#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"
#include "ScreenRect.h"
#include "TextIds.h"
#include "ViewportItemList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NK2dLib
{
class CButton;
class CSlider;
class CTextBoxEx;
} // namespace NK2dLib
class CNachrichtContainer;
class CLogbuchNachrichtenScreen;

// A card of the log-book roll as its opener fills it; the roll keeps a copy.
struct CNachrichtEintrag
{
    static constexpr std::int32_t MaxButtons = 3;

    std::int32_t id = -1;
    std::u16string headline;
    std::uint8_t headlineShown = 0;
    // Copied with the record; the roll does not read it.
    std::uint8_t secondFlag = 0;
    std::u16string body;
    std::u16string town;
    std::uint8_t townShown = 0;
    std::u16string date;
    std::uint8_t dateShown = 0;
    // Also moves the town line to the headline's x.
    std::uint8_t trashShown = 0;
    // More than three are cut to three.
    std::int32_t buttonCount = 0;
    std::array<std::u16string, MaxButtons> buttonCaptions;
    // The pool index of the news message whose type picks the card's symbol.
    std::uint32_t symbol = 0;
};

// One built card: its container, its rectangle, its place in the roll's content and the place it slides to.
struct RollEntry
{
    CNachrichtContainer* card = nullptr;
    std::int32_t id = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    NK2dLib::CScreenPoint position;
    NK2dLib::CScreenPoint target;
    bool slide = false;
};

// Sees every wheel message of the application and scrolls the roll by 30 pixels a notch of 120.
class RollWheelFilter : public NK2dLib::CObject
{
public:
    explicit RollWheelFilter(CLogbuchNachrichtenScreen& roll);
    // Leaves the application's filters.
    ~RollWheelFilter() override;
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    std::int16_t GetAccumulator() const { return m_accumulator; }

private:
    CLogbuchNachrichtenScreen& m_roll;
    NK2dLib::CObject* m_watched = nullptr;
    std::int16_t m_accumulator = 0;
};

// The log book's scrolling roll of message cards. Its opener adds and removes the records; the roll builds each
// card from the templates of its layout at the start of its next drawing, stacks the cards in the order added,
// shows only those inside its window, clips their drawing to it and slides the cards below a removed one up.
// Four tabs, two shown at a time: unread and read, or trade routes and pirates.
class CLogbuchNachrichtenScreen : public ScreenController
{
public:
    static constexpr std::int32_t WheelNotch = 120;
    static constexpr std::int32_t WheelStep = 30;
    static constexpr std::uint32_t NothingUnreadText = NTextIds::LogbookNothingUnread;
    static constexpr std::uint32_t NothingReadText = NTextIds::LogbookNothingRead;

    explicit CLogbuchNachrichtenScreen(int argument = 1);
    // Clears every card first.
    ~CLogbuchNachrichtenScreen() override;

    // "scripts/Nachrichten_Rolle_800x600.screen" under the parent; nothing bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;
    // Sees the screen's and every card's messages and consumes none: a drawing of the screen builds and slides
    // the cards, a card's drawing is clipped to the roll window, a move of the screen moves the window.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    void AddMessage(const CNachrichtEintrag& record);
    bool HasMessage(std::int32_t id) const;
    // With the slide flag the cards below move up into the gap over some drawings; without it they jump.
    void RemoveMessage(std::int32_t id, bool slide);
    std::int32_t GetMessageCount() const;
    // Built cards in roll order, then the pending records; -1 outside.
    std::int32_t GetMessageIdAt(std::int32_t index) const;
    void ClearMessages();

    // Mode 0 and 1 the unread and read tabs (with their nothing-texts), 2 the trade-route and pirate tabs; the
    // tab is 0 or 1 (above 1 counts as 0) and selects without a signal.
    void SetMode(std::int32_t mode, std::int32_t tab);
    void ShowReadButton(bool shown);
    void ShowUnreadButton(bool shown);
    void SetUnreadButtonText(const std::u16string& text);
    void ShowNothingText(bool shown);
    void SetCaption(bool shown, const std::u16string& text);
    // Cards with their symbol and without separator; set before the first card.
    void SetSymbolMode(bool on) { m_symbolMode = on; }

    // "scripts\menu\Log_*.anim" of the news message at that pool index; the default one for an index outside
    // the pool.
    static const char* SymbolFile(std::uint32_t messageIndex);

    // The scroll handlers of the slider (committed, and while dragged or by the wheel).
    void OnSliderChanged(int value);
    void OnSliderChanging(int value);

    std::int32_t GetMode() const { return m_mode; }
    std::int32_t GetScrollOffset() const { return m_scrollOffset; }
    const NK2dLib::CScreenRect& GetRollWindow() const { return m_window; }
    const std::vector<CNachrichtEintrag>& GetPending() const { return m_pending; }
    const std::vector<RollEntry>& GetCards() const { return m_cards; }
    const CViewportItemList& GetViewport() const { return m_viewport; }
    NK2dLib::CSlider* GetSlider() const { return m_slider; }
    const ButtonGroup& GetTabs() const { return m_tabs; }
    RollWheelFilter* GetWheelFilter() const { return m_wheel.get(); }
    // The header block of a card: the size template's width and height.
    std::int32_t GetHeaderWidth() const { return m_headerWidth; }
    std::int32_t GetHeaderHeight() const { return m_headerHeight; }
    // What the opener last set, shown or not.
    const std::u16string& GetCaption() const { return m_caption; }
    bool IsCaptionShown() const { return m_captionShown; }
    const std::u16string& GetUnreadButtonText() const { return m_unreadText; }
    bool IsNothingTextShown() const { return m_nothingShown; }
    bool IsReadButtonShown() const { return m_readShown; }
    bool IsUnreadButtonShown() const { return m_unreadShown; }

    SigC::Signal2<void, std::int32_t, std::int32_t> buttonClicked;
    SigC::Signal1<void, std::int32_t> trashClicked;
    SigC::Signal_ unreadTabSelected;
    SigC::Signal_ readTabSelected;
    SigC::Signal_ tradeRoutesTabSelected;
    SigC::Signal_ piratesTabSelected;

private:
    // Where a card's parts go, measured before it is built.
    struct SCardLayout
    {
        NK2dLib::CScreenPoint base;
        NK2dLib::CScreenPoint headline;
        NK2dLib::CScreenPoint town;
        NK2dLib::CScreenPoint date;
        std::int32_t bodyHeight = 0;
        std::int32_t buttonCount = 0;
        std::array<NK2dLib::CScreenPoint, CNachrichtEintrag::MaxButtons> buttons{};
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    SCardLayout Measure(const CNachrichtEintrag& record) const;
    void BuildPending();
    void BuildCard(const CNachrichtEintrag& record);
    void Slide();
    void UpdateSliderRange();
    void UpdateWindow();
    void OnTabChosen(std::int32_t tab);
    NK2dLib::CDrawable* CloneInto(NK2dLib::CDrawable* model, const std::string& name, NK2dLib::CDrawable* card,
                                  const NK2dLib::CScreenPoint& at, bool shown);
    void ForgetControls();

    ButtonGroup m_tabs;
    std::array<NK2dLib::CButton*, 4> m_tabButtons{};
    NK2dLib::CSlider* m_slider = nullptr;
    std::int32_t m_scrollOffset = 0;
    std::array<NK2dLib::CDrawable*, CNachrichtEintrag::MaxButtons> m_buttonTemplates{};
    NK2dLib::CDrawable* m_trashTemplate = nullptr;
    NK2dLib::CDrawable* m_headlineTemplate = nullptr;
    NK2dLib::CDrawable* m_townTemplate = nullptr;
    NK2dLib::CDrawable* m_dateTemplate = nullptr;
    NK2dLib::CTextBoxEx* m_bodyTemplate = nullptr;
    NK2dLib::CDrawable* m_symbolTemplate = nullptr;
    NK2dLib::CDrawable* m_separatorTemplate = nullptr;
    NK2dLib::CDrawable* m_captionText = nullptr;
    NK2dLib::CDrawable* m_nothingText = nullptr;
    NK2dLib::CDrawable* m_windowHelper = nullptr;
    NK2dLib::CScreenPoint m_headlineOffset;
    NK2dLib::CScreenPoint m_townOffset;
    NK2dLib::CScreenPoint m_dateOffset;
    std::int32_t m_headerWidth = 0;
    std::int32_t m_headerHeight = 0;
    NK2dLib::CScreenRect m_window;
    // The screen's place on the display.
    NK2dLib::CScreenPoint m_screenOrigin;
    std::vector<CNachrichtEintrag> m_pending;
    std::vector<RollEntry> m_cards;
    std::vector<std::int32_t> m_sliding;
    CViewportItemList m_viewport{0, 0};
    bool m_symbolMode = false;
    std::unique_ptr<RollWheelFilter> m_wheel;
    std::int32_t m_mode = 0;
    bool m_filtering = false;
    // The clip rectangle a card's drawing found, put back after it.
    NK2dLib::CScreenRect m_savedClip;

    std::u16string m_caption;
    bool m_captionShown = false;
    std::u16string m_unreadText;
    bool m_nothingShown = false;
    bool m_readShown = true;
    bool m_unreadShown = true;
};
