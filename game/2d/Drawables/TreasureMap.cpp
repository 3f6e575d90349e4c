/*
 * Shows one log book message as a treasure map cut from the tiles of the sea chart. SetMessage
 * does the slow work once: Place finds the 330-pixel window, the tiles under it are decoded, toned
 * and joined on a canvas, and the result goes into the picture SMap. OnDraw calls Place again at
 * each draw for the pieces and the cross, but cuts the chart at the offsets SetMessage stored. The
 * two agree only while Place gives the same corner. Pictures that are not held are skipped in
 * drawing.
 */
#include "TreasureMap.h"

#include "Archiver.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "LibraryGlobals.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcDynamicImage.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "Seamarker.h"
#include "WidgetPictures.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace NK2dLib;

namespace
{
constexpr unsigned kStaticImage = 5;
constexpr unsigned kDynamicImage = 2;

// Rounds towards minus infinity, where plain division rounds towards zero: -65 by 256 gives -1
// here, not 0. The divisor must be positive.
std::int32_t FloorDiv(std::int32_t value, std::int32_t by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

// The whole-piece shift of a point map on one axis, then the corner on the chart's edge when the shift left the
// position outside the window.
void PlaceAxis(std::int32_t position, std::int32_t limit, std::int32_t& corner, std::int32_t& shift)
{
    constexpr std::int32_t piece = CTreasureMap::kPiece;
    constexpr std::int32_t window = CTreasureMap::kWindow;
    // Starts centred on the position. The steps below keep corner + 165 + shift equal to the
    // position, which is what OnDraw relies on for the cross.
    std::int32_t at = position - window / 2;
    std::int32_t added = 0;
    std::int32_t subtracted = 0;
    if (at < 0)
    {
        // Rounds up to whole pieces: position 100 starts at -65, gains 110 and ends with corner 45
        // and shift -110.
        added = (-at + piece - 1) / piece * piece;
        at += added;
    }
    // The window's end must stay below the limit, not on it. With limit 9728, position 9600 starts
    // at 9435, steps back once to 9325 and gets shift 110.
    while (at + window >= limit)
    {
        at -= piece;
        subtracted += piece;
    }
    shift = subtracted - added;
    // Near an edge the whole-piece steps can carry the window past the position. Position 10 moves
    // from -155 to 65, so the corner falls back to 0 with shift -155; position 9700 of 9728 gets
    // corner 9397 and shift 138.
    if (position < at || position >= at + window)
    {
        at = position < at ? 0 : limit - window - 1;
        shift = position - at - window / 2;
    }
    corner = at;
}

CResrcStaticImage* Image(const CEngineResrcRef& held)
{
    return static_cast<CResrcStaticImage*>(held.Get());
}

// Zero for an empty holder, so that callers can work out positions without a check of their own.
std::int32_t WidthOf(const CEngineResrcRef& held)
{
    return Image(held) ? static_cast<std::int32_t>(Image(held)->Width()) : 0;
}

std::int32_t HeightOf(const CEngineResrcRef& held)
{
    return Image(held) ? static_cast<std::int32_t>(Image(held)->Height()) : 0;
}

void BlitWhole(CRenderer2D& renderer, const CEngineResrcRef& held, std::int32_t x, std::int32_t y)
{
    if (!Image(held))
        return;
    renderer.SetSourceImage(Image(held));
    renderer.BlitAll(x, y);
}

void BlitPart(CRenderer2D& renderer, const CEngineResrcRef& held, std::int32_t x, std::int32_t y, std::int32_t sx,
              std::int32_t sy, std::int32_t size)
{
    if (!Image(held))
        return;
    renderer.SetSourceImage(Image(held));
    renderer.BlitRect(x, y, size, size, sx, sy, size, size);
}
} // namespace

CTreasureMap::CTreasureMap(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CTreasureMap::~CTreasureMap() = default;

const std::string& CTreasureMap::GetClassName() const
{
    static const std::string name = "CTreasureMap";
    return name;
}

void CTreasureMap::OnCreate(CCreateMessage&)
{
    HoldEngineResource(m_cross, "images\\Kreuz0004.vyr", kStaticImage, nullptr);
    HoldEngineResource(m_background, "images\\Wellentextur_Schatzkarte110x110.vyr", kStaticImage, nullptr);
    HoldEngineResource(m_top, "images\\Schatzkarte_Rand_oben.vyr", kStaticImage, nullptr);
    HoldEngineResource(m_bottom, "images\\Schatzkarte_Rand_unten.vyr", kStaticImage, nullptr);
    HoldEngineResource(m_left, "images\\Schatzkarte_Rand_links.vyr", kStaticImage, nullptr);
    HoldEngineResource(m_right, "images\\Schatzkarte_Rand_rechts.vyr", kStaticImage, nullptr);
}

void CTreasureMap::Tone(std::uint8_t* pixel)
{
    const std::int32_t blue = pixel[0];
    const std::int32_t green = pixel[1];
    const std::int32_t red = pixel[2];
    // Brightness in thousandths, then a different shift for each channel. Grey 100 gives 100100
    // and turns into red 123, green 105, blue 76. Black turns into 23, 5, 0, the clamp lifting
    // blue from -23.
    const std::int32_t light = 299 * red + 587 * green + 115 * blue;
    pixel[2] = static_cast<std::uint8_t>(std::clamp((light + 23420) / 1000, 0, 255));
    pixel[1] = static_cast<std::uint8_t>(std::clamp((light + 5235) / 1000, 0, 255));
    pixel[0] = static_cast<std::uint8_t>(std::clamp((light - 23834) / 1000, 0, 255));
}

CTreasureMap::SPlacement CTreasureMap::Place(std::uint16_t index)
{
    SPlacement placed;
    const CNachrichtenListe& messages = CNachrichtenListe::Get();
    if (index >= messages.GetCapacity())
        return placed;
    const CNachricht* message = messages.GetRecord(index);
    if (!message)
        return placed;
    placed.type = message->type;
    if (placed.type == 9 || placed.type == 10)
    {
        const auto markerIndex = static_cast<std::uint16_t>(message->GetU32(0) & 0xFFFF);
        CSeamarker* marker =
            markerIndex < World::GetSeamarkerTableSize() ? World::GetSeamarker(markerIndex) : nullptr;
        if (!marker || !marker->GetMapData())
            return placed;
        placed.mask = marker->MapMask();
        // A marker not placed yet (255), or any number past the last piece, sits at the centre without a cross.
        const std::int32_t piece = marker->MapBit() <= 8 ? marker->MapBit() : -1;
        placed.piece = piece;
        const std::int32_t centre = piece < 0 ? 4 : piece;
        // Puts the marker in the middle of its piece: piece 5 is column 2, row 1, so the corner
        // lies 2 * 110 + 55 = 275 left of the marker and 165 above it. OnDraw sets the cross by
        // the same sums.
        placed.x = marker->WholeX() - centre % 3 * kPiece - kPiece / 2;
        placed.y = marker->WholeY() - centre / 3 * kPiece - kPiece / 2;
        placed.valid = true;
    }
    else if (placed.type == 11 || placed.type == 12)
    {
        // One value holds both coordinates, x in the low half and y in the high half, each read as
        // a signed 16-bit number.
        const std::uint32_t position = message->GetU32(4);
        PlaceAxis(static_cast<std::int16_t>(position & 0xFFFF), kChartWidth, placed.x, placed.dx);
        PlaceAxis(static_cast<std::int16_t>(position >> 16), kChartHeight, placed.y, placed.dy);
        placed.valid = true;
    }
    return placed;
}

// The index is kept even when it gives no placement. The old picture and offsets then stay, but
// OnDraw shows nothing as long as Place finds none.
void CTreasureMap::SetMessage(std::uint16_t index)
{
    m_message = index;
    const SPlacement placed = Place(index);
    if (!placed.valid)
        return;
    // Floor division: a window over the chart's top or left edge keeps its offsets within a tile.
    const std::int32_t tx0 = FloorDiv(placed.x, kTile);
    const std::int32_t tx1 = FloorDiv(placed.x + kWindow, kTile);
    const std::int32_t ty0 = FloorDiv(placed.y, kTile);
    const std::int32_t ty1 = FloorDiv(placed.y + kWindow, kTile);
    // Lies between 0 and 255, so offset plus window is at most 585 and three tiles an axis, the
    // canvas's 768, are enough. Corner 1000 takes tiles 3 to 5 with offset 232.
    m_offsetX = static_cast<std::int16_t>(placed.x - kTile * tx0);
    m_offsetY = static_cast<std::int16_t>(placed.y - kTile * ty0);

    IVyrClient* vyr = g_pGraphics ? g_pGraphics->VyrInterface() : nullptr;
    if (!vyr || !g_pResrcManager)
        return;
    CRef<CImageBase> canvasRef;
    try
    {
        canvasRef = CRef<CImageBase>::Adopt(vyr->CreateBgra32Image(kCanvas, kCanvas));
    }
    catch (IVyrException* error)
    {
        error->Release();
        return;
    }
    auto& canvas = static_cast<CPixelImage&>(*canvasRef);
    SDynamicImageParams params{kCanvas, kCanvas, nullptr, D3DFMT_A8R8G8B8};
    HoldEngineResource(m_map, "SMap", kDynamicImage, &params);

    ArcContainer* archive = g_pResrcManager->Archive();
    for (std::int32_t tx = tx0; tx <= tx1; ++tx)
        for (std::int32_t ty = ty0; ty <= ty1; ++ty)
        {
            // The window may hang over the chart's edge; the squares beyond it are left unpainted.
            if (tx < 0 || tx >= kTileColumns || ty < 0 || ty >= kTileRows)
                continue;
            char name[64];
            std::snprintf(name, sizeof name, "images\\karte\\images\\map%i_%i.vyr", static_cast<int>(tx),
                          static_cast<int>(ty));
            const void* data = nullptr;
            std::uint32_t size = 0;
            const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
            if (!mapped)
                continue;
            // Ends the mapping on every way out of the loop body, each continue included. The tile
            // is declared later and so is destroyed first, while the file is still mapped.
            struct SMapping
            {
                ArcContainer* archive;
                const char* name;
                ~SMapping() { arc_ReleaseMemMapped(archive, name); }
            } mapping{archive, mapped};
            CRef<CImageBase> tile;
            try
            {
                auto decoded = CRef<CImageBase>::Adopt(vyr->LoadImage(data, size, nullptr));
                tile = CRef<CImageBase>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
            }
            catch (IVyrException* error)
            {
                // One unreadable tile leaves a gap, and the others are still placed.
                error->Release();
                continue;
            }
            auto& picture = static_cast<CPixelImage&>(*tile);
            // A tile of another size would be read past its end.
            if (picture.Width() != static_cast<std::uint32_t>(kTile) ||
                picture.Height() != static_cast<std::uint32_t>(kTile))
                continue;
            const std::uint8_t* from = picture.Data();
            std::uint8_t* to = canvas.WritableData();
            for (std::int32_t row = 0; row < kTile; ++row)
            {
                // Either image may store its last row first, so each is turned on its own: row 0
                // of the topmost tile goes to row 767 of a bottom-up canvas.
                const std::int32_t fromRow = picture.BottomUp() ? kTile - 1 - row : row;
                const std::int32_t canvasRow = (ty - ty0) * kTile + row;
                const std::int32_t toRow = canvas.BottomUp() ? kCanvas - 1 - canvasRow : canvasRow;
                std::uint8_t* out =
                    to + std::size_t(toRow) * canvas.Pitch() + std::size_t((tx - tx0) * kTile) * 4;
                std::memcpy(out, from + std::size_t(fromRow) * picture.Pitch(), std::size_t{kTile} * 4);
                for (std::int32_t x = 0; x < kTile; ++x)
                    Tone(out + 4 * x);
            }
        }
    if (auto* image = dynamic_cast<CResrcDynamicImage*>(m_map.Get()))
        image->SetImage(&canvas);
}

void CTreasureMap::DrawPiece(CRenderData& context, std::int32_t piece, std::uint16_t mask) const
{
    CRenderer2D& renderer = *context.GetRenderer2D();
    const CScreenPoint origin = context.GetOrigin();
    const std::int32_t px = origin.x + piece % 3 * kPiece;
    const std::int32_t py = origin.y + piece / 3 * kPiece;
    BlitPart(renderer, m_background, px, py, 0, 0, kPiece);
    // The source moves along with the target, so piece 5 reads the chart 220 right of and 110
    // below the window's corner.
    BlitPart(renderer, m_map, px, py, m_offsetX + piece % 3 * kPiece, m_offsetY + piece / 3 * kPiece, kPiece);
    const auto has = [mask](std::int32_t n) { return n >= 0 && n <= 8 && (mask >> n & 1) != 0; };
    // An edge is drawn where the neighbour is missing: with only 4 and 5 found, piece 4 gets top,
    // bottom and left, piece 5 top, bottom and right. The row and column tests are needed because
    // consecutive numbers may not touch, as 2 and 3 lie on different rows.
    if (piece < 3 || !has(piece - 3))
        BlitWhole(renderer, m_top, px, py);
    if (piece > 5 || !has(piece + 3))
        BlitWhole(renderer, m_bottom, px, py + kPiece - HeightOf(m_bottom));
    if (piece % 3 == 0 || !has(piece - 1))
        BlitWhole(renderer, m_left, px, py);
    if (piece % 3 == 2 || !has(piece + 1))
        BlitWhole(renderer, m_right, px + kPiece - WidthOf(m_right), py);
}

void CTreasureMap::DrawFrame(CRenderData& context) const
{
    CRenderer2D& renderer = *context.GetRenderer2D();
    const CScreenPoint origin = context.GetOrigin();
    // One edge picture per piece on each side. Those at the bottom and right are set back by their
    // own thickness, so that they end on the window's border.
    for (std::int32_t i = 0; i < kWindow; i += kPiece)
    {
        BlitWhole(renderer, m_top, origin.x + i, origin.y);
        BlitWhole(renderer, m_bottom, origin.x + i, origin.y + kWindow - HeightOf(m_bottom));
        BlitWhole(renderer, m_left, origin.x, origin.y + i);
        BlitWhole(renderer, m_right, origin.x + kWindow - WidthOf(m_right), origin.y + i);
    }
}

void CTreasureMap::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const SPlacement placed = Place(m_message);
    if (!placed.valid)
        return;
    const CScreenPoint origin = context->GetOrigin();
    // Source and mode are put back at the end for whatever draws next. The returns above come
    // before any change and need no restoring.
    CBaseResrc* source = renderer->Source();
    const int mode = renderer->SetRenderMode(6);
    const auto whole = [&] {
        for (std::int32_t n = 0; n < 9; ++n)
            BlitPart(*renderer, m_background, origin.x + n % 3 * kPiece, origin.y + n / 3 * kPiece, 0, 0, kPiece);
        if (Image(m_map))
        {
            renderer->SetSourceImage(Image(m_map));
            renderer->BlitRect(origin.x, origin.y, kWindow, kWindow, m_offsetX, m_offsetY, kWindow, kWindow);
        }
    };
    const auto cross = [&](std::int32_t x, std::int32_t y) {
        BlitWhole(*renderer, m_cross, x - WidthOf(m_cross) / 2, y - HeightOf(m_cross) / 2);
    };
    if (placed.type == 9 || placed.type == 10)
    {
        if (placed.mask == 0x1FF)
        {
            whole();
            DrawFrame(*context);
        }
        else
            for (std::int32_t n = 0; n < 9; ++n)
                if (placed.mask >> n & 1)
                    DrawPiece(*context, n, placed.mask);
        // The cross waits until the marker's own piece is found; a marker without a piece gets
        // none.
        if (placed.piece >= 0 && (placed.mask >> placed.piece & 1))
            cross(origin.x + placed.piece % 3 * kPiece + kPiece / 2, origin.y + placed.piece / 3 * kPiece + kPiece / 2);
    }
    else
    {
        whole();
        // Centre plus shift is the position within the window: shift -110 puts the cross at 165 -
        // 110 = 55. The frame comes last and covers a cross that reaches under it.
        cross(origin.x + kWindow / 2 + placed.dx, origin.y + kWindow / 2 + placed.dy);
        DrawFrame(*context);
    }
    renderer->SetRenderMode(mode);
    renderer->SetSource(source);
}
