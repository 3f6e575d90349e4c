/*
 * Draws a small map picture with coloured markers, town symbols and an optional outline of the
 * main view over it. World coordinates become image pixels when a marker, town or view position is
 * set, and OnDraw only adds the widget's origin, so the image and the world size have to be set
 * before them. Markers and towns live in maps by id, with kind and state packed in one word.
 * OnDraw also advances the one blink alpha that the blinking entries share. Towns can also have a
 * child text box for the tooltip, which AddTown and ClearTowns destroy through DestroyEntry.
 */
#include "Minimap.h"

#include "Application.h"
#include "DrawableFactory.h"
#include "ExceptionResNotAdded.h"
#include "FrameCounter.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "TextFormatting.h"
#include "TexturePage.h"
#include "WidgetPictures.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace NK2dLib;

namespace
{
constexpr unsigned kMinimapStaticImage = 5;
constexpr const char* kSection = "MINIMAP";
// The order is fixed by use: town kind minus 1 picks one of the first four, and kHighlightSymbol
// and kBlinkSymbol index the last two.
constexpr const char* kSymbolNames[6] = {
    "imagesSD\\menu\\Minimap_Stadt.vyr",           "imagesSD\\menu\\Minimap_Stadt_Mit_Lager.vyr",
    "imagesSD\\menu\\Minimap_GStadt.vyr",          "imagesSD\\menu\\Minimap_GStadt_Mit_Lager.vyr",
    "imagesSD\\menu\\Minimap_Stadt_Highlight.vyr", "imagesSD\\menu\\Minimap_Stadt_Blink.vyr",
};
// The colour keys by kind 1 to 5.
constexpr const char* kColourKeys[5] = {"Spieler", "Gegner", "NPC", "Pirat", "Inaktiv"};

std::int32_t ScreenWidth()
{
    return g_pApplication ? g_pApplication->GetScreenWidth() : 0;
}

std::int32_t ScreenHeight()
{
    return g_pApplication ? g_pApplication->GetScreenHeight() : 0;
}

// Scales a value to its part of the pixels, rounding toward zero: 256 pixels, value 4864 and whole
// 9728 give 128. A whole of 0 gives 0 instead of a division by zero.
std::int32_t Share(std::int32_t pixels, std::int32_t value, std::int32_t whole)
{
    return whole == 0 ? 0 : pixels * value / whole;
}

// The world span that the screen shows, turned into image pixels: screen 1024, image 256, scale 1
// and world 9728 give 26.9, cut to 26.
std::int32_t ScaledShare(std::int32_t screen, std::int32_t pixels, float scale, std::int32_t whole)
{
    if (whole == 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<float>(screen) * static_cast<float>(pixels) * scale /
                                     static_cast<float>(whole));
}
} // namespace

CMinimap::CMinimap(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    SetImage(nullptr);
    if (g_pResrcManager)
    {
        CBaseResrc* image = g_pResrcManager->GetResource("images\\sarnothMinimap.vyr", kMinimapStaticImage, nullptr,
                                                         false);
        SetImage(image);
        // SetImage has taken its own reference, so the one from GetResource is given back only
        // now; releasing it earlier could free the image.
        g_pResrcManager->Release(image);
    }
    ReadSettings();
    for (std::size_t i = 0; i < m_symbols.size(); ++i)
        m_symbols[i].page = FindWidgetPart(kSymbolNames[i], m_symbols[i].part);
    // The first town symbol's size stands for all kinds when AddTown centres a symbol.
    static_cast<CTexturePage*>(m_symbols[0].page.Get())->CopyPartRect(m_symbols[0].part, m_townRect);
    SetFrame(0, 0, Share(ScreenWidth(), ImageWidth(), m_worldWidth), Share(ScreenHeight(), ImageHeight(), m_worldHeight));
}

CMinimap::~CMinimap()
{
    ClearMarkers();
    ClearTowns();
}

void CMinimap::ReadSettings()
{
    if (!g_pNamedObjectRegistry)
        return;
    CIniReader* reader = nullptr;
    try
    {
        reader = g_pNamedObjectRegistry->AcquireAs<CIniReader>("game.ini", 0);
    }
    catch (const CExceptionResNotAdded&)
    {
        // Without game.ini the built-in colours and marker size stay.
        return;
    }
    const CResourceRef held(reader);
    // The present colour is handed in as the default, so a missing key leaves it unchanged.
    for (std::size_t i = 0; i < m_colours.size(); ++i)
        m_colours[i] = static_cast<std::uint32_t>(
            reader->GetInt(kSection, kColourKeys[i], static_cast<std::int32_t>(m_colours[i])));
    char size[21] = {};
    reader->GetString(kSection, "KonvoiSize", "2 2", size, sizeof size);
    int width = 0;
    int height = 0;
    // Both numbers must be read; a lone 3 gives a marker of 2 by 2.
    if (std::sscanf(size, "%d %d", &width, &height) != 2)
        width = height = 2;
    m_markerRect = CScreenRect(0, 0, width, height);
}

void CMinimap::SetImage(CBaseResrc* image)
{
    m_image.Reset();
    if (image && g_pResrcManager)
        m_image = CEngineResrcRef(g_pResrcManager->AddRef(image));
    auto* picture = static_cast<CResrcStaticImage*>(m_image.Get());
    m_imageRect = picture ? CScreenRect(0, 0, static_cast<std::int32_t>(picture->Width()),
                                        static_cast<std::int32_t>(picture->Height()))
                          : CScreenRect();
}

void CMinimap::SetWorldSize(std::int16_t width, std::int16_t height)
{
    m_worldWidth = width;
    m_worldHeight = height;
}

void CMinimap::SetFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // Four corners and the first again, so that the line strip closes.
    m_frame = {POINT{x, y}, POINT{x + width, y}, POINT{x + width, y + height}, POINT{x, y + height}, POINT{x, y}};
}

// The corner comes from the view position and the size from the screen: with an image 256 wide, a
// world of 9728, scale 1 and a screen 1280 wide, x 4864 puts the left edge at 128 and makes the
// width 1024 * 256 / 9728, cut to 26.
void CMinimap::SetViewPosition(std::int16_t x, std::int16_t y)
{
    // The side menu covers 256 pixels of the screen's width.
    SetFrame(Share(ImageWidth(), x, m_worldWidth), Share(ImageHeight(), y, m_worldHeight),
             ScaledShare(ScreenWidth() - 256, ImageWidth(), m_scale, m_worldWidth),
             ScaledShare(ScreenHeight(), ImageHeight(), m_scale, m_worldHeight));
}

void CMinimap::SetScale(float scale)
{
    m_scale = scale;
    SetFrame(m_frame[0].x, m_frame[0].y, ScaledShare(ScreenWidth(), ImageWidth(), m_scale, m_worldWidth),
             ScaledShare(ScreenHeight(), ImageHeight(), m_scale, m_worldHeight));
}

void CMinimap::AddMarker(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t kind)
{
    // An entry of the same id is replaced, and its state bits become 0 because the kind fills the
    // whole word.
    m_markers[id] = SEntry{0, 0, kind, nullptr};
    SetMarkerPosition(id, x, y);
}

void CMinimap::SetMarkerPosition(std::uint32_t id, std::int16_t x, std::int16_t y)
{
    const auto found = m_markers.find(id);
    if (found == m_markers.end())
        return;
    // Stores the marker's top left corner so that its centre lies on the place: pixel 128 with a
    // marker 2 wide gives 127. A later change of image or world size does not move it.
    found->second.x = Share(ImageWidth(), x, m_worldWidth) - m_markerRect.Width() / 2;
    found->second.y = Share(ImageHeight(), y, m_worldHeight) - m_markerRect.Height() / 2;
}

// Only the high half changes: kind 2 with state 0x2000 becomes 0x20000002.
void CMinimap::SetMarkerState(std::uint32_t id, std::uint16_t state)
{
    const auto found = m_markers.find(id);
    if (found != m_markers.end())
        found->second.word = (found->second.word & 0xFFFFu) | std::uint32_t{state} << 16;
}

void CMinimap::SetMarkerKind(std::uint32_t id, std::uint16_t kind)
{
    const auto found = m_markers.find(id);
    if (found != m_markers.end())
        found->second.word = (found->second.word & 0xFFFF0000u) | kind;
}

void CMinimap::SetMarkerColor(std::uint16_t kind, std::uint32_t colour)
{
    if (kind >= 1 && kind <= m_colours.size())
        m_colours[kind - 1u] = colour;
}

std::uint32_t CMinimap::GetMarkerColor(std::uint16_t kind) const
{
    return kind >= 1 && kind <= m_colours.size() ? m_colours[kind - 1u] : 0;
}

void CMinimap::DestroyEntry(SEntry& entry)
{
    if (entry.drawable && !entry.drawable->IsDestroyed())
        entry.drawable->Destroy();
    entry.drawable = nullptr;
}

void CMinimap::AddTown(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t kind)
{
    // The old box would keep the window name that the new one asks for.
    const auto old = m_towns.find(id);
    if (old != m_towns.end())
        DestroyEntry(old->second);
    SEntry& entry = m_towns[id];
    entry = SEntry{Share(ImageWidth(), x, m_worldWidth) - m_townRect.Width() / 2,
                   Share(ImageHeight(), y, m_worldHeight) - m_townRect.Height() / 2, kind, nullptr};
    if (!g_pDrawableFactory)
        return;
    char name[48];
    // The id keeps the window names of towns apart; the longest, with a sign and ten digits, takes
    // 33 of the 48 bytes.
    std::snprintf(name, sizeof name, "MinimapStadtDrawable_%i", static_cast<int>(id));
    CDrawable* box = g_pDrawableFactory->CreateDrawable("CTextBox", name, this);
    if (!box)
        return;
    entry.drawable = box;
    box->SetSize(7, 7);
    box->SetPosition(entry.x - 1, entry.y - 1);
    box->Create();
    std::u16string text;
    GetNameText(text, id);
    box->SetTooltipText(text);
    // The box starts hidden; SetTownKind shows it for kind 1.
    box->SetVisible(false);
}

void CMinimap::SetTownKind(std::uint32_t id, std::uint16_t kind)
{
    SEntry& entry = m_towns[id];
    entry.word = (entry.word & 0xFFFF0000u) | kind;
    if (kind == 1 && entry.drawable)
        entry.drawable->SetVisible(true);
}

void CMinimap::SetTownState(std::uint32_t id, std::uint16_t state)
{
    const auto found = m_towns.find(id);
    if (found != m_towns.end())
        found->second.word = (found->second.word & 0xFFFFu) | std::uint32_t{state} << 16;
}

std::uint16_t CMinimap::GetTownState(std::uint32_t id) const
{
    const auto found = m_towns.find(id);
    return found == m_towns.end() ? 0 : found->second.State();
}

void CMinimap::ClearTowns()
{
    // The map holds plain pointers, so erasing the entries alone would leave the boxes behind.
    for (auto& [id, entry] : m_towns)
        DestroyEntry(entry);
    m_towns.clear();
}

void CMinimap::DrawSymbol(CRenderData& context, std::size_t symbol, std::int32_t x, std::int32_t y) const
{
    DrawTextureRect(static_cast<CTexturePage*>(m_symbols[symbol].page.Get()), m_symbols[symbol].part,
                    context.GetRenderer2D(), x, y, -1, -1, 0);
}

void CMinimap::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const CScreenPoint origin = context->GetOrigin();

    const std::int32_t elapsed =
        g_pFrameCounter ? static_cast<std::int32_t>(std::min<std::uint32_t>(g_pFrameCounter->GetFrameTime(), 1000))
                        : 0;
    // The step is the frame time, and 32-bit arithmetic lets it pass the ends before it is cut:
    // rising from 200 with a step of 100 gives 300, stored as 255 with the direction turned.
    std::int32_t alpha = m_blinkAlpha;
    if (m_blinkRising)
    {
        alpha += elapsed;
        if (alpha > 255)
        {
            alpha = 255;
            m_blinkRising = 0;
        }
    }
    else
    {
        alpha -= elapsed;
        if (alpha < 0)
        {
            alpha = 0;
            m_blinkRising = 1;
        }
    }
    m_blinkAlpha = static_cast<std::uint8_t>(alpha);
    // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF.
    const std::uint32_t blinkColour = std::uint32_t{m_blinkAlpha} << 24 | 0x00FFFFFFu;

    renderer->SetRenderMode(7);
    renderer->SetColor(0xFFFFFFFFu);
    renderer->SetSourceImage(static_cast<CResrcStaticImage*>(m_image.Get()));
    renderer->BlitAll(origin.x, origin.y);

    const std::int32_t width = m_markerRect.Width();
    const std::int32_t height = m_markerRect.Height();
    for (const auto& [id, marker] : m_markers)
    {
        const std::int32_t x = origin.x + marker.x;
        const std::int32_t y = origin.y + marker.y;
        // Mode and colour are set anew for each marker because the overlay of the one before may
        // have changed them.
        renderer->SetRenderMode(0);
        renderer->SetColor(GetMarkerColor(marker.Kind()));
        renderer->DrawRect(x, y, width, height);
        // Blink wins when both state bits are set.
        if (marker.State() & kBlink)
        {
            renderer->SetRenderMode(7);
            renderer->SetColor(blinkColour);
            renderer->DrawRect(x, y, width, height);
        }
        else if (marker.State() & kHighlight)
        {
            renderer->SetRenderMode(3);
            renderer->SetColor(0xFF00FFFFu);
            renderer->DrawRect(x, y, width, height);
        }
    }

    for (const auto& [id, town] : m_towns)
    {
        const std::int32_t x = origin.x + town.x;
        const std::int32_t y = origin.y + town.y;
        renderer->SetRenderMode(7);
        renderer->SetColor(0xFFFFFFFFu);
        // Another kind draws no symbol of its own, yet its blink or highlight still shows.
        if (town.Kind() >= 1 && town.Kind() <= 4)
            DrawSymbol(*context, town.Kind() - 1u, x, y);
        if (town.State() & kBlink)
        {
            renderer->SetRenderMode(7);
            renderer->SetColor(blinkColour);
            DrawSymbol(*context, kBlinkSymbol, x, y);
        }
        else if (town.State() & kHighlight)
        {
            renderer->SetRenderMode(7);
            renderer->SetColor(0xFFFFFFFFu);
            DrawSymbol(*context, kHighlightSymbol, x, y);
        }
    }

    if (m_showFrame)
    {
        renderer->SetRenderMode(2);
        renderer->SetColor(0xFF6464C8u);
        // Shifts a copy, as m_frame has to stay relative to the image from one draw to the next.
        std::array<POINT, 5> frame = m_frame;
        for (POINT& point : frame)
        {
            point.x += origin.x;
            point.y += origin.y;
        }
        renderer->DrawLineStrip(frame.data(), static_cast<int>(frame.size()));
    }
}
