// One frame of the side strip's refreshes as the side menu calls them (the convoy panel's update, a ship list of 20
// entries, the 20 wares' amounts and looks) over the sample world's layouts, against the same number of text and
// state writes to plain controls.

#include "ScreenTestKit.h"

#include "Button.h"
#include "Konvoi.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "SidemenuWarenlisteScreen.h"
#include "TextBox.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
constexpr int kShips = 20;
constexpr int kWares = 20;
// What the convoy panel writes in a frame: nine texts and the morale, provisions and state looks.
constexpr int kConvoyTexts = 9;

// The screens' test kit as the benchmark's rig: the headless library over the sample world.
class CStripRig : public ScreenTestKit
{
public:
    void Start()
    {
        SetUp();
        World::Reset();
        MountSampleWorld();
    }
    void Stop()
    {
        Frame(0);
        World::Reset();
        TearDown();
    }
    void Settle() { Frame(0); }

private:
    void TestBody() override {}
};

std::u16string Amount(int i)
{
    const std::string text = std::to_string(100 + i);
    return std::u16string(text.begin(), text.end());
}

void SideStripRefresh(benchmark::State& state)
{
    CStripRig rig;
    rig.Start();
    std::vector<std::uint32_t> ships;
    for (int i = 0; i < kShips; ++i)
        ships.push_back(World::AddSchiff(0, 255, static_cast<std::uint8_t>(i % 14)));
    const std::uint16_t index = World::AddKonvoi(100, 100, 255, 255, 0xFFFF, CONVOY_AI_TRADER);
    CKonvoi& convoy = *World::GetLiveKonvoi(index);
    convoy.AddSchiff(static_cast<std::uint16_t>(ships[0]));
    convoy.load = 2999;
    convoy.capacity = 10000;
    {
        CSidemenuKonvoiScreen panel;
        panel.InitEx(0, -1, nullptr);
        CSidemenuSchiffslisteScreen list;
        list.Init(nullptr);
        for (std::uint32_t ship : ships)
            list.AddEntry(ship, 0, 100, 2, u"");
        CSidemenuWarenlisteScreen goods;
        goods.Init(nullptr);
        rig.Settle();
        int frame = 0;
        for (auto _ : state)
        {
            ++frame;
            convoy.crew = 30 + frame % 7;
            convoy.morale = (frame % 100) << 16;
            panel.UpdateConvoy(convoy);
            for (std::uint32_t ship : ships)
                list.UpdateEntry(ship, static_cast<std::int32_t>(ship % 14), 50 + frame % 50, 2, u"");
            for (int ware = 0; ware < kWares; ++ware)
            {
                goods.SetAmountText(ware, Amount(ware + frame % 3));
                goods.SetWareActive(ware, (ware + frame) % 2 == 0);
            }
        }
        panel.Close();
        list.Close();
        goods.Close();
    }
    rig.Stop();
}
BENCHMARK(SideStripRefresh)->Unit(benchmark::kMicrosecond);

// The same count of writes to plain controls: the convoy's texts, three setters a ship entry, a text and a state a
// ware.
void PlainControlWrites(benchmark::State& state)
{
    CStripRig rig;
    rig.Start();
    {
        std::vector<std::unique_ptr<CTextBox>> texts;
        std::vector<std::unique_ptr<CButton>> buttons;
        for (int i = 0; i < kConvoyTexts + 3 * kShips + kWares; ++i)
            texts.push_back(std::make_unique<CTextBox>("PlainText" + std::to_string(i), nullptr, -1));
        for (int i = 0; i < kWares; ++i)
            buttons.push_back(std::make_unique<CButton>("PlainButton" + std::to_string(i), nullptr, -1));
        rig.Settle();
        int frame = 0;
        for (auto _ : state)
        {
            ++frame;
            for (std::size_t i = 0; i < texts.size(); ++i)
                texts[i]->SetText(Amount(static_cast<int>(i) + frame % 3));
            for (std::size_t i = 0; i < buttons.size(); ++i)
            {
                const std::int32_t wanted = (static_cast<int>(i) + frame) % 2 == 0 ? 1 : 0;
                if (buttons[i]->GetButtonState() != wanted)
                    buttons[i]->SetState(wanted);
            }
        }
        texts.clear();
        buttons.clear();
        rig.Settle();
    }
    rig.Stop();
}
BENCHMARK(PlainControlWrites)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
