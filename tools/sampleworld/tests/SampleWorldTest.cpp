#include "SampleWorld.h"

#include "Application.h"
#include "Archiver.h"
#include "Bgra32Image.h"
#include "ByteReader.h"
#include "CountedRef.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "LzBlockPacker.h"
#include "NamedObjectRegistry.h"
#include "NavTestWorld.h"
#include "NetGame.h"
#include "ResourceRef.h"
#include "RoutePoints.h"
#include "Stadt.h"
#include "StringTable.h"
#include "TempFolder.h"
#include "Text.h"
#include "TextIds.h"
#include "Verstecke.h"
#include "World.h"
#include "game/interface/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace NSampleWorld;

namespace
{
const fs::path Generated = VENDRAL_SAMPLE_WORLD;

// In one read: the world's archives are megabytes, and the tests' own code is not optimised.
std::vector<std::uint8_t> ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    const auto size = fs::file_size(file, error);
    std::vector<std::uint8_t> bytes(error ? 0 : size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        bytes.clear();
    return bytes;
}

std::string TownFileText()
{
    const auto bytes = ReadFile(Generated / "smain" / "Data" / "StadtDaten.ini");
    return std::string(bytes.begin(), bytes.end());
}

// "key=value" lines of one section of an ini text, read here without the game's reader.
std::map<std::string, std::string> Section(const std::string& text, const std::string& name)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
            inside = line == "[" + name + "]";
        else if (inside && line.find('=') != std::string::npos)
            values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return values;
}

std::pair<int, int> Pair(const std::string& text)
{
    int x = -1, y = -1;
    std::sscanf(text.c_str(), "%d,%d", &x, &y);
    return {x, y};
}

// The generated world as the game reads it: from the folder of loose files, or from the two archives mounted
// while the current folder holds nothing.
enum class ESource
{
    Folder,
    Archives,
};

void PrintTo(ESource source, std::ostream* os)
{
    *os << (source == ESource::Folder ? "the folder" : "the archives");
}

class SampleWorldFiles : public ::testing::TestWithParam<ESource>
{
protected:
    void SetUp() override
    {
        m_registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
        NK2dLib::g_pNamedObjectRegistry = m_registry.get();
        NK2dLib::g_pApplication = &m_application;
        if (GetParam() == ESource::Folder)
        {
            fs::current_path(Generated / "smain");
            return;
        }
        m_empty = std::make_unique<CCurrentTempFolder>("sampleworld");
        m_archive = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(arc_AppendArchive(m_archive, (Generated / "smain.cpr").c_str()), 1);
        ASSERT_EQ(arc_AppendArchive(m_archive, (Generated / "sloca.cpr").c_str()), 1);
        m_application.SetArchive(m_archive);
    }
    void TearDown() override
    {
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
        m_application.SetArchive(nullptr);
        NK2dLib::g_pApplication = nullptr;
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        m_empty.reset();
        fs::current_path(m_caller);
    }
    // A whole file through the archive reader (the disk when nothing is mounted).
    std::vector<std::uint8_t> Read(const char* name)
    {
        std::vector<std::uint8_t> bytes;
        if (ArcFile* f = arc_CreateFile(m_archive, name))
        {
            bytes.resize(arc_FileLength(f));
            bytes.resize(arc_Read(f, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
            arc_ReleaseFile(f);
        }
        return bytes;
    }

    const std::string m_townText = TownFileText();
    NK2dLib::CApplication m_application;
    std::unique_ptr<NK2dLib::NamedObjectRegistry> m_registry;
    std::unique_ptr<CCurrentTempFolder> m_empty;
    ArcContainer* m_archive = nullptr;
    fs::path m_caller = fs::current_path();
};

INSTANTIATE_TEST_SUITE_P(Both, SampleWorldFiles, ::testing::Values(ESource::Folder, ESource::Archives),
                         [](const auto& info) { return info.param == ESource::Folder ? "Folder" : "Archives"; });

// Keypad directions as the hideout file writes them, and the compass index the game keeps.
std::uint16_t Compass(int keypad)
{
    switch (keypad)
    {
    case 6:
        return 2;
    case 4:
        return 6;
    case 2:
        return 4;
    default:
        return 0;
    }
}

TEST_P(SampleWorldFiles, SixtyTownsWithTheirPointsDoubledAndTheirApproachesAtSea)
{
    CNavData nav;
    ASSERT_TRUE(nav.Load()) << nav.LastError();
    for (std::uint8_t n = 0; n < 60; ++n)
    {
        StadtDatenRecord r;
        ASSERT_TRUE(CStadt::ReadTownData(r, n)) << int(n);
        const auto file = Section(m_townText, "Stadt" + std::to_string(n));
        EXPECT_EQ(r.name, file.at("Name"));
        struct Key
        {
            const char* name;
            std::uint16_t x, y;
        };
        for (const Key& k : {Key{"Stadtposition", r.positionX, r.positionY}, Key{"PosName", r.nameX, r.nameY},
                             Key{"PosIcons", r.iconsX, r.iconsY}, Key{"PosBanner", r.bannerX, r.bannerY},
                             Key{"Anfahrt", r.approachX, r.approachY}})
        {
            const auto [x, y] = Pair(file.at(k.name));
            EXPECT_EQ(k.x, 2 * x) << int(n) << " " << k.name;
            EXPECT_EQ(k.y, 2 * y) << int(n) << " " << k.name;
        }
        EXPECT_TRUE(r.nameAlignment == 'l' || r.nameAlignment == 'r');
        EXPECT_LE(r.seaAlignment, 7);
        EXPECT_TRUE(nav.IsWaterXY(r.approachX, r.approachY, 0)) << int(n);
        EXPECT_TRUE(nav.IsWaterXY(r.approachX, r.approachY, 1)) << int(n);
        // The town itself stands on the land of its coast.
        EXPECT_FALSE(nav.IsWaterXY(r.positionX, r.positionY, 1)) << int(n);
    }
    StadtDatenRecord beyond;
    EXPECT_FALSE(CStadt::ReadTownData(beyond, 60));
}

TEST_P(SampleWorldFiles, HideoutsAreAtSeaWithTheirDirections)
{
    CNavData nav;
    ASSERT_TRUE(nav.Load()) << nav.LastError();
    CVerstecke hideouts;
    ASSERT_TRUE(hideouts.Load()) << hideouts.LastError();
    ASSERT_GE(hideouts.count, 40u);
    const auto bytes = ReadFile(Generated / "smain" / "Data" / "verstecke.ini");
    const auto file = Section(std::string(bytes.begin(), bytes.end()), "Positionen");
    EXPECT_EQ(std::to_string(hideouts.count), file.at("Anzahl"));
    for (std::uint8_t i = 0; i < hideouts.count; ++i)
    {
        int x = -1, y = -1, keypad = -1;
        ASSERT_EQ(std::sscanf(file.at("Pos" + std::to_string(i)).c_str(), "%d,%d,%d", &x, &y, &keypad), 3);
        std::uint16_t px = 0, py = 0;
        ASSERT_TRUE(hideouts.GetPosition(i, px, py));
        EXPECT_EQ(px, 8 * x);
        EXPECT_EQ(py, 8 * y);
        EXPECT_EQ(hideouts.GetDirection(i), Compass(keypad)) << int(i);
        EXPECT_TRUE(nav.IsWaterXY(px, py, 0) && nav.IsWaterXY(px, py, 1)) << int(i);
        // Farther from every town than the distance at which the game looks for a town near a hideout.
        for (std::uint8_t n = 0; n < 60; ++n)
        {
            StadtDatenRecord r;
            ASSERT_TRUE(CStadt::ReadTownData(r, n));
            EXPECT_TRUE(std::abs(px - r.positionX) > 150 || std::abs(py - r.positionY) > 150)
                << "hideout " << int(i) << ", town " << int(n);
        }
    }
}

TEST_P(SampleWorldFiles, CollisionMapsHaveLandAwayFromTheSea)
{
    constexpr int SideX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int SideY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (std::uint8_t n = 0; n < 60; ++n)
    {
        const std::string name = "Collisionmaps\\Town" + std::to_string(n) + ".raw";
        const std::vector<std::uint8_t> map = Read(name.c_str());
        ASSERT_EQ(map.size(), 4096u) << name;
        EXPECT_NE(std::count(map.begin(), map.end(), 0), 0) << name;
        EXPECT_NE(std::count(map.begin(), map.end(), 1), 0) << name;
        EXPECT_EQ(std::count(map.begin(), map.end(), 0) + std::count(map.begin(), map.end(), 1), 4096) << name;
        StadtDatenRecord r;
        ASSERT_TRUE(CStadt::ReadTownData(r, n));
        const int sx = SideX[r.seaAlignment], sy = SideY[r.seaAlignment];
        EXPECT_EQ(map[(32 + 28 * sy) * 64 + 32 + 28 * sx], 0) << name << ": the sea side";
        EXPECT_EQ(map[(32 - 28 * sy) * 64 + 32 - 28 * sx], 1) << name << ": the land side";
    }
}

// The minimap's section as the game's shared reader gives it.
TEST_P(SampleWorldFiles, GameIniHoldsTheMinimapsColoursAndMarkerSize)
{
    auto* reader = NK2dLib::g_pNamedObjectRegistry->AcquireAs<NK2dLib::CIniReader>("game.ini", 0);
    ASSERT_NE(reader, nullptr);
    const NK2dLib::CResourceRef held(reader);
    EXPECT_EQ(static_cast<std::uint32_t>(reader->GetInt("MINIMAP", "Spieler", 0)), 0xFF0F66DDu);
    EXPECT_EQ(static_cast<std::uint32_t>(reader->GetInt("MINIMAP", "Inaktiv", 0)), 0xFFA1A1A1u);
    EXPECT_EQ(static_cast<std::uint32_t>(reader->GetInt("MINIMAP", "SpielerSeamap", 0)), 0xFFF0C830u);
    char size[21] = {};
    reader->GetString("MINIMAP", "KonvoiSize", "", size, sizeof size);
    EXPECT_STREQ(size, "3 3");
}

// The treasure maps' chart: 38 x 30 tiles of 256 x 256, one pixel a map unit; each town stands on its land
// (opaque) with the sea (clear, for the wave ground under it) a little way off toward its sea side.
TEST_P(SampleWorldFiles, ChartTilesCoverTheMapWithTheTownsOnTheirCoasts)
{
    IVyrClient* vyr = nullptr;
    ASSERT_EQ(VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24), 1);
    const auto tile = [&](int column, int row)
    {
        const std::vector<std::uint8_t> bytes =
            Read(("images\\karte\\images\\map" + std::to_string(column) + "_" + std::to_string(row) + ".vyr").c_str());
        CRef<CBgra32Image> pixels;
        if (bytes.empty())
            return pixels;
        try
        {
            auto decoded = CRef<CImageBase>::Adopt(
                vyr->LoadImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr));
            pixels = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
        }
        catch (IVyrException* e)
        {
            e->Release();
        }
        return pixels;
    };
    for (int row = 0; row < ChartTileRows; ++row)
        for (int column = 0; column < ChartTileColumns; ++column)
            EXPECT_FALSE(
                Read(("images/karte/images/map" + std::to_string(column) + "_" + std::to_string(row) + ".vyr").c_str())
                    .empty())
                << column << ", " << row;
    EXPECT_TRUE(Read("images/karte/images/map38_0.vyr").empty());
    EXPECT_TRUE(Read("images/karte/images/map0_30.vyr").empty());

    constexpr int SideX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int SideY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const auto alpha = [&](int x, int y)
    {
        const CRef<CBgra32Image> picture = tile(x / 256, y / 256);
        EXPECT_TRUE(picture && picture->Width() == 256 && picture->Height() == 256) << x / 256 << ", " << y / 256;
        if (!picture || picture->Width() != 256 || picture->Height() != 256)
            return -1;
        const int line = picture->BottomUp() ? 255 - y % 256 : y % 256;
        return static_cast<int>(
            picture->Data()[static_cast<std::size_t>(line) * picture->Pitch() + 4u * (x % 256) + 3]);
    };
    for (std::uint8_t n = 0; n < 60; ++n)
    {
        StadtDatenRecord r;
        ASSERT_TRUE(CStadt::ReadTownData(r, n));
        const int x = r.positionX;
        const int y = r.positionY;
        EXPECT_GT(alpha(x - 8 * SideX[r.seaAlignment], y - 8 * SideY[r.seaAlignment]), 0xC0) << "town " << int(n);
        EXPECT_LT(alpha(x + 40 * SideX[r.seaAlignment], y + 40 * SideY[r.seaAlignment]), 0x80) << "town " << int(n);
    }
}

TEST_P(SampleWorldFiles, StartWorldsUnpackToTheirTownRecords)
{
    const char* const files[] = {"maps\\1570.gmf", "maps\\1600.gmf", "maps\\1630.gmf", "maps\\1660.gmf"};
    constexpr std::size_t Size = 4 + 200 + 1 + 60 * 62;
    std::vector<std::array<std::uint8_t, 60>> nations;
    for (const char* name : files)
    {
        const std::vector<std::uint8_t> block = Read(name);
        ASSERT_FALSE(block.empty()) << name;
        std::uint32_t size = 0;
        ASSERT_TRUE(LzBlockPacker::GetUnpackedSize(block.data(), block.size(), size)) << name;
        EXPECT_EQ(size, Size) << name;
        // Packed rather than stored: the records are mostly zeros.
        EXPECT_LT(block.size(), Size) << name;
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(LzBlockPacker().UnpackAll(block.data(), block.size(), image)) << name;
        ASSERT_EQ(image.size(), Size) << name;
        EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 204, [](std::uint8_t b) { return b == 0; })) << name;
        ASSERT_EQ(image[204], 60) << name;
        std::array<std::uint8_t, 60> held{};
        std::array<int, 4> perNation{};
        std::array<int, 15> perKind{};
        for (std::size_t t = 0; t < 60; ++t)
        {
            const std::uint8_t* r = image.data() + 205 + t * 62;
            EXPECT_EQ(r[0], t) << name;
            ASSERT_LT(r[2], 4) << name << " town " << t;
            held[t] = r[2];
            ++perNation[r[2]];
            bool plantation = false;
            for (int k = 0; k < 15; ++k)
            {
                EXPECT_LE(r[24 + k], 1) << name << " town " << t;
                EXPECT_LE(r[43 + k], 1) << name << " town " << t;
                perKind[k] += r[24 + k];
                plantation = plantation || (k >= 10 && r[24 + k]);
            }
            EXPECT_EQ(r[1], plantation ? 1 : 0) << name << " town " << t;
            for (int b : {3, 23, 39, 42, 58, 61})
                EXPECT_EQ(r[b], 0) << name << " town " << t << " byte " << b;
        }
        for (int n = 0; n < 4; ++n)
            EXPECT_GE(perNation[n], 8) << name << " nation " << n;
        // A staple kind gives a town one unit of a budget of 23, a plantation kind two of 45.
        for (int k = 0; k < 15; ++k)
            EXPECT_LT(perKind[k] * (k < 10 ? 1 : 2), k < 10 ? 23 : 45) << name << " kind " << k;
        for (int t : {0, 1, 2, 21, 22, 23, 24, 26, 27, 29, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55})
            EXPECT_EQ(held[t], 3) << name << " town " << t;
        EXPECT_EQ(held[28], 0) << name;
        EXPECT_EQ(held[56], 0) << name;
        EXPECT_EQ(held[4], 1) << name;
        EXPECT_EQ(held[11], 2) << name;
        nations.push_back(held);
    }
    // The Spanish hold more towns in 1570 than in 1660.
    EXPECT_GT(std::count(nations[0].begin(), nations[0].end(), 3), std::count(nations[3].begin(), nations[3].end(), 3));
}

TEST_P(SampleWorldFiles, TheSoundCatalogueNamesTonesThatPlay)
{
    SoundManager& sounds = SoundManager::Get();
    ASSERT_TRUE(sounds.Load());
    // The main menu, the six town kinds, the sea chart, both atmospheres and jingles; the interface and two battle
    // sounds.
    const std::int32_t streams[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15};
    const std::int32_t effects[] = {42, 43, 44, 45, 46, 47, 48, 49, 22, 23};
    std::vector<std::string> files;
    for (std::int32_t kind : streams)
    {
        EXPECT_EQ(1u, sounds.GetStreamCount(kind)) << kind;
        files.push_back(sounds.GetStreamFile(kind, 0));
        EXPECT_GT(sounds.GetStreamVolume(kind, 0), 0) << kind;
    }
    for (std::int32_t kind : effects)
    {
        EXPECT_EQ(1u, sounds.GetSfxCount(kind)) << kind;
        files.push_back(sounds.GetSfxFile(kind, 0));
    }
    for (const std::string& file : files)
    {
        // 16-bit mono PCM at 11,025 Hz, at least a twentieth of a second long, never silent.
        const std::vector<std::uint8_t> bytes = Read(file.c_str());
        ASSERT_GT(bytes.size(), 44u) << file;
        EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4)) << file;
        EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVEfmt ", 8)) << file;
        const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
        const auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
        EXPECT_EQ(u32(4), bytes.size() - 8) << file;
        EXPECT_EQ(1, u16(20)) << file;
        EXPECT_EQ(1, u16(22)) << file;
        EXPECT_EQ(11025u, u32(24)) << file;
        EXPECT_EQ(16, u16(34)) << file;
        EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "data", 4)) << file;
        EXPECT_EQ(u32(40), bytes.size() - 44) << file;
        EXPECT_GE(u32(40), 11025u / 20 * 2) << file;
        int peak = 0;
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
            peak = std::max(peak, std::abs(static_cast<std::int16_t>(u16(at))));
        EXPECT_GT(peak, 3000) << file;
    }
    sounds.Release();
}

TEST_P(SampleWorldFiles, MenuHoldsTheHallOfFameAndTheGraphicsLevels)
{
    auto* ini = new NK2dLib::CIniReader;
    ASSERT_TRUE(ini->Load("scripts\\menu.ini", 0));
    EXPECT_EQ(ini->GetInt("Ruhmeshalle", "Count", 0), 10);
    const std::vector<SCaptain>& captains = Caribbean().captains;
    ASSERT_EQ(captains.size(), 10u);
    for (int i = 1; i <= 10; ++i)
    {
        char key[16], text[128];
        std::snprintf(key, sizeof key, "Name_%02i", i);
        ini->GetString("Ruhmeshalle", key, "", text, sizeof text);
        EXPECT_EQ(NText::Cp1252ToUtf8(text), captains[i - 1].name);
        std::snprintf(key, sizeof key, "Werte_%02i", i);
        ini->GetString("Ruhmeshalle", key, "0,0,0", text, sizeof text);
        int score = 0, a = 0, b = 0;
        ASSERT_EQ(std::sscanf(text, "%d,%d,%d", &score, &a, &b), 3) << text;
        EXPECT_EQ(score, captains[i - 1].score);
        EXPECT_EQ(a, captains[i - 1].valueA);
        EXPECT_EQ(b, captains[i - 1].valueB);
    }
    for (const char* level : {"low", "middle", "high"})
        for (const char* key : {"Wasserdetails", "Schiffdetails", "Partikel"})
        {
            char text[65];
            ini->GetString((std::string("GrafikDetailsStufe_") + level).c_str(), key, "", text, sizeof text);
            EXPECT_STREQ(text, level) << key;
        }
    ini->Unload();
    delete ini;
}

// One way to look a text up by id: the image read field by field, or the game's text table.
using Lookup = std::function<std::optional<std::u16string>(std::int32_t)>;

// The numbers of a text's placeholders: "%" and a number not followed by a further digit.
std::set<unsigned> Placeholders(const std::u16string& text)
{
    std::set<unsigned> numbers;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != u'%' || text[i + 1] < u'0' || text[i + 1] > u'9')
            continue;
        unsigned number = 0;
        std::size_t j = i + 1;
        for (; j < text.size() && text[j] >= u'0' && text[j] <= u'9'; ++j)
            number = number * 10 + static_cast<unsigned>(text[j] - u'0');
        numbers.insert(number);
        i = j - 1;
    }
    return numbers;
}

TEST(SampleWorldTexts, PlaceholdersAreTheNumbersAfterAPercentSign)
{
    EXPECT_EQ(Placeholders(u"%1 of %2, %12"), (std::set<unsigned>{1, 2, 12}));
    EXPECT_EQ(Placeholders(u"100% sure, %x and a % at the end %"), std::set<unsigned>{});
    EXPECT_EQ(Placeholders(u"%2%1"), (std::set<unsigned>{1, 2}));
}

// Every text the game asks for says something, and uses exactly the placeholders the game fills: a missing one
// drops a name or a number, one too many stands on the screen as "%3". An id that runs share takes the
// placeholders of the run that fills the most.
void CheckTexts(const Lookup& lookup, const std::string& townText)
{
    std::map<std::uint32_t, std::pair<unsigned, const char*>> arguments;
    for (const NTextIds::STextRun& run : NTextIds::Catalogue)
        for (std::uint32_t k = 0; k < run.count; ++k)
        {
            auto& [count, name] = arguments.try_emplace(run.first + k, 0u, run.name).first->second;
            if (run.arguments >= count)
            {
                count = run.arguments;
                name = run.name;
            }
        }
    for (const auto& [id, filled] : arguments)
    {
        const auto text = lookup(static_cast<std::int32_t>(id));
        if (!text)
        {
            ADD_FAILURE() << id << " (" << filled.second << ") is missing";
            continue;
        }
        EXPECT_FALSE(text->empty()) << id << " (" << filled.second << ") is empty";
        std::set<unsigned> expected;
        for (unsigned a = 1; a <= filled.first; ++a)
            expected.insert(a);
        EXPECT_EQ(Placeholders(*text), expected)
            << id << " (" << filled.second << "): \"" << NText::Utf16ToUtf8(*text) << "\"";
    }
    for (int n = 0; n < 60; ++n)
    {
        const auto text = lookup(static_cast<std::int32_t>(NTextIds::TownNames) + n);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, NText::Cp1252ToUtf16(Section(townText, "Stadt" + std::to_string(n)).at("Name")));
    }
    EXPECT_FALSE(lookup(0).has_value());
    EXPECT_FALSE(lookup(-1).has_value());
}

// The game's own runs may share ids on purpose; the captions the sample world adds from 9700 on must not, or one
// screen's words silently stand on another's buttons.
TEST(SampleWorldTexts, TheSampleWorldsOwnRunsShareNoId)
{
    std::map<std::uint32_t, const char*> owner;
    for (const NTextIds::STextRun& run : NTextIds::Catalogue)
        if (run.first >= 9700)
            for (std::uint32_t k = 0; k < run.count; ++k)
            {
                const auto [it, added] = owner.emplace(run.first + k, run.name);
                EXPECT_TRUE(added) << run.name << " + " << k << " is " << it->second << "'s too";
            }
}

TEST_P(SampleWorldFiles, TextTableIsSortedAndHoldsEveryTextOfTheGame)
{
    const std::vector<std::uint8_t> image = GetParam() == ESource::Folder
                                                ? ReadFile(Generated / "sloca" / "Scripts" / "Global.res")
                                                : Read("Scripts\\Global.res");
    ASSERT_GE(image.size(), 12u);
    CByteReader r(image);
    r.Skip(4);
    const std::uint32_t first = r.U32();
    ASSERT_EQ(first % 12, 0u);
    ASSERT_LE(first, image.size());
    const std::uint32_t count = first / 12;
    std::map<std::int32_t, std::u16string> texts;
    CByteReader index(image.data(), first);
    std::int32_t previousId = 0;
    std::uint32_t previousOffset = 0;
    std::vector<std::pair<std::int32_t, std::uint32_t>> entries;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::int32_t id = index.I32();
        const std::uint32_t offset = index.U32();
        index.U32();
        if (i > 0)
        {
            EXPECT_GT(id, previousId);
            EXPECT_GE(offset, previousOffset);
        }
        EXPECT_LE(offset, image.size());
        EXPECT_EQ(offset % 2, 0u);
        entries.push_back({id, offset});
        previousId = id;
        previousOffset = offset;
    }
    EXPECT_EQ(entries.front().second, first);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::uint32_t end = i + 1 < entries.size() ? entries[i + 1].second : image.size();
        CByteReader text(image.data() + entries[i].second, end - entries[i].second);
        std::u16string s;
        while (text.Remaining() >= 2)
            s += static_cast<char16_t>(text.U16());
        texts[entries[i].first] = s;
    }
    const Lookup byBytes = [&](std::int32_t id) -> std::optional<std::u16string>
    {
        const auto it = texts.find(id);
        return it == texts.end() ? std::nullopt : std::optional(it->second);
    };
    CheckTexts(byBytes, m_townText);

    NK2dLib::CStringTable table;
    const void* data = image.data();
    ASSERT_TRUE(table.SetData(data, static_cast<std::uint32_t>(image.size())));
    const Lookup byTable = [&](std::int32_t id) { return table.FindText(id); };
    CheckTexts(byTable, m_townText);
    for (const auto& [id, text] : texts)
        EXPECT_EQ(table.GetText(id, nullptr), text) << id;
    // The session's texts take the arguments it fills them with.
    EXPECT_EQ(table.GetText(NTextIds::PlayerInfo, u"House of Ana", u"1.2.3.4", nullptr),
              u"House of Ana plays from 1.2.3.4");
    // The options named the two display sizes "Window" and "Full screen", which is not what the choice changes.
    EXPECT_EQ(table.GetText(NTextIds::DisplayModes, nullptr), u"1024 x 768");
    EXPECT_EQ(table.GetText(NTextIds::DisplayModes + 1, nullptr), u"1280 x 1024");
    // The notice of a ship that sailed out of a town battle told the player that the enemy had lost a ship.
    for (const std::uint32_t id : {NTextIds::NoteLoserShipHead, NTextIds::NoteLoserShip})
    {
        const std::u16string text = table.GetText(id, nullptr);
        EXPECT_NE(text.find(u"town"), std::u16string::npos) << id;
        EXPECT_EQ(text.find(u"enemy"), std::u16string::npos) << id;
    }
    const std::u16string town = *byBytes(NTextIds::TownNames + 2);
    EXPECT_NE(table.GetText(NTextIds::MessageKind0, town.c_str(), nullptr).find(town), std::u16string::npos);
}

// Distances ----------------------------------------------------------------------------------------------------

std::vector<std::uint16_t> WorldDistances()
{
    std::vector<std::uint16_t> matrix;
    for (std::uint8_t a = 0; a < 60; ++a)
        for (std::uint8_t b = 0; b < 60; ++b)
            matrix.push_back(World::GetTownDistance(a, b));
    return matrix;
}

TEST_P(SampleWorldFiles, TheDistanceFileHoldsTheMatrixTheWorldComputesWithoutIt)
{
    struct SCleanWorld
    {
        SCleanWorld() { World::Reset(); }
        ~SCleanWorld()
        {
            NSeaWorld::Nav().Clear();
            World::Reset();
        }
    } clean;
    for (std::uint8_t n = 0; n < 60; ++n)
    {
        StadtDatenRecord r;
        ASSERT_TRUE(CStadt::ReadTownData(r, n)) << int(n);
        auto* town = new CStadt;
        town->PlaceAt(static_cast<std::int16_t>(r.positionX), static_cast<std::int16_t>(r.positionY));
        ASSERT_EQ(World::AddStadt(town), n);
    }
    CNavData& nav = NSeaWorld::Nav();
    ASSERT_TRUE(nav.Load()) << nav.LastError();
    nav.ResetTownRoutes();

    const std::vector<std::uint8_t> file = Read("data/TownDistances.ini");
    ASSERT_EQ(file.size(), 7200u);
    World::LoadTownDistances();
    const std::vector<std::uint16_t> fromFile = WorldDistances();
    CByteReader bytes(file.data(), file.size());
    for (std::size_t i = 0; i < fromFile.size(); ++i)
        ASSERT_EQ(fromFile[i], bytes.U16()) << "entry " << i;

    // The same world with no file anywhere: the matrix comes from the routes.
    m_application.SetArchive(nullptr);
    const CCurrentTempFolder nothing("sampleworld_nodistances");
    World::LoadTownDistances();
    const std::vector<std::uint16_t> computed = WorldDistances();
    EXPECT_TRUE(computed == fromFile);
    for (std::uint8_t a = 0; a < 60; ++a)
        for (std::uint8_t b = 0; b < 60; ++b)
            EXPECT_EQ(computed[a * 60 + b] == 0, a == b) << int(a) << " to " << int(b);
}

// Navigation ---------------------------------------------------------------------------------------------------

class SampleWorldNavigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::current_path(Generated / "smain");
        ASSERT_TRUE(m_world.nav.Load()) << m_world.nav.LastError();
        fs::current_path(m_caller);
        for (std::uint8_t n = 0; n < 60; ++n)
        {
            std::uint16_t x = 0, y = 0;
            TownPoint(n, x, y);
            m_world.towns.push_back({SeaPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}});
        }
        m_world.nav.ResetTownRoutes();
    }
    void TownPoint(std::uint8_t n, std::uint16_t& x, std::uint16_t& y)
    {
        const auto [hx, hy] = Pair(Section(m_towns, "Stadt" + std::to_string(n)).at("Anfahrt"));
        x = static_cast<std::uint16_t>(2 * hx);
        y = static_cast<std::uint16_t>(2 * hy);
    }
    // The straight line between two points crosses only water, tried every two map units.
    bool WaterAlong(SeaPoint a, SeaPoint b) const
    {
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 2 + 1;
        for (int k = 0; k <= steps; ++k)
            if (!m_world.nav.IsWaterXY(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps, 1))
                return false;
        return true;
    }
    // A route ends where it was asked to, on water. Its ends see each other, or each sees its end of a chain
    // of the network that links them; between the nodes every leg crosses only water.
    void ExpectSailable(const CRoutePoints& route, SeaPoint from, SeaPoint to, const std::string& what)
    {
        ASSERT_GE(route.Count(), 2) << what;
        EXPECT_EQ(route[0].x, from.x) << what;
        EXPECT_EQ(route[0].y, from.y) << what;
        EXPECT_EQ(route[route.Count() - 1].x, to.x) << what;
        EXPECT_EQ(route[route.Count() - 1].y, to.y) << what;
        for (std::int32_t i = 0; i < route.Count(); ++i)
            ASSERT_TRUE(m_world.nav.IsWater(route[i], 0)) << what << " point " << i;
        const SeaPoint s{static_cast<std::int16_t>(from.x / 8), static_cast<std::int16_t>(from.y / 8)};
        const SeaPoint g{static_cast<std::int16_t>(to.x / 8), static_cast<std::int16_t>(to.y / 8)};
        if (m_world.nav.LineOfSight(s, g))
            return;
        std::uint16_t a = 0, b = 0;
        m_world.nav.FindBestNodePair(s, g, a, b);
        EXPECT_TRUE(m_world.nav.LineOfSight(s, m_world.nav.Node(a))) << what;
        EXPECT_TRUE(m_world.nav.LineOfSight(g, m_world.nav.Node(b))) << what;
        EXPECT_NE(m_world.nav.Pair(a, b).cost, 0xFFFFFFFFu) << what;
        for (std::int32_t i = 1; i + 2 < route.Count(); ++i)
            ASSERT_TRUE(WaterAlong(route[i], route[i + 1])) << what << " leg " << i;
    }

    const std::string m_towns = TownFileText();
    NavTest::CTestWorld m_world;
    fs::path m_caller = fs::current_path();
};

TEST_F(SampleWorldNavigation, EveryTownReachesEveryOtherTown)
{
    EXPECT_TRUE(m_world.nav.IsLoaded());
    EXPECT_LE(m_world.nav.NodeCount(), 600);
    for (std::uint8_t i = 0; i < 60; ++i)
        for (std::uint8_t j = 0; j < 60; ++j)
        {
            if (i == j)
                continue;
            m_world.nav.BuildTownRoute(i, j);
            const CRoutePoints* route = m_world.nav.CachedTownRoute(i, j);
            ASSERT_NE(route, nullptr) << int(i) << " to " << int(j);
            ExpectSailable(*route, m_world.towns[i].position, m_world.towns[j].position,
                           std::to_string(i) + " to " + std::to_string(j));
        }
}

TEST_F(SampleWorldNavigation, EveryTownReachesEveryHideoutAndTheExit)
{
    const auto bytes = ReadFile(Generated / "smain" / "Data" / "verstecke.ini");
    const auto file = Section(std::string(bytes.begin(), bytes.end()), "Positionen");
    std::vector<SeaPoint> goals = {SeaPoint{9726, 2}};
    for (int i = 0; i < std::stoi(file.at("Anzahl")); ++i)
    {
        const auto [x, y] = Pair(file.at("Pos" + std::to_string(i)));
        goals.push_back(SeaPoint{static_cast<std::int16_t>(8 * x), static_cast<std::int16_t>(8 * y)});
    }
    for (std::uint8_t i = 0; i < 60; ++i)
        for (const SeaPoint goal : goals)
        {
            CRoutePoints legs;
            legs.Append(m_world.towns[i].position);
            legs.Append(goal);
            CRoutePoints* route = nullptr;
            ASSERT_TRUE(m_world.nav.FindRoute(legs, route));
            std::unique_ptr<CRoutePoints> owned(route);
            ExpectSailable(*route, m_world.towns[i].position, goal,
                           std::to_string(i) + " to " + std::to_string(goal.x) + "," + std::to_string(goal.y));
        }
}

TEST_F(SampleWorldNavigation, TheNorthEastIsOpenSea)
{
    std::vector<SeaPoint> points = {{9726, 2}, {9718, 10}};
    for (std::int16_t x = 5160; x < 9728; x += 2)
        points.push_back({x, 0});
    for (std::int16_t y = 0; y < 3300; y += 2)
        points.push_back({9720, y});
    for (const SeaPoint p : points)
    {
        EXPECT_TRUE(m_world.nav.IsWater(p, 0)) << p.x << "," << p.y;
        EXPECT_TRUE(m_world.nav.IsWater(p, 1)) << p.x << "," << p.y;
    }
}

// The session -------------------------------------------------------------------------------------------------

TEST(SampleWorldSession, TheSessionCountsSixtyTowns)
{
    const fs::path caller = fs::current_path();
    fs::current_path(Generated / "smain");
    NetGame session;
    session.LoadTownEntries();
    fs::current_path(caller);
    EXPECT_EQ(session.GetTownEntryCount(), 60u);
}

// The description ---------------------------------------------------------------------------------------------

TEST(SampleWorldDescription, StartYearsKeepTheFixedNationsAndTheBudgets)
{
    const SDescription& d = Caribbean();
    ASSERT_EQ(d.years.size(), 4u);
    const char* const files[] = {"maps\\1570.gmf", "maps\\1600.gmf", "maps\\1630.gmf", "maps\\1660.gmf"};
    // Spanien's towns: the treasure fleet's route and the home towns of its set-ups.
    const std::vector<int> spanish = {0,  1,  2,  21, 22, 23, 24, 26, 27, 29, 43,
                                      45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55};
    std::vector<std::array<int, 4>> held;
    for (std::size_t y = 0; y < 4; ++y)
    {
        const SStartYear& year = d.years[y];
        EXPECT_STREQ(year.file, files[y]);
        for (int t : spanish)
            EXPECT_EQ(year.nations[t], 3) << files[y] << " town " << t;
        EXPECT_EQ(year.nations[28], 0);
        EXPECT_EQ(year.nations[56], 0);
        EXPECT_EQ(year.nations[4], 1);
        EXPECT_EQ(year.nations[11], 2);
        std::array<int, 4> count{};
        std::array<int, 15> kinds{};
        for (std::size_t t = 0; t < 60; ++t)
        {
            ASSERT_LT(year.nations[t], 4);
            ++count[year.nations[t]];
            for (int k = 0; k < 15; ++k)
                kinds[k] += year.native[t] >> k & 1;
            EXPECT_EQ(year.native[t] >> 15, 0);
        }
        for (int n = 0; n < 4; ++n)
            EXPECT_GE(count[n], 8) << files[y] << " nation " << n;
        // A staple kind gives a town one unit of a budget of 23, a plantation kind two of 45.
        for (int k = 0; k < 15; ++k)
        {
            const int units = kinds[k] * (k < 10 ? 1 : 2);
            EXPECT_LT(units, k < 10 ? 23 : 45) << files[y] << " kind " << k;
            EXPECT_GT(kinds[k], 0) << files[y] << " kind " << k;
        }
        held.push_back(count);
    }
    EXPECT_GT(held[0][3], held[3][3]);
    for (int n = 0; n < 3; ++n)
        EXPECT_GT(held[3][n], held[0][n]) << n;
}

TEST(SampleWorldDescription, TheBuiltInWorldKeepsEveryRule)
{
    EXPECT_EQ(Check(Caribbean()), std::vector<std::string>{});
}

// A broken description is refused with the file and the rule it breaks.
struct SBroken
{
    const char* name;
    std::function<void(SDescription&)> breakIt;
    const char* message;
};

const SBroken BrokenDescriptions[] = {
    {"TownOnLand",
     [](SDescription& d) {
         d.towns[5].approach = {1000, 3500};
     },
     "./Data/StadtDaten.ini: town 5 \"Saint-Pierre\": its approach point 2000,7000 is land"},
    {"TownUnreachable",
     [](SDescription& d)
     {
         d.shapes.push_back({SShape::EKind::Ellipse, true, {{4000, 7000}, {200, 200}}});
         d.towns[5].approach = {2000, 3500};
     },
     "./Data/StadtDaten.ini: town 5 \"Saint-Pierre\": its approach point 4000,7000 cannot be reached"},
    {"HideoutOnLand",
     [](SDescription& d)
     {
         d.hideouts[3].x = 100;
         d.hideouts[3].y = 900;
     },
     "./Data/verstecke.ini: hideout 3 at 800,7200 is land"},
    {"HideoutUnreachable",
     [](SDescription& d)
     {
         d.shapes.push_back({SShape::EKind::Ellipse, true, {{4000, 7000}, {200, 200}}});
         d.hideouts[3] = {500, 875, 2};
     },
     "./Data/verstecke.ini: hideout 3 at 4000,7000 cannot be reached"},
    {"HideoutAtATown",
     [](SDescription& d) {
         d.hideouts[0] = {5800 / 8, 3300 / 8, 2};
     },
     "./Data/verstecke.ini: hideout 0 lies within 150 units of town 0 \"Santo Domingo\""},
    {"NameTooLong", [](SDescription& d) { d.towns[7].name = "Roseau on the Leeward Coast of Dominica"; },
     "./Data/StadtDaten.ini: town 7 \"Roseau on the Leeward Coast of Dominica\": a name has 1 to 31 bytes"},
    {"NameOutsideWindows1252", [](SDescription& d) { d.towns[7].name = "Gdańsk"; },
     "./Data/StadtDaten.ini: town 7 \"Gdańsk\": the name has characters outside Windows-1252"},
    {"FixedTownOfAnotherNation", [](SDescription& d) { d.years[2].nations[45] = 0; },
     "maps\\1630.gmf: town 45 \"Cumaná\" belongs to Spanien in every start year"},
    {"NationWithFewTowns",
     [](SDescription& d)
     {
         for (std::uint8_t t : {5, 6, 7})
             d.years[0].nations[t] = 3;
     },
     "maps\\1570.gmf: Frankreich holds 5 towns, fewer than 8"},
    {"KindOverBudget",
     [](SDescription& d)
     {
         for (auto& native : d.years[1].native)
             native |= 1 << 12;
     },
     "maps\\1600.gmf: production kind 12 is native in 60 towns, over its budget of 22"},
    {"PlaceholderNotFilled",
     [](SDescription& d)
     {
         for (SText& t : d.texts)
             if (t.id == NTextIds::MessageKind5)
                 t.text = "You are not welcome in %1, %2.";
     },
     "Scripts\\Global.res: text 6757 (MessageKind5) has %2, but is filled with 1 arguments"},
    {"PlaceholderLeftOut",
     [](SDescription& d)
     {
         for (SText& t : d.texts)
             if (t.id == NTextIds::TownGeneralInfo)
                 t.text = "%1 of %2 souls. %4";
     },
     "Scripts\\Global.res: text 4241 (TownGeneralInfo) leaves out %3 of its 4 arguments"},
    {"EmptyText",
     [](SDescription& d)
     {
         for (SText& t : d.texts)
             if (t.id == NTextIds::LogbookNews)
                 t.text.clear();
     },
     "Scripts\\Global.res: text 4136 (LogbookNews) is empty"},
    {"MissingText",
     [](SDescription& d)
     {
         d.texts.erase(std::remove_if(d.texts.begin(), d.texts.end(),
                                      [](const SText& t) { return t.id == NTextIds::PlayerInfo; }),
                       d.texts.end());
     },
     "Scripts\\Global.res: text 5372 (PlayerInfo) is missing"},
    {"LayoutTwice",
     [](SDescription& d)
     {
         d.screens.push_back({"A_800x600.screen", NLayout::Screen("A", 10, 10)});
         d.screens.push_back({"A_800x600.screen", NLayout::Screen("B", 10, 10)});
     },
     "scripts/A_800x600.screen: the layout is given twice"},
    {"LayoutNotAScreenFile",
     [](SDescription& d) {
         d.screens.push_back({"A_800x600.scr", NLayout::Screen("A", 10, 10)});
     },
     "scripts/A_800x600.scr: a layout's name ends in \".screen\""},
    {"ScreenWithoutName",
     [](SDescription& d) {
         d.screens.push_back({"A.screen", NLayout::Screen("", 10, 10)});
     },
     "scripts/A.screen: the screen has no window name"},
    {"WindowNameTwice",
     [](SDescription& d)
     {
         d.screens.push_back({"A.screen", NLayout::Screen("A", 100, 100,
                                                          {NLayout::Button("A_Ok", {0, 0, 10, 10}),
                                                           NLayout::Picture("A_Ok", {0, 0, 10, 10}, ELook::Panel)})});
     },
     "scripts/A.screen: the window name \"A_Ok\" is given twice"},
};

void PrintTo(const SBroken& broken, std::ostream* os)
{
    *os << broken.name;
}

class SampleWorldRefusal : public ::testing::TestWithParam<SBroken>
{
};

INSTANTIATE_TEST_SUITE_P(Kinds, SampleWorldRefusal, ::testing::ValuesIn(BrokenDescriptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SampleWorldRefusal, NamesTheFileAndTheRuleAndWritesNothing)
{
    SDescription d = Caribbean();
    GetParam().breakIt(d);
    CTempFolder out("sampleworld_refused");
    std::ostringstream err;
    EXPECT_EQ(NSampleWorld::Run(d, out.Path(), err), 1);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
    EXPECT_TRUE(fs::is_empty(out.Path()));
}

// The screens' layouts are the screen writer's files under "scripts/", their controls drawn with the looks of the
// menu's page and the compiled game fonts.
TEST(SampleWorldScreens, LayoutsAreWrittenUnderTheScriptFolder)
{
    const SScreenDrawable root = NLayout::Screen(
        "Opt", 200, 100,
        {NLayout::Picture("Opt_Back", {0, 0, 200, 100}, ELook::Panel), NLayout::Button("Opt_Ok", {10, 60, 80, 30}, 5),
         NLayout::CheckButton("Opt_Box", {100, 60, 20, 20}), NLayout::Text("Opt_Title", {10, 10, 180, 20}, 6, 16),
         NLayout::Edit("Opt_Name", {10, 35, 180, 20}), NLayout::Video("Opt_Video", {150, 10, 40, 30}, "video/x.qvm")});
    const std::map<std::string, std::string> files =
        ScreenFiles({{"OPT_800x600.screen", root}, {"Sub/B.screen", root}});
    ASSERT_EQ(files.size(), 2u);
    const std::vector<std::uint8_t> bytes = WriteScreenFile(root, ScreenFormatNewest);
    EXPECT_EQ(files.at("scripts/OPT_800x600.screen"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(files.count("scripts/Sub/B.screen"), 1u);
    EXPECT_EQ(root.className, "CScreen");
    EXPECT_TRUE(root.isScreen);
    EXPECT_EQ(root.children[1].className, "CButton");
    EXPECT_EQ(root.children[2].className, "CButton");
    EXPECT_EQ(root.children[3].className, "CTextBox");
    EXPECT_EQ(root.children[4].className, "CEditBox");
    EXPECT_EQ(root.children[5].className, "CVideoQVM");
    EXPECT_EQ(root.children[1].x, 10);
    EXPECT_EQ(root.children[1].height, 30);

    // Every look has its animation in the archive, and the fonts their list.
    EXPECT_EQ(GameFont(12), "scripts/fonts.ini.00000012");
    const auto interface = InterfaceFiles();
    for (const SLookPart& part : LookParts())
    {
        std::string name = LookAnimation(part.look);
        std::replace(name.begin(), name.end(), '\\', '/');
        EXPECT_EQ(interface.count(name), 1u) << name;
    }
    std::vector<std::string> errors;
    CheckScreens({{"OPT_800x600.screen", root}}, errors);
    EXPECT_TRUE(errors.empty());
}

namespace
{
// Where a drawable's children reach, below and right of its own corner, hidden templates included.
NLayout::SRect Reach(const SScreenDrawable& drawable)
{
    NLayout::SRect reach{0, 0, drawable.width, drawable.height};
    for (const SScreenDrawable& child : drawable.children)
    {
        const NLayout::SRect inner = Reach(child);
        reach.width = std::max(reach.width, child.x + inner.width);
        reach.height = std::max(reach.height, child.y + inner.height);
    }
    return reach;
}
} // namespace

// The town's centres and their pages stand left of the side menu's column, and above the display's foot, in each
// display mode the game's views run in (the options switch between the two larger ones only): at the game's
// fixed places of the trading centre and the other centres, or centred in the part of the view left of the column
// and below the town-info menu.
TEST(SampleWorldScreens, TheTownCentresAndTheirPagesStandLeftOfTheSideMenu)
{
    enum class EPlace
    {
        Dialog,
        TradeCentre,
        Centred,
    };
    struct SDisplay
    {
        const char* name;
        std::int32_t height;
        // Where the side menu's column starts.
        std::int32_t column;
        NLayout::SRect dialog;
        NLayout::SRect tradeCentre;
    };
    const SDisplay displays[] = {
        {"1024 x 768", 768, 768, {160, 150}, {160, 127}},
        {"1280 x 1024", 1024, 1024, {288, 250}, {288, 227}},
    };
    struct SCase
    {
        const char* centre;
        EPlace place;
        // The page's file, at the offset inside the centre; none for the centre alone.
        const char* page;
        std::int32_t x;
        std::int32_t y;
    };
    constexpr const char* kTemplate = "templatezentrale_800x600.screen";
    constexpr const char* kMarket = "Marktplatz_Zentrale_800x600.screen";
    // Pages stand beside the template centre's rail.
    constexpr std::int32_t kRail = 58;
    const SCase cases[] = {
        {kTemplate, EPlace::TradeCentre, nullptr, 0, 0},
        {kTemplate, EPlace::TradeCentre, "WarenHandel_800x600.screen", kRail, 0},
        {kTemplate, EPlace::TradeCentre, "HafenHandel_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Centred, nullptr, 0, 0},
        {kTemplate, EPlace::Centred, "WarenHandel_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Centred, "HafenHandel_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Centred, "SchiffsTransfer_800x600.screen", kRail, 0},
        {kMarket, EPlace::Dialog, nullptr, 0, 0},
        {kMarket, EPlace::Dialog, "Marktplatz_Waren_800x600.screen", 19, 50},
        {kMarket, EPlace::Dialog, "Pergament_Allgemein_800x600.screen", 50, 0},
        {kTemplate, EPlace::Dialog, nullptr, 0, 0},
        {kTemplate, EPlace::Dialog, "KNEIPE_HOSEN_RUNTER_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "Kneipe_Person_Konvoiauswahl_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "Pergament_Allgemein_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "GOUVERNEUR_VENDRALLISTE_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "Werft_Schiff_Verkaufen_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "Werft_Schiff_Reparatur_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "Werft_Schiff_Name_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "Nachrichten_Rolle_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "LOGBUCH_EINWOHNERZAHL_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "LOGBUCH_KARIBIKUEBERSICHT_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "logbuch_persoenliches_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "logbuch_vermoegen_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "TREASURE_MAP_800x600.screen", kRail, 0},
        {kTemplate, EPlace::Dialog, "schatzkiste_800x600.screen", kRail, 0},
        {"STADTTOR_800x600.screen", EPlace::Centred, nullptr, 0, 0},
    };
    const SDescription& world = Caribbean();
    const auto layout = [&world](const std::string& file) -> const SScreenDrawable*
    {
        for (const SScreenLayout& screen : world.screens)
            if (screen.file == file)
                return &screen.root;
        ADD_FAILURE() << "no layout " << file;
        return nullptr;
    };
    const SScreenDrawable* townInfo = layout("Topmenu_StadtInfos_800x600.screen");
    ASSERT_NE(townInfo, nullptr);
    for (const SDisplay& display : displays)
        for (const SCase& c : cases)
        {
            const SScreenDrawable* centre = layout(c.centre);
            const SScreenDrawable* page = c.page ? layout(c.page) : centre;
            if (!centre || !page)
                continue;
            const NLayout::SRect reach = Reach(*page);
            std::int32_t x = (display.column - centre->width) / 2;
            // The game centres a dialog by its own height, its page's left out, in the room below the menu.
            std::int32_t y = townInfo->height + (display.height - townInfo->height - centre->height) / 2;
            if (c.place != EPlace::Centred)
            {
                const NLayout::SRect& at = c.place == EPlace::Dialog ? display.dialog : display.tradeCentre;
                x = at.x;
                y = at.y;
            }
            const char* const places[] = {"at the dialogs' place", "at the trading centre's place", "centred"};
            const std::string what = std::string(display.name) + ": " + c.centre + " " +
                                     places[static_cast<int>(c.place)] + (c.page ? " with " : "") +
                                     (c.page ? c.page : "");
            EXPECT_LE(x + c.x + reach.width, display.column) << what;
            EXPECT_LE(y + c.y + reach.height, display.height) << what;
        }
}

namespace
{
// A control record's word and name at their places in the newest format.
std::uint32_t RecordWord(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        return 0;
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

std::string RecordName(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size)
{
    std::string name;
    for (std::size_t i = at; i < at + size && i < bytes.size() && bytes[i] != 0; ++i)
        name += static_cast<char>(bytes[i]);
    return name;
}

// "scripts/fonts.ini.00000013" is the font of 13 pixels.
std::int32_t FontPixels(const std::string& font)
{
    const std::size_t dot = font.find_last_of('.');
    return dot == std::string::npos ? 0 : std::atoi(font.c_str() + dot + 1);
}

// The relative luminance and contrast ratio by which a text is told readable on its ground.
double Luminance(std::uint32_t colour)
{
    const auto channel = [colour](int shift)
    {
        const double c = ((colour >> shift) & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

double Contrast(std::uint32_t a, std::uint32_t b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of a look's animation; 0 for an animation of no look.
std::uint32_t LookOf(const std::string& animation)
{
    for (const SLookPart& part : LookParts())
        if (LookAnimation(part.look) == animation)
            return part.colour;
    return 0;
}

// A text of a layout as the player sees it: its box in its screen, its font, the texts it shows, and each colour
// it draws in with the colour below it (0 where nothing of one colour lies below).
struct SLabel
{
    std::string where;
    NLayout::SRect box;
    std::int32_t pixels = 0;
    std::vector<std::string> texts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inks;
    bool button = false;
    // The mark-up box breaks its lines itself.
    bool wraps = false;
};

struct SGround
{
    NLayout::SRect rect;
    std::uint32_t colour;
};

std::uint32_t GroundAt(const std::vector<SGround>& grounds, std::int32_t x, std::int32_t y)
{
    for (auto ground = grounds.rbegin(); ground != grounds.rend(); ++ground)
        if (x >= ground->rect.x && y >= ground->rect.y && x < ground->rect.x + ground->rect.width &&
            y < ground->rect.y + ground->rect.height)
            return ground->colour;
    return 0;
}

// The labels of a screen in drawing order, each over the grounds drawn before it; a hidden picture is no ground.
void CollectLabels(const SScreenDrawable& drawable, std::int32_t x, std::int32_t y, const std::string& file,
                   const std::map<std::uint32_t, std::string>& table, std::vector<SGround>& grounds,
                   std::vector<SLabel>& labels)
{
    const NLayout::SRect rect{x + drawable.x, y + drawable.y, drawable.width, drawable.height};
    const std::vector<std::uint8_t>& data = drawable.ownData;
    const bool shown = (drawable.flags & 2u) != 0;
    const auto text = [&table](std::uint32_t id)
    {
        const auto found = table.find(id);
        return found == table.end() ? std::vector<std::string>{} : std::vector<std::string>{found->second};
    };
    SLabel label;
    label.where = file + ": " + drawable.windowName;
    label.box = rect;
    const std::uint32_t below = GroundAt(grounds, rect.x + rect.width / 2, rect.y + rect.height / 2);
    if ((drawable.className == "CStatic" || drawable.className == "CColorStatic") && shown)
    {
        if (const std::uint32_t look = LookOf(RecordName(data, 4, 264)); look != 0)
            grounds.push_back({rect, look});
    }
    else if (drawable.className == "CTextBox")
    {
        label.pixels = FontPixels(RecordName(data, 4, 256));
        label.texts = text(RecordWord(data, 516));
        const std::uint32_t background = RecordWord(data, 540);
        label.inks.push_back({RecordWord(data, 532), background >> 24 ? background : below});
        if (background >> 24 && shown)
            grounds.push_back({rect, background});
        labels.push_back(label);
    }
    else if (drawable.className == "CTextBoxEx")
    {
        label.pixels = FontPixels(RecordName(data, 4, 512));
        label.texts = text(RecordWord(data, 516));
        const std::uint32_t background = RecordWord(data, 528);
        label.inks.push_back({RecordWord(data, 520), background >> 24 ? background : below});
        label.wraps = true;
        labels.push_back(label);
    }
    else if ((drawable.className == "CButton" || drawable.className == "CPolyTextButton") &&
             data.size() > 1336 + 4 * 256)
    {
        label.pixels = FontPixels(RecordName(data, 1080, 256));
        label.button = true;
        // Disabled, neutral, pressed and hover: each state's text on its own look, but for the button that draws its
        // text alone.
        const bool looks = drawable.className != "CPolyTextButton";
        for (std::size_t state = 0; state < 4; ++state)
        {
            for (const std::string& shownText : text(RecordWord(data, 16 + 4 * state)))
                if (std::find(label.texts.begin(), label.texts.end(), shownText) == label.texts.end())
                    label.texts.push_back(shownText);
            const std::uint32_t look = looks ? LookOf(RecordName(data, 1336 + 256 * state, 256)) : 0;
            label.inks.push_back({RecordWord(data, 1056 + 4 * state), look ? look : below});
        }
        if (label.pixels > 0)
            labels.push_back(label);
        // What the button holds stands on its neutral look.
        if (const std::uint32_t look = LookOf(RecordName(data, 1336 + 256, 256)); look != 0 && shown && looks)
            grounds.push_back({rect, look});
    }
    for (const SScreenDrawable& child : drawable.children)
        CollectLabels(child, rect.x, rect.y, file, table, grounds, labels);
}

// What the game writes into labels that the layouts leave empty, at the longest the sample world makes them.
std::map<std::string, std::vector<std::string>> RuntimeTexts(const SDescription& world,
                                                             const std::map<std::uint32_t, std::string>& table)
{
    std::vector<std::string> towns;
    for (const STown& town : world.towns)
        towns.push_back(town.name);
    const auto run = [&table](std::uint32_t first, std::uint32_t count)
    {
        std::vector<std::string> texts;
        for (std::uint32_t id = first; id < first + count; ++id)
            if (const auto found = table.find(id); found != table.end())
                texts.push_back(found->second);
        return texts;
    };
    const auto with = [&table](std::uint32_t id, const std::string& value)
    {
        std::string text = table.count(id) ? table.at(id) : std::string();
        if (const std::size_t at = text.find("%1"); at != std::string::npos)
            text.replace(at, 2, value);
        return std::vector<std::string>{text};
    };
    const std::vector<std::string> date = {"28.Sep.1580"};
    std::map<std::string, std::vector<std::string>> texts = {
        {"S0000_TM_Chronik_Datum", date},
        {"S0000_TM_Logbuch_Kapital", {"1,234,567"}},
        {"S0000_TM_StadtInfos_Arbeiter_Txt", with(NTextIds::TownInfoPopulation, "12,345")},
        {"TM_BtnStadttor", towns},
        {"LM_Ort", towns},
        {"S0000_Minimap_Text", towns},
        {"LM_SpielDesc_1", date},
        {"LM_SpielDesc_3", {"999 h 59 min"}},
        {"LM_SpielDesc_5", run(NTextIds::RankNames, 10)},
        {"LP_Rang", run(NTextIds::RankNames, 10)},
        {"SM_Konvoi_Besatzung", {"1,250"}},
        {"SM_Konvoi_Kanonen", {"480"}},
        {"SM_Konvoi_Speed", {"100"}},
        {"S0000_SM_Konvoi_Ladung_Txt", {"1,200"}},
        {"SM_Besatzung", {"120 / 250"}},
        {"SM_Canons", with(NTextIds::Cannons, "48")},
        {"S0000_SM_ESchiff_Seeschlacht_Besatzung", with(NTextIds::Sailors, "250")},
        {"S0000_SM_ESchiff_Seeschlacht_Kanonen", with(NTextIds::Cannons, "48")},
        {"S0000_SM_GSchiff_Seeschlacht_Besatzung", with(NTextIds::Sailors, "250")},
        {"S0000_SM_GSchiff_Seeschlacht__Kanonen", with(NTextIds::Cannons, "48")},
    };
    for (const char* prefix : {"", "S0000_"})
        for (const char* kind : {"Kettenkugeln", "Normalkugeln", "Streukugeln"})
            texts[std::string(prefix) + "SM_ESchiff_Seeschlacht_" + kind + "_Txt"] = {"999"};
    for (int ware = 1; ware <= 20; ++ware)
    {
        char name[48];
        std::snprintf(name, sizeof name, "S0000_SM_Warenliste_Anzahl_%02d", ware);
        texts[name] = {"9,999"};
    }
    return texts;
}

// Every label of every layout: each text it shows fits its box at its font (a label but a button's with 4 pixels
// to spare), and each colour it is drawn in stands out from the ground below it by a contrast of 4.5 to 1 at least.
TEST(SampleWorldLegibility, EveryLabelFitsItsBoxAndStandsOutFromItsGround)
{
    const SDescription& world = Caribbean();
    std::map<std::uint32_t, std::string> table;
    for (const SText& text : world.texts)
        table[text.id] = text.text;
    // The walk reads a label's font, texts and colours over the ground drawn before it, and the rules refuse a box
    // too narrow and black on the frame's brown.
    {
        const std::uint32_t frame = LookOf(LookAnimation(ELook::Frame));
        const SScreenDrawable fixture =
            NLayout::Screen("Fixture", 200, 100,
                            {NLayout::Picture("F_Back", {0, 0, 200, 100}, ELook::Frame),
                             NLayout::Text("F_Label", {10, 10, 50, 20}, 9999, 13, 0xFF000000u)});
        std::vector<SGround> grounds;
        std::vector<SLabel> labels;
        CollectLabels(fixture, 0, 0, "fixture", {{9999, "Game date"}}, grounds, labels);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].pixels, 13);
        EXPECT_EQ(labels[0].texts, std::vector<std::string>{"Game date"});
        EXPECT_EQ(labels[0].inks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0xFF000000u, frame}}));
        EXPECT_GT(SampleTextWidth(13, "Game date") + 4, 50);
        EXPECT_GT(SampleTextWidth(13, "Game date"), SampleTextWidth(13, "Game"));
        EXPECT_LT(Contrast(0xFF000000u, frame), 4.5);
        EXPECT_DOUBLE_EQ(Contrast(0xFF000000u, 0xFFFFFFFFu), 21.0);
    }
    const auto runtime = RuntimeTexts(world, table);
    std::size_t measured = 0;
    std::size_t grounded = 0;
    for (const SScreenLayout& screen : world.screens)
    {
        std::vector<SGround> grounds;
        std::vector<SLabel> labels;
        CollectLabels(screen.root, -screen.root.x, -screen.root.y, screen.file, table, grounds, labels);
        for (SLabel& label : labels)
        {
            const std::string name = label.where.substr(label.where.find(": ") + 2);
            if (const auto found = runtime.find(name); found != runtime.end())
                label.texts.insert(label.texts.end(), found->second.begin(), found->second.end());
            const std::int32_t room = label.button ? 0 : 4;
            for (const std::string& text : label.texts)
            {
                if (label.wraps || label.pixels <= 0)
                    continue;
                std::istringstream lines(text);
                for (std::string line; std::getline(lines, line);)
                {
                    ++measured;
                    const std::int32_t width = SampleTextWidth(label.pixels, line);
                    EXPECT_LE(width + room, label.box.width)
                        << label.where << ": \"" << line << "\" is " << width << " px wide at " << label.pixels
                        << " px, its box " << label.box.width;
                }
            }
            for (const auto& [ink, ground] : label.inks)
            {
                if (ground == 0)
                    continue;
                ++grounded;
                EXPECT_GE(Contrast(ink, ground), 4.5) << label.where << ": text " << std::hex << ink << " on " << ground
                                                      << std::dec << " (" << Contrast(ink, ground) << " : 1)";
            }
        }
    }
    // The walk read the records: the layouts hold hundreds of each.
    EXPECT_GT(measured, 200u);
    EXPECT_GT(grounded, 200u);
}
} // namespace

namespace
{
// The visible drawables that paint every pixel of their rectangle, at their places in the display.
void CollectCover(const SScreenDrawable& drawable, std::int32_t x, std::int32_t y, std::vector<NLayout::SRect>& cover)
{
    if ((drawable.flags & 2u) == 0)
        return;
    const NLayout::SRect rect{x + drawable.x, y + drawable.y, drawable.width, drawable.height};
    const std::string& kind = drawable.className;
    const bool filledText = kind == "CTextBox" && RecordWord(drawable.ownData, 540) >> 24 == 0xFF;
    if (kind == "CStatic" || kind == "CStaticImg" || kind == "CVideoQVM" || kind == "CColorGradient" || filledText)
        cover.push_back(rect);
    for (const SScreenDrawable& child : drawable.children)
        CollectCover(child, rect.x, rect.y, cover);
}
} // namespace

// Each display mode the game offers is filled to its edges: the front end's full-screen menus at 800 x 600, and in
// the two larger modes the side menu's column (the strip with the minimap and the date bar at the game's places)
// down to the display's foot, with the town view left of it.
TEST(SampleWorldLegibility, TheScreensFillEachDisplayMode)
{
    struct SPlaced
    {
        std::string file;
        std::int32_t x;
        std::int32_t y;
    };
    struct SCase
    {
        std::string what;
        std::vector<SPlaced> layouts;
        NLayout::SRect area;
    };
    std::vector<SCase> cases;
    for (const char* menu :
         {"hauptmenu_800x600.screen", "Credits_800x600.screen", "MenuPublicSpielEinstellungen_800x600.screen",
          "PrivateSpielEinstellungen_800x600.screen", "GAMESTART_800x600.screen",
          "DEMO_ABSCHLUSS_SCREEN_800x600.screen", "Spielende_800x600.screen", "RUHMESHALLE_800x600.screen"})
        cases.push_back({std::string("800 x 600: ") + menu, {{menu, 0, 0}}, {0, 0, 800, 600}});
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1280, 1024}})
    {
        const std::string mode = std::to_string(width) + " x " + std::to_string(height) + ": ";
        const std::int32_t column = width - 256;
        cases.push_back({mode + "the side menu's column",
                         {{"side_Menu_800x600.screen", column, 0},
                          {"Sidemenu_Minimap_800x600.screen", column, 0},
                          {"DateGoldBar_800x600.screen", column, 221}},
                         {column, 0, 256, height}});
        for (const TownView::SNation& nation : TownView::Nations())
            cases.push_back({mode + nation.layout, {{nation.layout, 0, 0}}, {0, 0, column, height}});
    }
    const SDescription& world = Caribbean();
    for (const SCase& c : cases)
    {
        std::vector<NLayout::SRect> cover;
        for (const SPlaced& placed : c.layouts)
        {
            const auto layout = std::find_if(world.screens.begin(), world.screens.end(),
                                             [&placed](const SScreenLayout& s) { return s.file == placed.file; });
            ASSERT_NE(layout, world.screens.end()) << placed.file;
            CollectCover(layout->root, placed.x - layout->root.x, placed.y - layout->root.y, cover);
        }
        // Every fourth pixel of the area and its last row and column.
        std::vector<std::string> bare;
        for (std::int32_t y = c.area.y; y < c.area.y + c.area.height; y += 4)
            for (std::int32_t x = c.area.x; x < c.area.x + c.area.width; x += 4)
                for (const auto& [px, py] : {std::pair{x, y}, std::pair{c.area.x + c.area.width - 1, y},
                                             std::pair{x, c.area.y + c.area.height - 1}})
                {
                    const bool covered =
                        std::any_of(cover.begin(), cover.end(),
                                    [px = px, py = py](const NLayout::SRect& r)
                                    { return px >= r.x && py >= r.y && px < r.x + r.width && py < r.y + r.height; });
                    if (!covered && bare.size() < 3)
                        bare.push_back("(" + std::to_string(px) + ", " + std::to_string(py) + ")");
                }
        EXPECT_TRUE(bare.empty()) << c.what << ": nothing drawn at " << ::testing::PrintToString(bare);
    }
}

// The chart's wave sign and the dialogs' palms are drawn shapes on clear ground, not blocks of one colour over
// their whole drawable, and every layout's palm has its picture.
TEST(SampleWorldScreens, TheWaveAndThePalmsAreShapesOnClearGround)
{
    IVyrClient* vyr = nullptr;
    ASSERT_EQ(VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24), 1);
    const auto interface = InterfaceFiles();
    struct SCase
    {
        const char* picture;
        const char* animation;
        int width, height;
    };
    const SCase cases[] = {{"imagesSD/seekarte/Seekarte_Welle.vyr", "scripts/seekarte/Seekarte_Welle.anim", 48, 32},
                           {"imagesSD/menu/Palme_20x60.vyr", "scripts/menu/Palme_20x60.anim", 20, 60},
                           {"imagesSD/menu/Palme_60x120.vyr", "scripts/menu/Palme_60x120.anim", 60, 120},
                           {"imagesSD/menu/Palme_80x140.vyr", "scripts/menu/Palme_80x140.anim", 80, 140}};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(interface.count(c.animation), 1u) << c.animation;
        ASSERT_EQ(interface.count(c.picture), 1u) << c.picture;
        const std::string& bytes = interface.at(c.picture);
        CRef<CBgra32Image> pixels;
        try
        {
            auto decoded = CRef<CImageBase>::Adopt(vyr->LoadImage(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                                  static_cast<std::uint32_t>(bytes.size()), nullptr));
            pixels = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
        }
        catch (IVyrException* e)
        {
            e->Release();
        }
        ASSERT_TRUE(pixels) << c.picture;
        ASSERT_EQ(pixels->Width(), static_cast<std::uint32_t>(c.width)) << c.picture;
        ASSERT_EQ(pixels->Height(), static_cast<std::uint32_t>(c.height)) << c.picture;
        const auto alpha = [&](int x, int y) {
            return pixels->Data()[static_cast<std::size_t>(y) * pixels->Pitch() + 4u * static_cast<std::size_t>(x) + 3];
        };
        int drawn = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                drawn += alpha(x, y) == 0xFF ? 1 : 0;
        EXPECT_GT(drawn, c.width * c.height / 20) << c.picture;
        EXPECT_LT(drawn, c.width * c.height / 2) << c.picture;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{c.width - 1, 0}, std::pair{0, c.height - 1}})
            EXPECT_EQ(alpha(x, y), 0) << c.picture << " at " << x << ", " << y;
    }
}

// Two runs ----------------------------------------------------------------------------------------------------

std::map<std::string, std::vector<std::uint8_t>> Tree(const fs::path& root)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    return files;
}

TEST(SampleWorldRuns, TwoRunsWriteTheSameBytes)
{
    CTempFolder first("sampleworld_first"), second("sampleworld_second");
    std::ostringstream err;
    ASSERT_EQ(NSampleWorld::Run(Caribbean(), first.Path(), err), 0) << err.str();
    ASSERT_EQ(NSampleWorld::Run(Caribbean(), second.Path(), err), 0) << err.str();
    const auto a = Tree(first.Path());
    const auto b = Tree(second.Path());
    // Collision maps, navigation files, town and hideout files, the 72 town squares, menu, start worlds, distances, the
    // video, the sound catalogue's two files, ten sounds and seven clicks, the font list with its three fonts' two
    // files each, the texture page's image with six page files and seven part maps (the 2D library's own among them),
    // the symbols' image, page and 28 animations, the bars' page with its image, the entries' page with its image, the
    // controls' looks' image, page and eight animations, the sea chart markers' image, page and arrow, the chart's
    // target cross's image, page and animation, the twelve ship pages with their images, the experience bar's flash,
    // the soldiers' two pictures and twelve ships, text table, archives and the list of what was written; the front
    // end's twenty-seven layouts (three of them the ships' overlays, one the input-method screen, two the help and
    // pause screens), its font, its two credits logos, its two options backgrounds, its five player logos and its
    // music; the battle's water, bump map, environment data, six clouds and the sail map; the building screens' five
    // layouts, the 50 portrait pairs and the rank-up and wedding videos; the trading screens' five layouts and the
    // wares' icons' image, page and animation; the minimap's town symbols' page with its image, the sea's minimap, the
    // sea battle's and the sixty towns' maps, the chart's 38 x 30 tiles and the map view's six files, the treasure
    // map's six pictures and "game.ini"; the side strip's eleven layouts; the sea dialogs' two layouts; the encounter's
    // four layouts; the sea chart's two layouts; the log book's six layouts, its overview's map, the seventeen graphics
    // of its overview's mark-up, its symbols' image, page and thirteen animations and the wealth page's eleven
    // pictures; the shipyard's three pages and the two building panels; the top menus', the console's, its chat line's
    // and the tutorial's layouts; the town's seven layouts, the wares' nineteen single icons, the goods list's forty
    // ware icons (each ware carried and not) and, for each of the four nations, the town's picture and the buildings'
    // image with their two pages, the town's animation, the twenty buildings' animations and four extra animations
    // (five for Holland and Spain); the sea battle's scene: twelve ships' and the cannon tower's scenes with three
    // meshes each, their two effects, five hull looks, wood and cannon, the crates' scene with four meshes, the ships'
    // eleven parts, seventeen
    // sails and eight emblems, the wake's two textures, the battle's five effects and seventeen textures, and the
    // coast's seven meshes and pictures, twenty patterns (five in each slot), the towers' cannon and the surf's
    // picture; the chart's drawn wave and the dialogs' three drawn palms, each an image, a page and an animation; the
    // painted pictures' image and page with the fourteen ship types at three sizes, the nineteen icons, the five flags
    // alone and together, and the wheel; and
    // beside the archives the three films.
    EXPECT_EQ(a.size(), 60u + 5 + 2 + 72 + 1 + 4 + 1 + 1 + 2 + 10 + 7 + 1 + 6 + 1 + 6 + 7 + 2 + 28 + 2 + 2 + 2 + 8 + 3 +
                            3 + 24 + 1 + 2 + 12 + 1 + 2 + 1 + 27 + 1 + 2 + 2 + 5 + 1 + 10 + 5 + 100 + 2 + 5 + 3 + 2 +
                            1 + 1 + 60 + 38 * 30 + 6 + 6 + 1 + 11 + 2 + 4 + 2 + 6 + 1 + 17 + 2 + 13 + 11 + 5 + 4 + 7 +
                            19 + 40 + 4 * (4 + 1 + 20 + 4) + 2 + 13 * 4 + 9 + 5 + 11 + 17 + 8 + 2 + 5 + 17 + 7 + 20 +
                            1 + 1 + 4 * 3 + 2 + 14 * 3 + 19 + 5 + 1 + 1 + 3);
    const std::vector<std::uint8_t>& fonts = a.at("smain/scripts/fonts.ini");
    const std::string fontList(fonts.begin(), fonts.end());
    for (const char* id : {"[Font12]\nFont=fonts\\black12.vyr\nFntFile=fonts\\black12.fnt\n", "[Font13]", "[Font16]"})
        EXPECT_NE(fontList.find(id), std::string::npos) << id;
    EXPECT_TRUE(a == b);
    // The build's world holds the same files; a game played in it may have added its own (logs, saves).
    const auto built = Tree(Generated);
    for (const auto& [name, bytes] : a)
    {
        const auto found = built.find(name);
        EXPECT_TRUE(found != built.end() && found->second == bytes) << name;
    }
}
} // namespace

// Every letter of the world's names and texts has its own glyph in each font; a letter left out draws as the
// blank of glyph 0 ("R o de la Hacha").
TEST(SampleWorldFonts, EveryLetterOfTheNamesAndTextsHasAGlyph)
{
    const SDescription& d = Caribbean();
    std::string letters;
    for (const STown& town : d.towns)
        letters += NText::Utf8ToCp1252(town.name);
    for (const SCaptain& captain : d.captains)
        letters += NText::Utf8ToCp1252(captain.name);
    for (const SText& text : d.texts)
        letters += NText::Utf8ToCp1252(text.text);
    ASSERT_NE(letters.find('\xED'), std::string::npos); // the í of Río de la Hacha
    for (const char* size : {"12", "13", "16"})
    {
        const auto description = ReadFile(Generated / "smain" / "fonts" / (std::string("black") + size + ".fnt"));
        constexpr std::size_t kMap = 44; // after the header, the format block and the map's tag
        ASSERT_GE(description.size(), kMap + 256) << size;
        ASSERT_EQ(std::memcmp(&description[kMap - 4], "BATF", 4), 0) << size; // "FTAB" as a little-endian word
        for (const unsigned char code : std::set<unsigned char>(letters.begin(), letters.end()))
        {
            if (code > ' ')
            {
                EXPECT_NE(description[kMap + code], 0) << "font " << size << " has no glyph for " << int(code);
            }
        }
    }
}

TEST(SampleWorldVideo, SizesAndLengthsTheCodecCannotTakeAreRefused)
{
    CTempFolder folder("sampleworld_video");
    const struct
    {
        int seconds, width, height;
    } refused[] = {{0, 160, 120}, {3, 8, 120}, {3, 160, 7}, {3, 161, 120}};
    for (const auto& r : refused)
    {
        const auto path = folder.Path() / "refused.wmv";
        EXPECT_THROW(NSampleWorld::WriteVideo(path, r.seconds, r.width, r.height, true), std::runtime_error)
            << r.seconds << " s, " << r.width << " x " << r.height;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // A writable place is needed.
    EXPECT_THROW(NSampleWorld::WriteVideo(folder.Path() / "no" / "such" / "folder.wmv", 1, 32, 32, false),
                 std::runtime_error);
}

// The game's films lie loose beside the archives, where the game looks for them, in the container the film player
// reads (ASF, which opens with its header object's identifier).
TEST(SampleWorldVideo, TheFilmsLieBesideTheArchivesAsAsfFiles)
{
    const std::uint8_t asfHeader[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    std::vector<std::vector<std::uint8_t>> films;
    for (const char* name : {"trailer.bik", "intro.bik", "sound.cp0"})
    {
        std::ifstream in(Generated / name, std::ios::binary);
        films.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(films.back().size(), sizeof asfHeader) << name;
        EXPECT_TRUE(std::equal(std::begin(asfHeader), std::end(asfHeader), films.back().begin())) << name;
        // Small, so that the world's build stays quick.
        EXPECT_LT(films.back().size(), 200u * 1024u) << name;
    }
    EXPECT_NE(films[0], films[1]);
    EXPECT_NE(films[1], films[2]);
}

TEST(SampleWorldBattleSea, TheBattlesWaterBumpEnvironmentCloudsAndSailMapAreThere)
{
    const auto files = NSampleWorld::BattleSeaFiles();
    for (const char* name : {"Images/Water/water.vyr", "Images/Water/waterbump.vyr", "images/clouds/Wolke01.vyr",
                             "images/clouds/Wolke06.vyr", "ships/segelmap.vyr"})
    {
        ASSERT_EQ(1u, files.count(name)) << name;
        EXPECT_EQ(0, files.at(name).compare(0, 4, files.at("Images/Water/water.vyr"), 0, 4)) << "a .vyr file";
    }
    EXPECT_EQ(6u, std::count_if(files.begin(), files.end(),
                                [](const auto& file) { return file.first.rfind("images/clouds/", 0) == 0; }));
    ASSERT_EQ(1u, files.count("Images/Water/env.raw"));
    const std::string& environment = files.at("Images/Water/env.raw");
    ASSERT_EQ(524288u, environment.size());
    // Signed perturbations both ways, not a flat map.
    EXPECT_NE(environment.end(), std::find_if(environment.begin(), environment.end(), [](char c) { return c < 0; }));
    EXPECT_NE(environment.end(), std::find_if(environment.begin(), environment.end(), [](char c) { return c > 0; }));
}
