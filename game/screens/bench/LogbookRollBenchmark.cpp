// The log book's message roll over the sample world on the offscreen driver and llvmpipe, 200 cards against 10 in
// the same run: building the
// cards queued before a drawing (each card clones its parts from the templates and lays out its body), and a frame
// of the built roll scrolled by one wheel notch (the viewport list shows, hides and places the cards).

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "ScreenFrameKit.h"

#include "LogbuchNachrichtenScreen.h"
#include "NachrichtenListe.h"
#include "Slider.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// The screens' frame kit as the benchmark's rig: the device of the offscreen driver over the sample world.
class CRollRig : public ScreenFrameKit
{
public:
    void Start()
    {
        SetUp();
        CNachrichtenListe::Get().Reset();
        roll = std::make_unique<CLogbuchNachrichtenScreen>(1);
        roll->Init(nullptr);
    }
    void Stop()
    {
        roll->Close();
        roll.reset();
        CNachrichtenListe::Get().Reset();
        TearDown();
    }
    void NextFrame() { Frame(0); }
    void Fill(int cards)
    {
        for (int id = 0; id < cards; ++id)
        {
            CNachrichtEintrag record;
            record.id = id;
            record.headline = u"Headline";
            record.headlineShown = 1;
            record.town = u"Port Royal";
            record.townShown = 1;
            record.date = u"1 May 1630";
            record.dateShown = 1;
            record.trashShown = 1;
            record.body = u"A body of two lines: the convoy has come to rest at sea and trades in every good.";
            record.buttonCount = id % 3;
            roll->AddMessage(record);
        }
    }

    std::unique_ptr<CLogbuchNachrichtenScreen> roll;

private:
    void TestBody() override {}
};

void BuildQueuedCards(benchmark::State& state)
{
    CRollRig rig;
    rig.Start();
    const int cards = static_cast<int>(state.range(0));
    std::size_t built = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.roll->ClearMessages();
        rig.Fill(cards);
        state.ResumeTiming();
        rig.NextFrame();
        built = rig.roll->GetCards().size();
    }
    if (built != static_cast<std::size_t>(cards))
        state.SkipWithError("the roll did not build every card");
    rig.Stop();
}
BENCHMARK(BuildQueuedCards)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

void ScrollFrame(benchmark::State& state)
{
    CRollRig rig;
    rig.Start();
    rig.Fill(static_cast<int>(state.range(0)));
    rig.NextFrame();
    NK2dLib::CSlider* slider = rig.roll->GetSlider();
    if (!slider || slider->GetMaximum() < 30)
    {
        state.SkipWithError("the roll has no room to scroll");
        rig.Stop();
        return;
    }
    for (auto _ : state)
    {
        // A notch down and the next one back up, as a player's wheel turns.
        const int value = slider->GetValue() == 0 ? 30 : 0;
        slider->SetValue(value, true);
        rig.roll->OnSliderChanging(value);
        rig.NextFrame();
    }
    rig.Stop();
}
BENCHMARK(ScrollFrame)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
