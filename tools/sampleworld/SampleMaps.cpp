// The sample world's map pictures: the side menu's minimap of the sea drawn from the chart's land, the sea
// battle's map of open water and a map for each town's battle drawn from its collision map; the sea chart as the
// 38 x 30 tiles of 256 x 256 pixels that the treasure maps are cut from, one pixel a map unit, and the treasure
// map's wave ground, torn edges and cross; the island map view's flags, sea and bush patterns, shading, normal map
// and bump environment; and "game.ini" with its "MINIMAP" section.
#include "SampleScreens.h"
#include "SampleWorld.h"

#include "Bgra32Image.h"
#include "BufferStream.h"
#include "CountedRef.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "JpegImages.h"
#include "VyrResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace NSampleWorld
{
namespace
{
constexpr std::uint32_t kMinimapSea = 0xFF2A5C8Cu;
constexpr std::uint32_t kMinimapLand = 0xFF7A9A4Au;
constexpr std::uint32_t kMinimapCoast = 0xFFD8C890u;
constexpr std::uint32_t kChartLand = 0xFFB89860u;
constexpr std::uint32_t kChartCoast = 0xFF4A3418u;
// The chart's sea lets the treasure map's wave ground show through.
constexpr std::uint32_t kChartSea = 0x30406080u;

IVyrClient& Client()
{
    static IVyrClient* client = []
    {
        IVyrClient* started = nullptr;
        if (VyrInitialize(&started, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1 || !started)
            throw std::runtime_error("the image library does not start");
        return started;
    }();
    return *client;
}

// A ".vyr" file of the pixels (ARGB, row by row); the chart's tiles are JPEG-coded with their alpha, so that
// 1,140 of them stay small and are written in seconds.
std::string VyrFile(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height, bool coded)
{
    IVyrClient& client = Client();
    try
    {
        auto image = CRef<CBgra32Image>::Adopt(
            client.CreateBgra32Image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(image->WritableData() + static_cast<std::size_t>(y) * image->Pitch(),
                        &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                        4 * static_cast<std::size_t>(width));
        CRef<CImageBase> stored(image.Get());
        if (coded)
            stored = CRef<CImageBase>::Adopt(client.ConvertJpg32Image(image.Get(), 90));
        auto resource = CRef<CVyrResource>::Adopt(client.ResourceFromImageTiled(stored.Get()));
        CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
        resource->Serialize(stream, 1);
        auto bytes = CRef<CBuffer>::Adopt(stream.Detach());
        return std::string(reinterpret_cast<const char*>(bytes->Data()), bytes->Size());
    }
    catch (IVyrException* e)
    {
        const std::string text = e->Text() ? e->Text() : "";
        e->Release();
        throw std::runtime_error("cannot write a map picture: " + text);
    }
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const double ca = (a >> shift) & 0xFFu;
        const double cb = (b >> shift) & 0xFFu;
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

class CLand
{
public:
    explicit CLand(const SDescription& d) : m_cells(DrawLand(d)) {}

    double Cell(std::int32_t cx, std::int32_t cy) const
    {
        cx = std::clamp(cx, 0, CoarseWidth - 1);
        cy = std::clamp(cy, 0, CoarseHeight - 1);
        return m_cells[static_cast<std::size_t>(cy) * CoarseWidth + static_cast<std::size_t>(cx)];
    }
    // The cells' land interpolated between their centres at a point in map units: the coast as a smooth line
    // at 0.5 rather than the cells' steps.
    double At(double x, double y) const
    {
        const double fx = x / 8.0 - 0.5;
        const double fy = y / 8.0 - 0.5;
        const auto cx = static_cast<std::int32_t>(std::floor(fx));
        const auto cy = static_cast<std::int32_t>(std::floor(fy));
        const double tx = fx - cx;
        const double ty = fy - cy;
        const double top = Cell(cx, cy) * (1 - tx) + Cell(cx + 1, cy) * tx;
        const double bottom = Cell(cx, cy + 1) * (1 - tx) + Cell(cx + 1, cy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }
    // The share of land in a rectangle of cells.
    double Share(std::int32_t cx0, std::int32_t cy0, std::int32_t cx1, std::int32_t cy1) const
    {
        double sum = 0;
        std::int32_t count = 0;
        for (std::int32_t cy = cy0; cy < std::max(cy1, cy0 + 1); ++cy)
            for (std::int32_t cx = cx0; cx < std::max(cx1, cx0 + 1); ++cx, ++count)
                sum += Cell(cx, cy);
        return sum / count;
    }

private:
    std::vector<std::uint8_t> m_cells;
};

// The whole sea at a size (the side menu's, the log book overview's), each pixel the share of land under it.
std::string SeaMinimap(const CLand& land, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            const double share = land.Share(x * CoarseWidth / width, y * CoarseHeight / height,
                                            (x + 1) * CoarseWidth / width, (y + 1) * CoarseHeight / height);
            // A pixel of both is coast: light sand between the sea and the land.
            const std::uint32_t colour = share < 0.5 ? Mix(kMinimapSea, kMinimapCoast, share * 2)
                                                     : Mix(kMinimapCoast, kMinimapLand, share * 2 - 1);
            pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = share == 0   ? kMinimapSea
                                                                                        : share == 1 ? kMinimapLand
                                                                                                     : colour;
        }
    return VyrFile(pixels, width, height, false);
}

// Open water, a little lighter along a slow swell.
std::string SeaBattleMinimap()
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(BattleMinimapSize) * BattleMinimapSize);
    for (std::int32_t y = 0; y < BattleMinimapSize; ++y)
        for (std::int32_t x = 0; x < BattleMinimapSize; ++x)
        {
            const double swell = 0.5 + 0.5 * std::sin((x + 2 * y) * 0.15);
            pixels[static_cast<std::size_t>(y) * BattleMinimapSize + static_cast<std::size_t>(x)] =
                Mix(kMinimapSea, 0xFF3A7CAAu, swell * 0.4);
        }
    return VyrFile(pixels, BattleMinimapSize, BattleMinimapSize, false);
}

// A town battle's map: the town's collision map (64 x 64, 1 land), stretched over the picture.
std::string TownMinimap(const std::string& collision)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(BattleMinimapSize) * BattleMinimapSize);
    for (std::int32_t y = 0; y < BattleMinimapSize; ++y)
        for (std::int32_t x = 0; x < BattleMinimapSize; ++x)
        {
            const std::size_t cell = static_cast<std::size_t>(y * 64 / BattleMinimapSize) * 64 +
                                     static_cast<std::size_t>(x * 64 / BattleMinimapSize);
            pixels[static_cast<std::size_t>(y) * BattleMinimapSize + static_cast<std::size_t>(x)] =
                collision[cell] ? kMinimapLand : kMinimapSea;
        }
    return VyrFile(pixels, BattleMinimapSize, BattleMinimapSize, false);
}

// One tile of the chart; a pixel is a map unit. The coast is a dark line where the land crosses one half.
std::string ChartTile(const CLand& land, std::int32_t column, std::int32_t row)
{
    constexpr std::int32_t kTile = ChartTileSize;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kTile) * kTile);
    const std::int32_t x0 = column * kTile;
    const std::int32_t y0 = row * kTile;
    const std::int32_t cx0 = x0 / 8 - 1;
    const std::int32_t cy0 = y0 / 8 - 1;
    // Most tiles are open sea alone: one file serves them all.
    bool any = false;
    for (std::int32_t cy = cy0; cy <= cy0 + kTile / 8 + 2 && !any; ++cy)
        for (std::int32_t cx = cx0; cx <= cx0 + kTile / 8 + 2 && !any; ++cx)
            any = land.Cell(cx, cy) != 0;
    static std::string openSea;
    if (!any && !openSea.empty())
        return openSea;
    for (std::int32_t y = 0; y < kTile; ++y)
        for (std::int32_t x = 0; x < kTile; ++x)
        {
            std::uint32_t colour = kChartSea;
            if (any)
            {
                const double here = land.At(x0 + x + 0.5, y0 + y + 0.5);
                if (here >= 0.5)
                    colour = here < 0.62 ? kChartCoast : kChartLand;
            }
            pixels[static_cast<std::size_t>(y) * kTile + static_cast<std::size_t>(x)] = colour;
        }
    std::string file = VyrFile(pixels, kTile, kTile, true);
    if (!any)
        openSea = file;
    return file;
}

// The treasure map's ground under every piece: pale waves.
std::string WaveGround()
{
    constexpr std::int32_t kSize = 110;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSize) * kSize);
    for (std::int32_t y = 0; y < kSize; ++y)
        for (std::int32_t x = 0; x < kSize; ++x)
        {
            // Whole periods across the piece, so that pieces side by side join.
            const double wave =
                std::sin((y + 3.0 * std::sin(x * 2 * 3.14159265358979 / 55)) * 2 * 3.14159265358979 / 11);
            pixels[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)] =
                wave > 0.8 ? 0xFFB8A478u : 0xFFE8DCB8u;
        }
    return VyrFile(pixels, kSize, kSize, false);
}

// A torn edge along one side of a piece: dark brown, ragged on its inner side.
std::string TornEdge(bool across, bool inner)
{
    constexpr std::int32_t kLength = 110;
    constexpr std::int32_t kDepth = 6;
    const std::int32_t width = across ? kLength : kDepth;
    const std::int32_t height = across ? kDepth : kLength;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    for (std::int32_t along = 0; along < kLength; ++along)
    {
        const std::int32_t reach = 3 + static_cast<std::int32_t>((along * 7 + along / 5 * 3) % 4);
        for (std::int32_t depth = 0; depth < reach; ++depth)
        {
            const std::int32_t d = inner ? kDepth - 1 - depth : depth;
            const std::int32_t x = across ? along : d;
            const std::int32_t y = across ? d : along;
            pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                depth == reach - 1 ? 0xFF8A6A3Au : 0xFF4A3418u;
        }
    }
    return VyrFile(pixels, width, height, false);
}

// The red cross on the treasure, on a clear square.
std::string TreasureCross()
{
    constexpr std::int32_t kSize = 20;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSize) * kSize, 0);
    for (std::int32_t y = 0; y < kSize; ++y)
        for (std::int32_t x = 0; x < kSize; ++x)
        {
            const std::int32_t d = std::min(std::abs(x - y), std::abs(x + y - (kSize - 1)));
            if (x >= 2 && y >= 2 && x < kSize - 2 && y < kSize - 2 && d < 3)
                pixels[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)] =
                    d < 2 ? 0xFFC01010u : 0xFF600808u;
        }
    return VyrFile(pixels, kSize, kSize, false);
}

// The island map view's work pictures: what lies under and over the chart's tiles.
double ChartWaves(std::int32_t x, std::int32_t y)
{
    constexpr double kTurn = 6.283185307179586 / 256.0;
    return 0.5 * std::sin(kTurn * (3.0 * x + 2.0 * y)) + 0.5 * std::sin(kTurn * (-2.0 * x + 5.0 * y) + 0.7);
}

std::string Pattern(std::uint32_t dark, std::uint32_t light)
{
    std::vector<std::uint32_t> pixels(256 * 256);
    for (std::int32_t y = 0; y < 256; ++y)
        for (std::int32_t x = 0; x < 256; ++x)
        {
            const double t = 0.5 + 0.5 * ChartWaves(x, y);
            std::uint32_t colour = 0xFF000000u;
            for (int shift : {0, 8, 16})
            {
                const double a = (dark >> shift) & 0xFF;
                const double b = (light >> shift) & 0xFF;
                colour |= static_cast<std::uint32_t>(a + (b - a) * t) << shift;
            }
            pixels[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)] = colour;
        }
    return VyrFile(pixels, 256, 256, false);
}

std::string Flat(std::uint32_t colour, std::int32_t size)
{
    return VyrFile(std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, colour), size, size, false);
}

// The map view's 64 x 64 flags: every tile of the chart has its picture (1) over the sea pattern (0); beyond the
// chart a pattern without a texture leaves the view empty.
std::string IslandFlags()
{
    std::vector<std::uint32_t> flags(64 * 64, 0xFF000002u);
    for (std::int32_t row = 0; row < ChartTileRows; ++row)
        for (std::int32_t column = 0; column < ChartTileColumns; ++column)
            flags[static_cast<std::size_t>(row) * 64 + static_cast<std::size_t>(column)] = 0xFF000001u;
    return VyrFile(flags, 64, 64, false);
}

// The lit view's bump environment: 512 x 512 signed (U, V) pairs of a low swell.
std::string MapEnvironment()
{
    std::string environment(512 * 512 * 2, '\0');
    for (std::int32_t row = 0; row < 512; ++row)
        for (std::int32_t column = 0; column < 512; ++column)
        {
            const std::size_t at = (static_cast<std::size_t>(row) * 512 + static_cast<std::size_t>(column)) * 2;
            environment[at] = static_cast<char>(std::lround(12.0 * std::sin(6.283185307179586 * column / 128.0)));
            environment[at + 1] = static_cast<char>(std::lround(12.0 * std::cos(6.283185307179586 * row / 128.0)));
        }
    return environment;
}

std::string GameIni()
{
    return "[MINIMAP]\n"
           "Spieler=0xFF0F66DD\n"
           "Gegner=0xFFFF0041\n"
           "NPC=0xFFE3E3E3\n"
           "Pirat=0xFF000000\n"
           "Inaktiv=0xFFA1A1A1\n"
           "SpielerSeamap=0xFFF0C830\n"
           "KonvoiSize=3 3\n";
}
} // namespace

std::map<std::string, std::string> MapFiles(const SDescription& d)
{
    std::map<std::string, std::string> files;
    const CLand land(d);
    files["images/sarnothMinimap.vyr"] = SeaMinimap(land, MinimapWidth, MinimapHeight);
    files[LogbookLayout::kOverviewPicture] =
        SeaMinimap(land, LogbookLayout::kOverviewMap.width, LogbookLayout::kOverviewMap.height);
    files["images/sarnothSeabattleMap_BG.vyr"] = SeaBattleMinimap();
    for (std::size_t i = 0; i < d.towns.size(); ++i)
        files["images/Minimap/Town" + std::to_string(i) + ".vyr"] = TownMinimap(CollisionMap(i, d.towns[i].seaSide));
    for (std::int32_t row = 0; row < ChartTileRows; ++row)
        for (std::int32_t column = 0; column < ChartTileColumns; ++column)
        {
            char name[64];
            std::snprintf(name, sizeof name, "images/karte/images/map%d_%d.vyr", static_cast<int>(column),
                          static_cast<int>(row));
            files[name] = ChartTile(land, column, row);
        }
    files["images/karte/images/map.vyr"] = IslandFlags();
    files["images/karte/images/wasserpattern.vyr"] = Pattern(0xFF1E4A78u, 0xFF2E6A96u);
    files["images/karte/images/buschpattern.vyr"] = Pattern(0xFF3A5A20u, 0xFF5A7A30u);
    files["images/karte/images/shading.vyr"] = Flat(0xFFF4F4F4u, 256);
    files["images/karte/images/Normal.vyr"] = Flat(0xFF8080FFu, 1024);
    files["images/karte/images/Env.raw"] = MapEnvironment();
    files["images/Wellentextur_Schatzkarte110x110.vyr"] = WaveGround();
    files["images/Schatzkarte_Rand_oben.vyr"] = TornEdge(true, false);
    files["images/Schatzkarte_Rand_unten.vyr"] = TornEdge(true, true);
    files["images/Schatzkarte_Rand_links.vyr"] = TornEdge(false, false);
    files["images/Schatzkarte_Rand_rechts.vyr"] = TornEdge(false, true);
    files["images/Kreuz0004.vyr"] = TreasureCross();
    files["game.ini"] = GameIni();
    return files;
}
} // namespace NSampleWorld
