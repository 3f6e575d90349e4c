/*
 * Draws a menu button as the animation of its current state with an optional symbol animation on
 * top. SetSymbol takes a number into the fixed table, loads that symbol's file and settles its
 * place; OnDraw then starts, stops and draws the animations. Both layers are shifted by the same
 * state offset, so the symbol follows the button image. m_symbolShown is set only after a
 * successful load, and the symbol is drawn only while it is set.
 */
#include "CenterButton.h"

#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "IBaseException.h"
#include "PartMapperException.h"
#include "RenderData.h"
#include "Renderer2D.h"

using namespace NK2dLib;

const std::array<CCenterButton::SSymbol, CCenterButton::kSymbolCount> CCenterButton::kSymbols = {{
    {"Symbol_Muenzen", 11, 15},       {"Symbol_Geschenk", 15, 8},
    {"Symbol_Frachthandel", 6, 10},   {"Symbol_SymbolPraemie", 5, 5},
    {"Symbol_Gluecksspiel", 8, 7},    {"Symbol_Warenhandel", 11, 2},
    {"Symbol_BeuteAufteilen", 11, 7}, {"Symbol_Doppelpfeil", 15, 12},
    {"Symbol_Haus", 7, 10},           {"Symbol_SchiffRepariern", 15, 14},
    {"Symbol_Quit", 12, 8},           {"Symbol_Chronik", 8, 4},
    {"Symbol_Logbuch", 5, 5},         {"Symbol_TM", 5, 5},
    {"Symbol_Optionen", 15, 10},      {"Symbol_Mensch", 15, 2},
    {"Symbol_Entern", 10, 7},         {"Symbol_Vendralsteckbrief", 14, 9},
    {"Symbol_Kapitulation", 12, 7},   {"Symbol_karibik karte", 12, 12},
    {"Symbol_kartenTeile", 11, 6},    {"Symbol_gemahlin", 13, 9},
    {"Symbol_Gouv", 11, 16},          {"Symbol_Persoenliches", 14, 8},
    {"Symbol_Entern_rot", 10, 7},     {"Symbol_Entern_gruen", 10, 7},
    {"Symbol_NoFlag", 12, 7},         {"Symbol_Statistik", 14, 8},
}};

CCenterButton::CCenterButton(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CButton(name, parent, definitionId)
{
}

CCenterButton::~CCenterButton() = default;

const std::string& CCenterButton::GetClassName() const
{
    static const std::string name = "CCenterButton";
    return name;
}

// The index is not checked here; SetSymbol tests it against kSymbolCount first. Index 8 gives
// "scripts\menu\Symbol_Haus.anim".
std::string CCenterButton::SymbolFile(int index)
{
    return std::string("scripts\\menu\\") + kSymbols[static_cast<std::size_t>(index)].name + ".anim";
}

const CScreenPoint& CCenterButton::GetStateOffset(int state) const
{
    // Static because a reference to it is returned for a state outside the six offsets.
    static const CScreenPoint none;
    return state >= 0 && state < static_cast<int>(m_stateOffsets.size())
               ? m_stateOffsets[static_cast<std::size_t>(state)]
               : none;
}

bool CCenterButton::SetSymbol(std::int32_t index, const CScreenPoint* position)
{
    // The old symbol goes before anything can fail, so a refused index or a failed load never
    // leaves the previous one showing.
    m_symbol.reset();
    m_symbolShown = 0;
    // Callers name symbols by number; one past the table is as good as none.
    if (index < 0 || index >= kSymbolCount)
        return false;
    m_symbol = std::make_unique<CAnimation>("", nullptr);
    bool loaded = false;
    // A symbol that cannot be had leaves the button plain, whatever the reason.
    try
    {
        loaded = m_symbol->Load(SymbolFile(index).c_str());
    }
    catch (NGantrova::IBaseException* exception)
    {
        // This exception arrives by pointer, so the handler has to dispose of it; the others are
        // caught by reference and need nothing.
        exception->Delete();
    }
    catch (const CPartMapperException&)
    {
    }
    catch (const CExceptionTexIdxOOB&)
    {
    }
    catch (const CExceptionResNotAdded&)
    {
    }
    // After a failed load the animation object stays in m_symbol, so the flag and not the pointer
    // tells whether a symbol shows.
    if (!loaded)
        return false;
    const SSymbol& entry = kSymbols[static_cast<std::size_t>(index)];
    // Without a position, index 0 is placed at (11, 15) from the table.
    m_symbolPosition = position ? *position : CScreenPoint(entry.x, entry.y);
    m_symbolShown = 1;
    return true;
}

void CCenterButton::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetColor(0xFFFFFFFFu);
    SetRenderTarget2D(0);
    renderer->SetRenderMode(7);
    const std::int32_t state = GetButtonState();
    // Animations of the other states are stopped, so that a state coming back is started again by
    // the Play below.
    for (int image = 0; image < kImageCount; ++image)
        if (image != state && IsImageLoaded(image) && GetImage(image).IsPlaying())
            GetImage(image).Stop();
    const CScreenPoint& offset = GetStateOffset(state);
    if (state >= 0 && state < kImageCount)
    {
        CAnimation& current = GetImage(state);
        if (!current.IsPlaying())
            current.Play(true);
        if (IsImageLoaded(state))
            current.Draw(*context, offset);
    }
    if (m_symbolShown && m_symbol)
    {
        if (!m_symbol->IsPlaying())
            m_symbol->Play(true);
        m_symbol->Draw(*context, CScreenPoint::Add(m_symbolPosition, offset));
    }
}
