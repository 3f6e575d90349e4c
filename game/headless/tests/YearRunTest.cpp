#include "Crc32.h"
#include "HeadlessFixture.h"
#include "HeadlessGame.h"

#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Stands in front of the world's own tick work for a whole run. At every month's end (the first daily step that
// finds a new month) it checks the convoy chains and every stock; it counts the encounters of two computer sides
// that come due, and the days on which a computer house's convoy in a town bought or sold.
class CYearWatch : public IWorldTickWork
{
public:
    CYearWatch() : m_work(World::GetTickWork()) { World::SetTickWork(this); }
    ~CYearWatch() override { World::SetTickWork(&m_work); }
    CYearWatch(const CYearWatch&) = delete;
    CYearWatch& operator=(const CYearWatch&) = delete;

    void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) override
    {
        m_work.StepBattle(entry, battleSteps);
    }
    void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) override
    {
        m_work.TraderDailyUpdate(trader, weekday);
    }
    // The date is new here and the houses have had their day.
    void StatisticsDailyStep() override
    {
        if (World::GetMonth() != m_month)
        {
            if (m_month != 0)
                CheckWorld();
            m_month = World::GetMonth();
        }
        WatchTrade();
        m_work.StatisticsDailyStep();
    }
    void NationRecalcTotals(CNation& nation) override { m_work.NationRecalcTotals(nation); }
    void TownStep(CStadt& town) override { m_work.TownStep(town); }
    void HarbourListTick() override { m_work.HarbourListTick(); }
    void SeaListMove() override { m_work.SeaListMove(); }
    void DispatchEvents(GameTime now) override
    {
        const CEreignisListe& queue = CEreignisListe::Get();
        for (const CEreignis* e = queue.GetEntry(queue.GetHead()); e != nullptr && e->due <= now;
             e = queue.GetEntry(e->next))
            m_dummyBattles += e->type == EREIGNIS_DUMMYBATTLE;
        m_work.DispatchEvents(now);
    }
    void UpdateVisibility() override { m_work.UpdateVisibility(); }

    void CheckWorld()
    {
        ++m_checks;
        const std::string date = std::to_string(World::GetDay()) + "." + std::to_string(World::GetMonth()) + "." +
                                 std::to_string(World::GetYear());
        if (!World::ValidateConvoyChains())
            m_faults.push_back(date + ": the convoy chains are broken");
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
            for (int w = 0; w < CLagerbestand::WareCount; ++w)
                if (World::GetStadt(t)->stock.amount[w] < 0)
                    m_faults.push_back(date + ": town " + std::to_string(t) + " holds " +
                                       std::to_string(World::GetStadt(t)->stock.amount[w]) + " of ware " +
                                       std::to_string(w));
        for (std::uint16_t p = 0; p < World::GetKontorTableSize(); ++p)
        {
            const CKontor* post = World::GetKontorByIndex(p);
            for (int w = 0; post != nullptr && post->owner != World::None8 && w < CLagerbestand::WareCount; ++w)
                if (post->stock.amount[w] < 0)
                    m_faults.push_back(date + ": trading post " + std::to_string(p) + " holds " +
                                       std::to_string(post->stock.amount[w]) + " of ware " + std::to_string(w));
        }
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            const CKonvoi* convoy = World::GetLiveKonvoi(k);
            for (std::size_t w = 0; convoy != nullptr && w < convoy->cargo.size(); ++w)
                if (convoy->cargo[w] < 0)
                    m_faults.push_back(date + ": convoy " + std::to_string(k) + " carries " +
                                       std::to_string(convoy->cargo[w]) + " of ware " + std::to_string(w));
        }
    }

    // The town-ware pairs whose market a buyer finds empty: less than one unit on sale (settlers are no ware); and
    // the most towns that any one ware is gone from.
    static std::uint32_t SoldOut(std::uint32_t& worstWare)
    {
        std::uint32_t count = 0;
        worstWare = 0;
        for (int w = 0; w + 1 < CLagerbestand::WareCount; ++w)
        {
            std::uint32_t towns = 0;
            for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
                towns += World::GetStadt(t)->stock.amount[w] < 1000;
            count += towns;
            worstWare = std::max(worstWare, towns);
        }
        return count;
    }
    std::uint32_t Checks() const { return m_checks; }
    std::uint32_t DummyBattles() const { return m_dummyBattles; }
    std::uint32_t ComputerTrades() const { return m_trades; }
    const std::vector<std::string>& Faults() const { return m_faults; }

private:
    void WatchTrade()
    {
        m_cargo.resize(World::GetKonvoiTableSize());
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            const CKonvoi* convoy = World::GetLiveKonvoi(k);
            const CHaendler* owner = convoy != nullptr ? World::GetHaendler(convoy->owner) : nullptr;
            SCargo& seen = m_cargo[k];
            if (owner == nullptr || owner->IsPlayerHouse())
            {
                seen.owner = World::None8;
                continue;
            }
            if (seen.owner == convoy->owner && seen.cargo != convoy->cargo && convoy->town < World::GetTownCount())
                ++m_trades;
            seen.owner = convoy->owner;
            seen.cargo = convoy->cargo;
        }
    }

    struct SCargo
    {
        std::uint8_t owner = World::None8;
        std::array<std::int32_t, CLagerbestand::WareCount> cargo{};
    };

    IWorldTickWork& m_work;
    std::uint8_t m_month = 0;
    std::uint32_t m_checks = 0;
    std::uint32_t m_dummyBattles = 0;
    std::uint32_t m_trades = 0;
    std::vector<SCargo> m_cargo;
    std::vector<std::string> m_faults;
};

// A year of play, recorded on the code before the world's day was made faster: every change that is meant to keep
// what the world computes keeps these words (the summary's text was re-recorded once its wording changed, the two
// checks kept; the world check once new ship slots were marked unused, the generator check kept; all three once a
// lone small ship's damage counted, a lost notorious pirate was credited, a player's house kept its picture and
// the summary printed the chronicle; and once more when a new house sailed out equipped, entered towns through
// their entrances, sailed the route search's courses, counted only fought battles and the towns worked their raw
// materials). A change meant to alter it re-records them with
// game/headless/tests/record_year_runs.sh, which prints the rows from the program's own runs.
struct SYearRun
{
    std::uint8_t setup;
    std::uint32_t seed;
    const char* worldCheck;
    const char* generatorCheck;
    std::uint32_t summaryCrc; // of the whole summary text
};

constexpr SYearRun kYearRuns[] = {
    {0, 1, "79F442B1", "167F0BD3", 0x8F743F29u}, {4, 1, "E008D2E3", "F1130140", 0xFA33C406u},
    {8, 1, "084B733B", "0CC986B3", 0xD9AEA17Bu}, {12, 1, "7C9392A5", "608F6831", 0x434F0897u},
    {0, 7, "BEDB3B62", "52658343", 0xA93E7562u}, {4, 7, "0ABFF8F5", "2DB27FAE", 0x2AFFFD47u},
    {8, 7, "69CE9CF0", "A6540CC4", 0x32675423u}, {12, 7, "EF6EFD00", "8D4C2A3E", 0xE1D13120u},
};

void PrintTo(const SYearRun& run, std::ostream* out)
{
    *out << "set-up " << int{run.setup} << ", seed " << run.seed;
}

std::string SummaryLine(const std::string& summary, const std::string& label)
{
    const std::size_t at = summary.find("\n" + label);
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + 1 + label.size();
    return summary.substr(from, summary.find('\n', from) - from);
}

// What the summary's chronicle gets wrong about the towns and nations its entries concern. The towns and their
// nations are the summary's own lists; an entry sent by a town names that town and words it for the town's
// nation only, one sent by a nation names no other nation in its place, and a relation names two nations.
std::vector<std::string> ChronicleNamingFaults(const std::string& summary, std::size_t& entries)
{
    const std::array<std::string, 4> nations = {"England", "France", "Holland", "Spain"};
    const std::array<std::string, 4> adjectives = {"English", "French", "Dutch", "Spanish"};
    std::vector<std::pair<std::string, int>> towns; // longest names first, so that no name hides in another
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < summary.size();)
    {
        const std::size_t end = summary.find('\n', from);
        lines.push_back(summary.substr(from, end - from));
        from = end == std::string::npos ? summary.size() : end + 1;
    }
    for (const std::string& line : lines)
        for (int n = 0; n < 4; ++n)
            if (line.rfind("  " + nations[n] + " (", 0) == 0 && line.find("): ") != std::string::npos)
                for (std::size_t at = line.find("): ") + 3; at < line.size();)
                {
                    const std::size_t comma = line.find(", ", at);
                    towns.emplace_back(line.substr(at, comma - at), n);
                    at = comma == std::string::npos ? line.size() : comma + 2;
                }
    std::sort(towns.begin(), towns.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const auto mentioned = [](const std::string& text, const std::string& word)
    { return text.find(word) != std::string::npos; };

    std::vector<std::string> faults;
    entries = 0;
    bool inChronicle = false;
    for (const std::string& line : lines)
    {
        if (line == "The chronicle, newest first:")
        {
            inChronicle = true;
            continue;
        }
        if (!inChronicle || line.rfind("    ", 0) == 0 || line.rfind("  ", 0) != 0)
        {
            inChronicle = inChronicle && line.rfind("  ", 0) == 0;
            continue;
        }
        ++entries;
        // "  date, sender[, headline]: body"
        const std::size_t comma = line.find(", ");
        const std::size_t colon = line.find(": ");
        if (comma == std::string::npos || colon == std::string::npos || colon < comma)
        {
            faults.push_back(line + ": no sender or no text");
            continue;
        }
        const std::string sender = line.substr(
            comma + 2, line.find(", ", comma + 2) < colon ? line.find(", ", comma + 2) - comma - 2 : colon - comma - 2);
        const std::string body = line.substr(colon + 2);
        std::vector<int> worded; // the nations whose adjective the text uses
        for (int n = 0; n < 4; ++n)
            if (mentioned(body, adjectives[n]))
                worded.push_back(n);
        const auto town = std::find_if(towns.begin(), towns.end(), [&](const auto& t) { return t.first == sender; });
        const auto nation = std::find(nations.begin(), nations.end(), sender);
        if (town != towns.end())
        {
            if (!mentioned(body, sender))
                faults.push_back(line + ": the text does not name the town that sent it");
            for (int n : worded)
                if (n != town->second)
                    faults.push_back(line + ": the text words it for " + nations[n] + ", the town is " +
                                     nations[town->second] + "'s");
        }
        else if (nation != nations.end())
        {
            const int n = static_cast<int>(nation - nations.begin());
            std::size_t named = 0;
            for (const std::string& other : nations)
                named += mentioned(body, other) ? 1 : 0;
            if ((named != 0 || !worded.empty()) && !mentioned(body, sender) &&
                std::find(worded.begin(), worded.end(), n) == worded.end())
                faults.push_back(line + ": the text names other nations than the one that sent it");
            if (mentioned(body, " and ") && named != 2)
                faults.push_back(line + ": a relation that does not name two nations");
        }
        else if (sender != "The Crown")
            faults.push_back(line + ": sent by \"" + sender + "\", neither a town, a nation nor the world");
    }
    return faults;
}

class YearRunTest : public ::testing::TestWithParam<SYearRun>
{
protected:
    void SetUp() override { ResetProcessGame(); }
    void TearDown() override { ResetProcessGame(); }
};
} // namespace

// A year of play from each start year: the computer houses trade and fight, the world stays whole at every
// month's end, nothing on the way is missing from the build, and the world ends as it was recorded.
TEST_P(YearRunTest, AYearOfPlayKeepsTheWorldWhole)
{
    const SYearRun& run = GetParam();
    SHeadlessOptions options;
    options.dataFolder = VENDRAL_SAMPLE_WORLD;
    options.setup = run.setup;
    options.seed = run.seed;
    options.days = 365;
    CYearWatch watch;
    CHeadlessGame game(options);
    ASSERT_EQ(game.Run(), CHeadlessGame::Played) << game.GetError();
    EXPECT_EQ(game.GetError(), "");
    const std::string& summary = game.GetSummary();
    watch.CheckWorld();
    EXPECT_GE(watch.Checks(), 13u) << "every month's end and the run's";
    EXPECT_EQ(watch.Faults(), std::vector<std::string>{});
    EXPECT_GT(watch.ComputerTrades(), 0u) << "the computer houses' convoys bought or sold in a town";
    EXPECT_GT(watch.DummyBattles(), 0u) << "two computer sides met and fought";
    // A year's trade keeps the markets stocked: on the first day every town holds every ware, and after the year
    // three quarters of the town-ware pairs are still on sale, and every ware in a quarter of the towns at least.
    std::uint32_t worstWare = 0;
    const std::uint32_t soldOut = CYearWatch::SoldOut(worstWare);
    EXPECT_LT(soldOut, World::GetTownCount() * (CLagerbestand::WareCount - 1) / 4u);
    EXPECT_LT(worstWare, World::GetTownCount() * 3u / 4u);
    std::size_t entries = 0;
    EXPECT_EQ(ChronicleNamingFaults(summary, entries), std::vector<std::string>{});
    EXPECT_GT(entries, 20u) << "a year's chronicle";
    EXPECT_EQ(SummaryLine(summary, "World check: "), run.worldCheck);
    EXPECT_EQ(SummaryLine(summary, "Generator check: "), run.generatorCheck);
    EXPECT_EQ(Crc32(summary.data(), summary.size()), run.summaryCrc) << summary;
}

INSTANTIATE_TEST_SUITE_P(StartYears, YearRunTest, ::testing::ValuesIn(kYearRuns),
                         [](const ::testing::TestParamInfo<SYearRun>& info) {
                             return "Setup" + std::to_string(info.param.setup) + "Seed" +
                                    std::to_string(info.param.seed);
                         });
