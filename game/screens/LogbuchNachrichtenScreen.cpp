/*
 * Shows messages as cards in a roll that scrolls vertically. AddMessage queues a record; when the
 * screen is about to draw, FilterMessage has BuildPending turn the queue into cards and Slide move
 * up those below a removed one. m_cards and m_viewport.items hold the cards in the same order, and
 * the indices of one are used for the other. The slider and the wheel filter both end in
 * OnSliderChanged, which moves the viewport's view instead of the cards. Clicks on cards and tabs
 * leave as signals.
 */
#include "LogbuchNachrichtenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "FrameCounter.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "Nachricht.h"
#include "NachrichtContainer.h"
#include "NachrichtenListe.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ScreenText.h"
#include "Slider.h"
#include "Static.h"
#include "TextBoxEx.h"
#include "TextTable.h"

#include <algorithm>
#include <cstdio>

using namespace NK2dLib;

namespace
{
// The order is shared by m_tabButtons, the signal list in OnTabChosen and the indices in SetMode,
// so they have to change together.
constexpr std::array<const char*, 4> kTabNames = {"S0000_Nachrichten_Btn_Ungelesen", "S0000_Nachrichten_Btn_Gelesen",
                                                  "S0000_Nachrichten_Btn_Handelsrouten",
                                                  "S0000_Nachrichten_Btn_Vendral"};
constexpr const char* kDefaultSymbol = "scripts\\menu\\Log_Default.anim";

// A format with a single conversion ignores the second number. Names are cut at 95 characters.
std::string Named(const char* format, std::int32_t a, std::int32_t b = 0)
{
    char name[96];
    std::snprintf(name, sizeof name, format, static_cast<int>(a), static_cast<int>(b));
    return name;
}

// Null counts as 0, here and in HeightOf, so a template the layout lacks takes no room in the
// measurements.
std::int32_t WidthOf(const CDrawable* drawable)
{
    return drawable ? drawable->GetRect().Width() : 0;
}

std::int32_t HeightOf(const CDrawable* drawable)
{
    return drawable ? drawable->GetRect().Height() : 0;
}

void SetVisibleOnChange(CDrawable* drawable, bool shown)
{
    if (drawable && drawable->IsVisible() != shown)
        drawable->SetVisible(shown);
}

// A missing symbol file leaves the card without its symbol.
void LoadSymbol(CStatic& symbol, const char* file)
{
    try
    {
        symbol.GetAnimation().Load(file);
    }
    catch (NGantrova::IBaseException* exception)
    {
        // The exception is thrown as a pointer, so the handler has to release it.
        exception->Delete();
    }
}

// The place relative to the origin; a missing drawable sits on the origin itself.
CScreenPoint Offset(const CDrawable* drawable, const CScreenPoint& origin)
{
    return drawable ? CScreenPoint(drawable->GetPosition().x - origin.x, drawable->GetPosition().y - origin.y)
                    : CScreenPoint(0, 0);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The wheel

RollWheelFilter::RollWheelFilter(CLogbuchNachrichtenScreen& roll) : CObject("", nullptr), m_roll(roll)
{
    if (g_pApplication)
    {
        // The application is remembered so that the destructor can tell whether it is still the
        // current one.
        m_watched = g_pApplication;
        m_watched->AddMessageFilter(this);
    }
}

RollWheelFilter::~RollWheelFilter()
{
    // An application that is gone or replaced must not be touched through the old pointer.
    if (m_watched && m_watched == g_pApplication)
        m_watched->RemoveMessageFilter(this);
}

bool RollWheelFilter::FilterMessage(CObject*, CMessage& message)
{
    if (message.GetType() != MSG_MOUSEWHEEL)
        return false;
    CSlider* slider = m_roll.GetSlider();
    // The movement is subtracted, so a positive wheel value lowers the slider and scrolls towards
    // the top.
    m_accumulator = static_cast<std::int16_t>(m_accumulator - static_cast<CMouseMessage&>(message).GetWheel());
    // Smaller movements add up until a whole notch is reached in either direction.
    if (m_accumulator > -CLogbuchNachrichtenScreen::WheelNotch && m_accumulator < CLogbuchNachrichtenScreen::WheelNotch)
        return false;
    // Multiplying before dividing keeps parts of a notch: one and a half notches give one and a
    // half steps, rounded towards zero. That is why the accumulator can be emptied completely
    // afterwards.
    const std::int32_t step =
        m_accumulator * CLogbuchNachrichtenScreen::WheelStep / CLogbuchNachrichtenScreen::WheelNotch;
    m_accumulator = 0;
    if (!slider)
        return false;
    // std::clamp needs a lower bound that is not above the upper one, which the inner max ensures.
    const std::int32_t value = std::clamp(slider->GetValue() + step, slider->GetMinimum(),
                                          std::max(slider->GetMinimum(), slider->GetMaximum()));
    slider->SetValue(value, true);
    // Called directly so that the cards follow at once. If the slider has reported the same value
    // already, OnSliderChanged returns early.
    m_roll.OnSliderChanging(value);
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// The roll

CLogbuchNachrichtenScreen::CLogbuchNachrichtenScreen(int) {}

CLogbuchNachrichtenScreen::~CLogbuchNachrichtenScreen()
{
    // Takes the roll's filter off the cards while the object is still whole; the wheel filter
    // follows because it holds a reference to the roll.
    ClearMessages();
    m_wheel.reset();
}

void CLogbuchNachrichtenScreen::Init(CDrawable* parent)
{
    CDrawable* screen = LoadScreen(parent, "scripts/Nachrichten_Rolle_800x600.screen");
    if (!screen)
        return;
    screen->AddMessageFilter(this);
    m_filtering = true;
    // The old filter has to sign off before a new one signs on; the assignment alone would
    // construct the new one first.
    m_wheel.reset();
    m_wheel = std::make_unique<RollWheelFilter>(*this);

    m_slider = FindControl<CSlider>("S0000_Nachrichten_Slider");
    for (std::size_t i = 0; i < kTabNames.size(); ++i)
    {
        m_tabButtons[i] = FindControl<CButton>(kTabNames[i]);
        m_tabs.AddButton(m_tabButtons[i]);
    }
    m_tabs.selectionChanged.connect(SigC::slot(*this, &CLogbuchNachrichtenScreen::OnTabChosen));
    if (m_slider)
    {
        m_slider->ConnectValueChanged(SigC::slot(*this, &CLogbuchNachrichtenScreen::OnSliderChanged));
        m_slider->ConnectValueChanging(SigC::slot(*this, &CLogbuchNachrichtenScreen::OnSliderChanging));
        // The cards are seen in the area left of the slider and as high as it. A slider at 560, 40
        // with a height of 400 gives a view of 560 by 400, offset by 0, 40.
        m_viewport.view = {0, 0, m_slider->GetPosition().x, HeightOf(m_slider)};
        m_viewport.offset = CScreenPoint(0, m_slider->GetPosition().y);
    }
    m_viewport.dirty = true;

    // Only the helper's place and size are used, for the clip window and the left edge of the
    // cards.
    m_windowHelper = FindControl("S0000_Nachrichten_Window_Size_Helper");
    SetVisibleOnChange(m_windowHelper, false);
    if (m_slider)
    {
        m_slider->SetMinimum(0);
        m_slider->SetMaximum(0);
    }

    // The layout counts from 1, the array from 0: index 0 is "Tmpl_01".
    for (std::int32_t i = 0; i < CNachrichtEintrag::MaxButtons; ++i)
        m_buttonTemplates[static_cast<std::size_t>(i)] =
            FindControl(Named("S0000_Nachrichten_Button_Tmpl_%02d", i + 1));
    m_trashTemplate = FindControl("S0000_Nachrichten_Muelleimer_Tmpl");
    m_headlineTemplate = FindControl("S0000_Nachrichten_Ueberschrift_Tmpl");
    m_bodyTemplate = FindControl<CTextBoxEx>("S0000_Nachrichten_Text_Tmpl");
    m_captionText = FindControl("Nachrichten_Caption");
    m_symbolTemplate = FindControl<CStatic>("Nachrichten_Symbol_Tmpl");
    m_separatorTemplate = FindControl<CStatic>("Nachrichten_Trennbalken_Tmpl");
    m_townTemplate = FindControl("S0000_Nachrichten_Stadt_Tmpl");
    m_dateTemplate = FindControl("S0000_Nachrichten_Datum_Tmpl");
    m_nothingText = FindControl("S0000_Nachrichten_Nothing_Text");
    // The models stay hidden; CloneInto decides for each clone whether it shows.
    for (CDrawable* hidden : m_buttonTemplates)
        SetVisibleOnChange(hidden, false);
    for (CDrawable* hidden :
         {m_trashTemplate, m_headlineTemplate, static_cast<CDrawable*>(m_bodyTemplate), m_captionText, m_symbolTemplate,
          m_separatorTemplate, m_townTemplate, m_dateTemplate, m_nothingText})
        SetVisibleOnChange(hidden, false);

    // This control stands for the card's header: its size becomes the header's, and headline, town
    // and date are kept relative to its corner. With it at 60, 20 and the headline at 65, 24, the
    // offset is 5, 4. Once measured it is no longer needed.
    if (CDrawable* size = FindControl("S0000_Nachrichten_Ueberschrift_Size_Tmpl"))
    {
        SetVisibleOnChange(size, false);
        const CScreenPoint origin = size->GetPosition();
        m_headlineOffset = Offset(m_headlineTemplate, origin);
        m_townOffset = Offset(m_townTemplate, origin);
        m_dateOffset = Offset(m_dateTemplate, origin);
        m_headerWidth = WidthOf(size);
        m_headerHeight = HeightOf(size);
        size->Destroy();
    }

    // The origin in screen coordinates is the parent's place plus the screen's own position; a
    // parent that is no drawable adds nothing.
    const CScreenPoint at = screen->GetPosition();
    CScreenPoint origin(0, 0);
    if (auto* owner = dynamic_cast<CDrawable*>(screen->GetParent()))
        owner->LocalToScreen(origin);
    m_screenOrigin = CScreenPoint(origin.x + at.x, origin.y + at.y);
    UpdateWindow();

    if (m_slider)
    {
        m_slider->SetValue(0, true);
        for (CButton* arrow : {m_slider->GetIncreaseButton(), m_slider->GetDecreaseButton()})
            if (arrow)
                arrow->SetEnabled(true);
        m_slider->SetFlags(m_slider->GetFlags() & ~CSlider::kFlagAutoDisable);
        m_slider->SetLineSteps(10);
        m_slider->SetPageSteps(10);
        // A first range of 0 to 10, replaced by UpdateSliderRange as soon as a card is built.
        m_slider->SetMinimum(0);
        m_slider->SetMaximum(10);
    }
    m_scrollOffset = 0;
    // Comes last because it needs the tab buttons and the text for an empty roll to be bound. The
    // roll starts with the unread messages.
    SetMode(0, 0);
}

void CLogbuchNachrichtenScreen::Close()
{
    // The order counts: the filter comes off while the screen exists, and ClearMessages still uses
    // the slider that ForgetControls drops.
    if (m_filtering && GetScreen())
        GetScreen()->RemoveMessageFilter(this);
    m_filtering = false;
    m_wheel.reset();
    ClearMessages();
    m_tabs.Clear();
    ForgetControls();
    ScreenController::Close();
}

void CLogbuchNachrichtenScreen::ForgetControls()
{
    m_tabButtons.fill(nullptr);
    m_buttonTemplates.fill(nullptr);
    m_slider = nullptr;
    m_trashTemplate = m_headlineTemplate = m_townTemplate = m_dateTemplate = nullptr;
    m_bodyTemplate = nullptr;
    m_symbolTemplate = m_separatorTemplate = m_captionText = m_nothingText = m_windowHelper = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Records and cards

void CLogbuchNachrichtenScreen::AddMessage(const CNachrichtEintrag& record)
{
    // The card is built when the screen next draws, so records may also be added before Init.
    m_pending.push_back(record);
}

bool CLogbuchNachrichtenScreen::HasMessage(std::int32_t id) const
{
    // A record counts from the moment it is queued, not only once it has a card.
    return std::any_of(m_pending.begin(), m_pending.end(), [id](const CNachrichtEintrag& r) { return r.id == id; }) ||
           std::any_of(m_cards.begin(), m_cards.end(), [id](const RollEntry& e) { return e.id == id; });
}

std::int32_t CLogbuchNachrichtenScreen::GetMessageCount() const
{
    return static_cast<std::int32_t>(m_cards.size() + m_pending.size());
}

std::int32_t CLogbuchNachrichtenScreen::GetMessageIdAt(std::int32_t index) const
{
    if (index < 0)
        return -1;
    // Cards come first, then the queue: with three cards and two waiting records, index 3 is the
    // first waiting one and index 5 gives -1.
    const auto at = static_cast<std::size_t>(index);
    if (at < m_cards.size())
        return m_cards[at].id;
    if (at - m_cards.size() < m_pending.size())
        return m_pending[at - m_cards.size()].id;
    return -1;
}

void CLogbuchNachrichtenScreen::ClearMessages()
{
    m_pending.clear();
    m_sliding.clear();
    for (const RollEntry& entry : m_cards)
        if (entry.card)
        {
            // The filter goes first, so the card's destruction sends nothing to the roll.
            entry.card->RemoveMessageFilter(this);
            static_cast<CDrawable*>(entry.card)->Destroy();
        }
    m_cards.clear();
    // Removing from the end leaves the indices of the remaining items unchanged.
    while (!m_viewport.items.empty())
        m_viewport.RemoveItem(static_cast<std::int32_t>(m_viewport.items.size()) - 1);
    if (m_slider)
    {
        m_slider->SetMinimum(0);
        m_slider->SetMaximum(0);
    }
}

void CLogbuchNachrichtenScreen::RemoveMessage(std::int32_t id, bool slide)
{
    std::erase(m_sliding, id);
    const auto found = std::find_if(m_cards.begin(), m_cards.end(), [id](const RollEntry& e) { return e.id == id; });
    // The index is valid for the viewport too, since BuildCard appends to both lists together.
    // Both removals therefore have to happen in the same call.
    const auto index = static_cast<std::int32_t>(found - m_cards.begin());
    if (found != m_cards.end())
        m_viewport.RemoveItem(index);
    // A record still waiting under this id goes as well, whether or not a card was found.
    std::erase_if(m_pending, [id](const CNachrichtEintrag& r) { return r.id == id; });
    if (found == m_cards.end())
        return;

    // Copied because the entry is erased before the slider's range is shortened.
    const std::int32_t height = found->height;
    for (auto below = found + 1; below != m_cards.end(); ++below)
    {
        // A card still on its way keeps the rest of its way: the gaps add up.
        const bool moving = std::find(m_sliding.begin(), m_sliding.end(), below->id) != m_sliding.end();
        // Three cards of height 100 lie at 0, 100 and 200. Removing the first gives the others the
        // targets 0 and 100; removing the second while they move takes the third's target from 100
        // to 0, wherever it is just then.
        const CScreenPoint from = moving ? below->target : below->position;
        below->target = CScreenPoint(from.x, from.y - height);
        // Without sliding the card is still listed, and Slide puts it on its target in one step at
        // the next draw.
        below->slide = slide;
        if (!moving)
            m_sliding.push_back(below->id);
    }
    if (found->card)
    {
        found->card->RemoveMessageFilter(this);
        static_cast<CDrawable*>(found->card)->Destroy();
    }
    m_cards.erase(found);
    if (m_slider)
    {
        m_slider->SetMaximum(std::max(m_slider->GetMinimum(), m_slider->GetMaximum() - height));
        // A roll scrolled further than it now reaches comes back to its end.
        if (m_slider->GetValue() > m_slider->GetMaximum())
        {
            m_slider->SetValue(m_slider->GetMaximum(), true);
            // The scroll offset and the visible cards have to follow the shortened range at once.
            OnSliderChanging(m_slider->GetValue());
        }
    }
}

const char* CLogbuchNachrichtenScreen::SymbolFile(std::uint32_t messageIndex)
{
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    // The opener names a pool record; an index past the pool reads nothing.
    const CNachricht* message =
        messageIndex < pool.GetCapacity() ? pool.GetRecord(static_cast<std::uint16_t>(messageIndex)) : nullptr;
    if (!message)
        return kDefaultSymbol;
    // Several types share a symbol, and a type not listed gets the default one.
    switch (message->type)
    {
    case 18:
    case 305:
        return "scripts\\menu\\Log_Aufstieg.anim";
    case 300:
        return "scripts\\menu\\Log_Seuche.anim";
    case 301:
        return "scripts\\menu\\Log_Goldfund.anim";
    case 302:
    case 314:
        return "scripts\\menu\\Log_Schiffe.anim";
    case 304:
        // One type with two symbols: the third parameter decides, with 1 for the first file and
        // any other value for the second.
        return message->parameters[2] == 1 ? "scripts\\menu\\Log_Krieg.anim" : "scripts\\menu\\Log_Frieden.anim";
    case 306:
        return "scripts\\menu\\Log_VendralVersenkt.anim";
    case 307:
        return "scripts\\menu\\Log_Vendralsieg.anim";
    case 308:
        return "scripts\\menu\\Log_Hungernot.anim";
    case 309:
        return "scripts\\menu\\Log_Annektion.anim";
    case 311:
        return "scripts\\menu\\Log_Indianerangriff.anim";
    case 313:
        return "scripts\\menu\\Log_Piratface.anim";
    default:
        return kDefaultSymbol;
    }
}

// Works out a card's places and size in the card's own coordinates without creating anything.
// BuildCard needs the size before it creates the card.
CLogbuchNachrichtenScreen::SCardLayout CLogbuchNachrichtenScreen::Measure(const CNachrichtEintrag& record) const
{
    SCardLayout layout;
    // The left margin is 80 pixels with symbols and 50 without.
    layout.base = CScreenPoint(m_symbolMode ? 80 : 50, 0);
    const auto at = [&](const CScreenPoint& offset)
    { return CScreenPoint(layout.base.x + offset.x, layout.base.y + offset.y); };
    layout.headline = at(m_headlineOffset);
    layout.town = at(m_townOffset);
    // With a trash button the town starts at the headline's left edge instead of its own offset.
    if (record.trashShown)
        layout.town.x = layout.headline.x;
    layout.date = at(m_dateOffset);

    if (m_bodyTemplate)
    {
        const std::int32_t height = HeightOf(m_bodyTemplate);
        // The hidden body template serves as a measuring box: it gets the header's width, lays the
        // text out, and its lower end plus 5 pixels is the body's height. It is emptied again
        // afterwards so that no text stays in the model.
        m_bodyTemplate->SetSize(m_headerWidth, height);
        m_bodyTemplate->SetText(record.body);
        m_bodyTemplate->UpdateLayout();
        layout.bodyHeight = m_bodyTemplate->GetLayoutBottom() + 5;
        m_bodyTemplate->SetText(std::u16string());
        m_bodyTemplate->DestroySubBoxes();
    }

    // A negative count gives no buttons, and a count above MaxButtons is cut, which keeps the
    // array indices below in range.
    layout.buttonCount = std::clamp(record.buttonCount, 0, CNachrichtEintrag::MaxButtons);
    std::int32_t buttonsBlock = 0;
    if (layout.buttonCount > 0)
    {
        std::int32_t sum = 0;
        std::int32_t tallest = 0;
        for (std::int32_t i = 0; i < layout.buttonCount; ++i)
        {
            sum += WidthOf(m_buttonTemplates[static_cast<std::size_t>(i)]);
            tallest = std::max(tallest, HeightOf(m_buttonTemplates[static_cast<std::size_t>(i)]));
        }
        const std::int32_t gap = std::max(0, m_headerWidth - sum) / layout.buttonCount;
        // The space between the date's lower edge and the header's is used again above the
        // buttons: a header of 60 with a date of height 20 at y 30 gives 10.
        const std::int32_t margin = m_headerHeight - HeightOf(m_dateTemplate) - m_dateOffset.y;
        for (std::int32_t i = 0; i < layout.buttonCount; ++i)
            layout.buttons[static_cast<std::size_t>(i)] =
                at(CScreenPoint((i + 1) * gap, m_headerHeight + layout.bodyHeight + margin));
        buttonsBlock = tallest + margin;
    }
    layout.width = m_headerWidth;
    // Header 60, body 85 and a button block of 34 make 179 with symbols. Without them 50 more are
    // added, in the mode where BuildCard draws a separator below the text.
    layout.height = m_headerHeight + layout.bodyHeight + buttonsBlock + (m_symbolMode ? 0 : 50);
    return layout;
}

CDrawable* CLogbuchNachrichtenScreen::CloneInto(CDrawable* model, const std::string& name, CDrawable* card,
                                                const CScreenPoint& at, bool shown)
{
    // Null is a normal result for a template the layout lacks; the casts in BuildCard pass it
    // through and their tests skip the part.
    if (!model || !g_pDrawableFactory)
        return nullptr;
    CDrawable* clone = g_pDrawableFactory->CloneDrawable(model->GetClassName(), name, card, model);
    if (!clone)
        return nullptr;
    clone->Create();
    clone->SetPosition(at.x, at.y);
    // Set explicitly, because the models are hidden.
    SetVisibleOnChange(clone, shown);
    return clone;
}

// Creates the card with its parts, then enters it in m_cards and in the viewport. The parts are
// children of the card and lie in its coordinates, so moving the card moves them along.
void CLogbuchNachrichtenScreen::BuildCard(const CNachrichtEintrag& record)
{
    CDrawable* screen = GetScreen();
    if (!screen || !g_pDrawableFactory)
        return;
    const SCardLayout layout = Measure(record);
    const std::int32_t id = record.id;
    auto* card = dynamic_cast<CNachrichtContainer*>(
        g_pDrawableFactory->CreateDrawable("CNachrichtContainer", Named("Nachrichten_Conti_%d", id), screen));
    if (!card)
        return;
    CDrawable& drawable = *card;
    const std::int32_t left = m_windowHelper ? m_windowHelper->GetPosition().x : 0;
    drawable.SetSize(layout.width, layout.height);
    // The y of 0 is provisional; the card's place in the roll is kept in its entry and its
    // viewport item.
    drawable.SetPosition(left, 0);
    drawable.Create();
    // Hidden until BuildPending has the viewport decide for the whole batch.
    SetVisibleOnChange(&drawable, false);
    card->AddMessageFilter(this);

    // The clone starts hidden because its place depends on the loaded animation. A control of 64
    // by 64 with a frame of 48 by 48 gets x 8 and y 8 - 10 plus the town's offset.
    if (m_symbolMode && m_symbolTemplate)
        if (auto* symbol = dynamic_cast<CStatic*>(
                CloneInto(m_symbolTemplate, Named("Nachrichten_Symbol_Tmpl_%2i", id), &drawable, {0, 0}, false)))
        {
            LoadSymbol(*symbol, SymbolFile(record.symbol));
            const CScreenRect frame = symbol->GetAnimation().GetFrameRect();
            symbol->SetPosition((WidthOf(symbol) - frame.Width()) / 2,
                                (HeightOf(symbol) - frame.Height()) / 2 - 10 + m_townOffset.y);
            SetVisibleOnChange(symbol, true);
        }

    ShowScreenText(CloneInto(m_headlineTemplate, Named("Nachrichten_Ueberschrift_%d", id), &drawable, layout.headline,
                             record.headlineShown != 0),
                   record.headline);
    ShowScreenText(
        CloneInto(m_townTemplate, Named("Nachrichten_Stadt_%d", id), &drawable, layout.town, record.townShown != 0),
        record.town);
    ShowScreenText(
        CloneInto(m_dateTemplate, Named("Nachrichten_Datum_%d", id), &drawable, layout.date, record.dateShown != 0),
        record.date);

    // The button stands 30 pixels left of the text, at x 50 with symbols and 20 without. The click
    // carries the record's id, which still fits after other cards have gone.
    if (auto* trash =
            dynamic_cast<CButton*>(CloneInto(m_trashTemplate, Named("Nachrichten_Muell_%d", id), &drawable,
                                             {layout.base.x - 30, layout.headline.y}, record.trashShown != 0)))
        trash->ConnectClicked([this, id] { trashClicked.emit(id); }, false);

    // The text begins 5 pixels above the header's lower edge, and the separator's place below
    // takes the same 5 off.
    if (auto* body = dynamic_cast<CTextBoxEx*>(CloneInto(m_bodyTemplate, Named("Nachrichten_Text_%d", id), &drawable,
                                                         {layout.base.x, layout.base.y + m_headerHeight - 5}, true)))
    {
        body->SetSize(m_symbolMode ? layout.width - 15 : layout.width, layout.bodyHeight);
        body->SetText(record.body);
        body->UpdateLayout();
    }

    if (!m_symbolMode && m_separatorTemplate)
        CloneInto(m_separatorTemplate, Named("Nachrichten_Trennbalken_%d", id), &drawable,
                  {layout.base.x + (m_headerWidth - WidthOf(m_separatorTemplate)) / 2,
                   layout.base.y + m_headerHeight - 5 + layout.bodyHeight + 10},
                  true);

    for (std::int32_t i = 0; i < layout.buttonCount; ++i)
        if (auto* button = dynamic_cast<CButton*>(CloneInto(m_buttonTemplates[static_cast<std::size_t>(i)],
                                                            Named("Nachrichten_Button_%d_%d", id, i), &drawable,
                                                            layout.buttons[static_cast<std::size_t>(i)], true)))
        {
            button->SetText(record.buttonCaptions[static_cast<std::size_t>(i)]);
            // Both the id and the button's number are captured by value, since the loop variable
            // and the record do not outlive the build.
            button->ConnectClicked([this, id, i] { buttonClicked.emit(id, i); }, false);
        }

    RollEntry entry;
    entry.card = card;
    entry.id = id;
    entry.width = layout.width;
    entry.height = layout.height;
    // The first card starts at 0, each further one at the lower edge of the one before: a card at
    // 100 with a height of 179 puts the next at 279.
    entry.position = m_cards.empty()
                         ? CScreenPoint(left, 0)
                         : CScreenPoint(m_cards.back().position.x, m_cards.back().position.y + m_cards.back().height);
    // Equal position and target mean that the card is at rest.
    entry.target = entry.position;
    m_cards.push_back(entry);

    auto* item = new CTaggedPoint;
    item->drawable = card;
    // The id is the key by which Slide later moves the item.
    item->key = static_cast<std::uint32_t>(id);
    item->position = entry.position;
    item->flags = CTaggedPoint::kMayShow;
    m_viewport.items.push_back(item);
    // The map holds the item's index, so the item has to be in the list before the size is read.
    m_viewport.byX.emplace(item->position.x, static_cast<std::int32_t>(m_viewport.items.size()) - 1);
    m_viewport.dirty = true;
}

void CLogbuchNachrichtenScreen::UpdateSliderRange()
{
    if (!m_slider || m_cards.empty())
        return;
    const RollEntry& last = m_cards.back();
    // The scroll range is what the roll reaches beyond the slider's height: a last card ending at
    // 829 and a height of 400 give 429. A roll that fits gives a negative reach and so the
    // minimum.
    const std::int32_t reach = last.position.y + last.height - HeightOf(m_slider);
    m_slider->SetMaximum(std::max(m_slider->GetMinimum(), reach));
}

void CLogbuchNachrichtenScreen::BuildPending()
{
    if (m_pending.empty())
        return;
    // A slot of a card's build may add or remove records: the batch is taken first.
    std::vector<CNachrichtEintrag> batch;
    batch.swap(m_pending);
    for (const CNachrichtEintrag& record : batch)
    {
        // Each card is placed by the one before it, so the records are built in the order they
        // were added.
        BuildCard(record);
        UpdateSliderRange();
    }
    // The new cards are shown or hidden together, once for the batch.
    if (m_viewport.dirty)
    {
        m_viewport.UpdateVisibility();
        m_viewport.dirty = false;
    }
}

void CLogbuchNachrichtenScreen::Slide()
{
    const std::uint32_t frame = g_pFrameCounter ? g_pFrameCounter->GetFrameTime() : 0;
    // A fifth of the frame time, in pixels: 20 gives 4. At least 1 is used, so that a slide also
    // ends with very short frames or without a frame counter.
    const auto step = std::max<std::int32_t>(1, static_cast<std::int32_t>(frame / 5));
    for (auto it = m_sliding.begin(); it != m_sliding.end();)
    {
        const std::int32_t id = *it;
        const auto entry =
            std::find_if(m_cards.begin(), m_cards.end(), [id](const RollEntry& e) { return e.id == id; });
        // An id without a card has nothing left to move and leaves the list.
        if (entry == m_cards.end())
        {
            it = m_sliding.erase(it);
            continue;
        }
        if (entry->slide && entry->position.y > entry->target.y)
        {
            // The target limits the step: from 103 with a step of 4 the card stops at 100, not 99.
            // It leaves the list at the next draw.
            entry->position.y = std::max(entry->target.y, entry->position.y - step);
            ++it;
        }
        else
        {
            // Reached by cards that have arrived and by those that are to jump.
            entry->position = entry->target;
            it = m_sliding.erase(it);
        }
        m_viewport.SetItemPosition(static_cast<std::uint32_t>(id), entry->position);
    }
    if (m_viewport.dirty)
    {
        m_viewport.UpdateVisibility();
        m_viewport.dirty = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Messages

void CLogbuchNachrichtenScreen::UpdateWindow()
{
    // Without the helper the window stays empty, and FilterMessage then sets no clip rectangle.
    m_window = CScreenRect();
    if (!m_windowHelper)
        return;
    const CScreenPoint at = m_windowHelper->GetPosition();
    m_window = CScreenRect(m_screenOrigin.x + at.x, m_screenOrigin.y + at.y, WidthOf(m_windowHelper),
                           HeightOf(m_windowHelper));
    if (g_pApplication)
        m_window.ClipTo(0, 0, g_pApplication->GetScreenWidth(), g_pApplication->GetScreenHeight());
}

// Listens to the screen, for building and moving, and to the cards, for clipping. It returns false
// throughout, so the messages go on to their targets.
bool CLogbuchNachrichtenScreen::FilterMessage(CObject* target, CMessage& message)
{
    CDrawable* screen = GetScreen();
    if (!screen || !target)
        return false;
    const std::uint32_t type = message.GetType();
    if (target == static_cast<CObject*>(screen))
    {
        if (type == MSG_DRAWBEGIN)
        {
            // New cards are built before the slide step, both ahead of the screen's drawing.
            BuildPending();
            Slide();
        }
        else if (type == MSG_MOVE)
        {
            // The message comes before the screen takes its new place.
            const auto& move = static_cast<CPositionMessage&>(message);
            CScreenPoint origin(0, 0);
            if (auto* owner = dynamic_cast<CDrawable*>(screen->GetParent()))
                owner->LocalToScreen(origin);
            m_screenOrigin = CScreenPoint(origin.x + move.GetX(), origin.y + move.GetY());
            UpdateWindow();
        }
        return false;
    }
    // The cheap tests on type and renderer come before the search through the cards, because this
    // runs for other messages too.
    if ((type != MSG_DRAWBEGIN && type != MSG_DRAWEND) || !g_pRenderer2D ||
        std::none_of(m_cards.begin(), m_cards.end(),
                     [target](const RollEntry& e) { return static_cast<CObject*>(e.card) == target; }))
        return false;
    if (type == MSG_DRAWBEGIN)
    {
        // One member holds the saved rectangle, so a card's end of drawing has to come before the
        // next card's beginning.
        m_savedClip = CScreenRect(g_pRenderer2D->ClipRect());
        if (m_window.Width() > 0 && m_window.Height() > 0)
        {
            SetRenderTarget2D(1);
            SetClipRect2D(m_window.left, m_window.top, m_window.Width(), m_window.Height());
        }
    }
    else
    {
        SetRenderTarget2D(0);
        // This call takes the edges, whereas SetClipRect2D above is given a width and a height.
        g_pRenderer2D->SetClipRect(m_savedClip.left, m_savedClip.top, m_savedClip.right, m_savedClip.bottom);
    }
    return false;
}

void CLogbuchNachrichtenScreen::OnSliderChanged(int value)
{
    // Several callers may report the same value; the repeats end here.
    if (value == m_scrollOffset)
        return;
    m_scrollOffset = value;
    m_viewport.view.x = 0;
    // The view moves and the cards keep their places: a value of 120 shows the roll from y 120 on.
    // The dirty flag leaves the visibility to the next draw.
    m_viewport.view.y = value;
    m_viewport.dirty = true;
    for (std::size_t tab : {0u, 1u})
        if (m_tabButtons[tab])
            static_cast<CDrawable*>(m_tabButtons[tab])->BringToFront();
}

void CLogbuchNachrichtenScreen::OnSliderChanging(int value)
{
    OnSliderChanged(value);
    // While the slider moves, the visibility is worked out at once instead of at the next draw.
    m_viewport.UpdateVisibility();
    m_viewport.dirty = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Tabs and texts

void CLogbuchNachrichtenScreen::OnTabChosen(std::int32_t index)
{
    const CButton* chosen = m_tabs.GetButton(index);
    // A null button would otherwise match the slot of a tab the layout lacks.
    if (!chosen)
        return;
    SigC::Signal_* signals[] = {&unreadTabSelected, &readTabSelected, &tradeRoutesTabSelected, &piratesTabSelected};
    // Compared by pointer, so the group's index need not equal the tab's number.
    for (std::size_t tab = 0; tab < m_tabButtons.size(); ++tab)
        if (m_tabButtons[tab] == chosen)
        {
            signals[tab]->emit();
            return;
        }
}

void CLogbuchNachrichtenScreen::SetMode(std::int32_t mode, std::int32_t tab)
{
    // Each mode knows two tabs; any other number means the first.
    if (tab > 1 || tab < 0)
        tab = 0;
    // Mode 2 shows the trade route and pirate tabs, modes 0 and 1 the unread and read ones. An
    // unknown mode becomes 0.
    const bool pages = mode == 2;
    if (mode != 0 && mode != 1 && mode != 2)
        mode = 0;
    else if (mode != 2)
    {
        const std::u16string nothing = NTextTable::Get(mode == 0 ? NothingUnreadText : NothingReadText);
        ShowScreenText(m_nothingText, nothing);
    }
    m_mode = mode;
    SetVisibleOnChange(m_tabButtons[0], !pages);
    SetVisibleOnChange(m_tabButtons[1], !pages);
    SetVisibleOnChange(m_tabButtons[2], pages);
    SetVisibleOnChange(m_tabButtons[3], pages);
    m_readShown = m_unreadShown = !pages;
    // Mode 2 with tab 1 selects button 3, mode 1 with tab 1 selects button 1. The mode alone does
    // not pick the read tab; the caller has to pass it.
    const std::int32_t index = m_tabs.IndexOf(m_tabButtons[static_cast<std::size_t>(pages ? 2 + tab : tab)]);
    // Skipped when the button is not in the group, which leaves the selection as it was.
    if (index >= 0)
        m_tabs.Select(index);
}

void CLogbuchNachrichtenScreen::ShowReadButton(bool shown)
{
    // The wish is stored even without a screen; a later SetMode overwrites it, as it does for the
    // unread button.
    m_readShown = shown;
    if (GetScreen())
        SetVisibleOnChange(m_tabButtons[1], shown);
}

void CLogbuchNachrichtenScreen::ShowUnreadButton(bool shown)
{
    m_unreadShown = shown;
    if (GetScreen())
        SetVisibleOnChange(m_tabButtons[0], shown);
}

void CLogbuchNachrichtenScreen::SetUnreadButtonText(const std::u16string& text)
{
    // Kept for the getter's sake as well as shown, so it is stored even without the button.
    m_unreadText = text;
    if (m_tabButtons[0])
        m_tabButtons[0]->SetText(text);
}

void CLogbuchNachrichtenScreen::ShowNothingText(bool shown)
{
    m_nothingShown = shown;
    SetVisibleOnChange(m_nothingText, shown);
}

void CLogbuchNachrichtenScreen::SetCaption(bool shown, const std::u16string& text)
{
    // Text and visibility are stored separately, so a hidden caption still has its text.
    m_caption = text;
    m_captionShown = shown;
    ShowScreenText(m_captionText, text);
    SetVisibleOnChange(m_captionText, shown);
}
