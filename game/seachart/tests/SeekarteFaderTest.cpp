// The chart fader: the alpha sequence and end signal of a fade by step count, interval and direction, a reversal
// under way, the colour it forces on a faded drawable's draw, and either of the two going first.
#include "k2d/Src/Messages.h"

#include "SeekarteFader.h"

#include "ChartFixture.h"
#include "TimerManager.h"

#include <sstream>

using namespace NK2dLib;

namespace
{
class SeekarteFaderTest : public ChartFixture
{
protected:
    std::size_t Timers() const { return m_timers.GetActiveCount() + m_timers.GetPendingCount(); }
    // Records every signal of the fader as words: the alpha byte of alphaChanged, "in" or "out".
    void Listen(CSeekarteFader& fader)
    {
        fader.alphaChanged.connect(
            [this](std::uint32_t alpha)
            {
                EXPECT_EQ(alpha & 0x00ffffffu, 0u);
                m_heard << (alpha >> 24) << ' ';
            });
        fader.fadedIn.connect([this] { m_heard << "in "; });
        fader.fadedOut.connect([this] { m_heard << "out "; });
    }
    // Ticks of the interval until the fader stops (at most a bound); their count.
    int RunOut(CSeekarteFader& fader, std::uint32_t interval)
    {
        int ticks = 0;
        while (fader.IsRunning() && ticks < 300)
        {
            m_timers.Update(interval);
            ++ticks;
        }
        return ticks;
    }
    std::string Heard()
    {
        std::string words = m_heard.str();
        m_heard.str("");
        return words;
    }
    std::ostringstream m_heard;
};

std::string Sequence(int from, int step, int end, int count)
{
    std::string words;
    for (int at = 1; at <= count; ++at)
        words += std::to_string(from + step * at * (end > from ? 1 : -1)) + ' ';
    return words;
}
} // namespace

TEST_F(SeekarteFaderTest, AFadeStepsByItsCountAndEndsWithItsSignal)
{
    struct SCase
    {
        std::uint8_t steps;
        std::uint32_t interval;
        bool out;
        std::string heard;
        int ticks;
    };
    const SCase cases[] = {
        {5, 20, false, "51 102 153 204 255 in ", 6},
        {5, 20, true, "204 153 102 51 0 out ", 6},
        {10, 40, true, "230 205 180 155 130 105 80 55 30 5 out ", 11},
        {255, 20, false, Sequence(0, 1, 255, 255) + "in ", 256},
        {255, 20, true, Sequence(255, 1, 0, 255) + "out ", 256},
        // The fault: a count of 0 would divide by zero; it is taken as 1.
        {0, 20, false, "255 in ", 2},
        {0, 20, true, "0 out ", 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + (c.out ? " out" : " in"));
        CSeekarteFader fader(nullptr);
        Listen(fader);
        fader.SetSteps(c.steps);
        fader.SetInterval(c.interval);
        if (c.out)
            fader.FadeOut();
        EXPECT_EQ(fader.GetAlpha(), c.out ? 255 : 0);
        fader.Start();
        // A tick short of the interval changes nothing.
        m_timers.Update(c.interval - 1);
        EXPECT_EQ(fader.GetAlpha(), c.out ? 255 : 0);
        m_timers.Update(1);
        const int ticks = 1 + RunOut(fader, c.interval);
        EXPECT_EQ(Heard(), c.heard);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(fader.GetAlpha(), c.out ? 0 : 255);
        EXPECT_FALSE(fader.IsRunning());
        m_timers.Update(c.interval);
        EXPECT_EQ(Timers(), 0u);
        EXPECT_EQ(Heard(), "");
    }
}

TEST_F(SeekarteFaderTest, FadeOutDuringAFadeInGoesDownFromTheCurrentAlpha)
{
    CSeekarteFader fader(nullptr);
    Listen(fader);
    fader.Start();
    m_timers.Update(20);
    m_timers.Update(20);
    fader.FadeOut();
    EXPECT_EQ(fader.GetAlpha(), 102);
    RunOut(fader, 20);
    EXPECT_EQ(Heard(), "51 102 51 0 out ");
}

TEST_F(SeekarteFaderTest, StartAgainKeepsOneTimer)
{
    CSeekarteFader fader(nullptr);
    fader.Start();
    fader.Start();
    m_timers.Update(20);
    EXPECT_EQ(fader.GetAlpha(), 51);
    EXPECT_EQ(Timers(), 1u);
}

TEST_F(SeekarteFaderTest, AFadedDrawableDrawsWithTheFadersAlphaAndTheMessageGoesOn)
{
    auto* drawable = Make<CDrawable>("Faded");
    {
        CSeekarteFader fader(drawable);
        fader.FadeOut();
        fader.Start();
        m_timers.Update(20);
        ASSERT_EQ(fader.GetAlpha(), 204);
        m_renderer.SetColor(0x12345678u);
        CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        CDrawMessage message(MSG_DRAWBEGIN, &context);
        EXPECT_FALSE(drawable->RunMessageFilters(drawable, message));
        EXPECT_EQ(m_renderer.Color(), 0xcc345678u);
        // Other messages pass the filter untouched.
        m_renderer.SetColor(0x12345678u);
        CDrawMessage draw(MSG_DRAW, &context);
        EXPECT_FALSE(drawable->RunMessageFilters(drawable, draw));
        EXPECT_EQ(m_renderer.Color(), 0x12345678u);
    }
    // Deleted first, the fader has left the drawable's filters.
    m_renderer.SetColor(0x12345678u);
    CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
    CDrawMessage message(MSG_DRAWBEGIN, &context);
    drawable->RunMessageFilters(drawable, message);
    EXPECT_EQ(m_renderer.Color(), 0x12345678u);
    // A killed timer leaves the manager at its next update.
    m_timers.Update(20);
    EXPECT_EQ(Timers(), 0u);
}

// The chart destroys a faded-out marker, the frame passes, and the fader is deleted afterwards (run under the
// address sanitizer, a touch of the freed marker fails the test).
TEST_F(SeekarteFaderTest, ADrawableDestroyedWhileItsFaderRunsIsForgotten)
{
    auto* drawable = new CDrawable("Marker", nullptr, -1);
    drawable->Create();
    g_pWindowManager->UpdateFrame();
    auto fader = std::make_unique<CSeekarteFader>(drawable);
    fader->Start();
    m_timers.Update(20);
    drawable->Destroy();
    EXPECT_EQ(fader->GetDrawable(), nullptr);
    // The frame deletes the destroyed drawable.
    g_pWindowManager->UpdateFrame();
    // The fader still counts and signals without it.
    m_timers.Update(20);
    EXPECT_EQ(fader->GetAlpha(), 102);
    fader.reset();
    m_timers.Update(20);
    EXPECT_EQ(Timers(), 0u);
}
