// Effect resources as the manager hands them out, on the real Direct3D layer: loading on the first ping,
// advancing by the manager's clock, restarts, triggers, technique choice, device resets and the refusals of
// broken files.
#include "EffectWriter.h"
#include "EngineState.h"
#include "ManualClock.h"
#include "MeshFixture.h"
#include "PngWriter.h"
#include "REAInterpreter.h"
#include "RenderFixture.h"
#include "ResrcEffect.h"

#include "Clock.h"

#include <cmath>
#include <cstring>

using namespace NEffectWriter;

namespace
{
// Effect source shared by most tests. GOOD is the technique that validates; BAD1 and BAD2 hold a
// stage line that does not, and the technique tests count on that. The declared parameters are
// COLR and LEVL, so a shader variable of another name or a technique such as NONE has nothing to
// bind to. Renaming anything here breaks the tests that refer to it by code.
const char kEffectBody[] = "vendral-effect 1\n"
                           "parameter COLR vector\n"
                           "parameter LEVL float\n"
                           "technique GOOD\n"
                           "pass P0\n"
                           "render TEXTUREFACTOR COLR\n"
                           "technique BAD1\n"
                           "pass P0\n"
                           "stage 31 COLOROP 2\n"
                           "technique BAD2\n"
                           "pass P0\n"
                           "stage 31 COLOROP 2\n";

// The numbers after the code are the widths of the operands in floats, with c left at 0 for
// two-operand instructions such as MOV. The operand words that follow an instruction are indices
// into the variable table, the destination first.
std::uint32_t Op(unsigned code, unsigned a, unsigned b, unsigned c = 0)
{
    return Instruction(code, a, b, c);
}

// Variables of the test effects, by index: 0 CNT (float), 1 ONE (constant 1), 2 fTIM, 3 LAST (float),
// 4 CNT2 (float), 5 COLR (shader vector).
std::vector<SVariable> TestVariables()
{
    // The programs address these entries by position, so a new variable must go at the end; tests
    // that append one find it at index 6. Entries with empty braces carry no inline value. The
    // counters are expected to start from 0, since the first run of MAIN must leave exactly 1 in
    // them.
    return {{Code("CNT"), TYPE_FLOAT, {}},
            {Code("ONE"), TYPE_FLOAT | FLAG_CONSTANT, {1}},
            {Code("fTIM"), TYPE_FLOAT | FLAG_ENGINE, {}},
            {Code("LAST"), TYPE_FLOAT, {}},
            {Code("CNT2"), TYPE_FLOAT, {}},
            {Code("COLR"), TYPE_VECTOR | FLAG_SHADER | FLAG_INLINE, {0.5f, 0.5f, 0.5f, 1}}};
}

// MAIN: CNT += 1, LAST = fTIM.
std::vector<std::uint32_t> CountingMain()
{
    // ADD takes destination 0 and sources 0 and 1, so CNT becomes CNT + ONE; MOV takes destination
    // 3 and source 2. CNT therefore tells how often MAIN ran, and LAST keeps the fTIM seen by the
    // latest run.
    return {Op(CODE_ADD, 1, 1, 1), 0, 0, 1, Op(CODE_MOV, 1, 1), 3, 2};
}

// MAIN: CNT2 += 1.
std::vector<std::uint32_t> SecondCounter()
{
    // Writes to variable 4 and leaves CNT alone, so runs of a second animator can be told from
    // those of the one using CountingMain.
    return {Op(CODE_ADD, 1, 1, 1), 4, 4, 1};
}

// Each trigger is a pair of target id and milliseconds after the source's own start: {2, 30} in an
// animator started at 10 starts animator 2 at 40. The technique defaults to GOOD; tests of
// technique choice overwrite the list afterwards.
SAnimator Animator(std::uint32_t id, std::uint32_t duration, std::vector<std::uint32_t> main,
                   std::vector<STrigger> triggers = {})
{
    SAnimator animator;
    animator.id = id;
    animator.duration = duration;
    animator.techniques = {Code("GOOD")};
    animator.main = std::move(main);
    animator.triggers = std::move(triggers);
    return animator;
}

// The order of the animators matters, because the last one in the file becomes the default that
// the first ping starts. The gap is the pause between pings, in milliseconds, from which the
// effect restarts; with the default of 1000 the shorter steps in most tests do not cause a
// restart.
SEffect TestEffect(std::vector<SAnimator> animators, std::uint32_t gap = 1000)
{
    SEffect effect;
    effect.restartGap = gap;
    effect.body = kEffectBody;
    effect.variables = TestVariables();
    effect.animators = std::move(animators);
    return effect;
}

// Goes through memcpy because an offset into the file need not be a multiple of four: the chunks
// follow a text body of arbitrary length. The caller must leave four bytes after the offset.
std::uint32_t WordOf(const Bytes& bytes, std::size_t at)
{
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Overwrites four bytes in place, so the file keeps its length and the offsets taken from its
// layout stay valid.
void SetWord(Bytes& bytes, std::size_t at, std::uint32_t word)
{
    std::memcpy(bytes.data() + at, &word, 4);
}

// Gives each test its own clock, interpreter and archive manager, and lends them to the engine's
// global state for the length of the test. Effects come from Open, time moves through At, and
// loading and animation happen inside Ping.
class EffectResrcTest : public RenderTest
{
protected:
    // The base fixture and the device come first, because m_graphics is published to the engine
    // state right after. The previous pointers are kept so that TearDown can put them back.
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_savedInterpreter = EngineState().effectInterpreter;
        m_interpreter = std::make_unique<CREAInterpreter>();
        EngineState().effectInterpreter = m_interpreter.get();
        // The clock is registered by address, so m_clock has to stay alive until TearDown
        // unregisters it.
        NWin32::SetClock(&m_clock);
        m_files = std::make_unique<CArchiveFiles>();
    }
    // Undoes SetUp from the far end. The effects are released while the manager, the interpreter
    // and the graphics object are still in place, and each global pointer is replaced before the
    // object behind it goes away.
    void TearDown() override
    {
        // One release for each successful Open. A GetResource call that throws never reaches the
        // list, so there is nothing to give back for it.
        for (CBaseResrc* effect : m_effects)
            m_files->Manager().Release(effect);
        m_files.reset();
        NWin32::SetClock(nullptr);
        // Restored before the reset below, so the engine state does not point at a destroyed
        // interpreter.
        EngineState().effectInterpreter = m_savedInterpreter;
        m_interpreter.reset();
        EngineState().graphics = m_savedGraphics;
        RenderTest::TearDown();
    }

    // Moves the clock and then has the manager take the new time over. Tests call it before Ping;
    // pings without an At in between fall into the same millisecond.
    void At(unsigned ms)
    {
        m_clock.Set(ms);
        m_files->Manager().UpdateTime();
    }

    // Publishes the bytes as an archive file, mounts it and asks the manager for the effect. The
    // result is still suspended: the header has been checked, but the Direct3D effect, variables
    // and animators appear with the first Ping. The fixture holds the reference until TearDown, so
    // tests must not release it. It may be called several times in one test.
    CResrcEffect& Open(const std::string& name, const Bytes& bytes)
    {
        m_files->Add(name, bytes);
        m_files->Mount();
        auto* effect = static_cast<CResrcEffect*>(
            m_files->Manager().GetResource(name.c_str(), CResrcEffect::kTypeId, nullptr, false));
        // Recorded only once GetResource has returned; a refusal at creation leaves by exception
        // before this line.
        m_effects.push_back(effect);
        return *effect;
    }
    // Serialises a described effect first; the overload above takes bytes that a test has already
    // damaged.
    CResrcEffect& Open(const std::string& name, const SEffect& effect) { return Open(name, Write(effect)); }

    // Reads the first float, which for a vector is just its first component. The effect must be
    // loaded, since Variables() is null while it is suspended.
    static float Variable(const CResrcEffect& effect, unsigned index) { return *effect.Variables()[index].value; }

    NWin32::CManualClock m_clock;
    CGraphics* m_savedGraphics = nullptr;
    CREAInterpreter* m_savedInterpreter = nullptr;
    // Owned here, while the engine state holds a plain pointer to it.
    std::unique_ptr<CREAInterpreter> m_interpreter;
    std::unique_ptr<CArchiveFiles> m_files;
    // References taken by Open and not owned in the C++ sense; TearDown hands them back to the
    // manager.
    std::vector<CBaseResrc*> m_effects;
};
} // namespace

// Covers the simplest file, a bare effect body with no variable list, and shows that later pings
// keep the same Direct3D effect.
TEST_F(EffectResrcTest, FileWithoutVariablesLoadsItsEffectOnce)
{
    SEffect plain;
    plain.body = kEffectBody;
    plain.variableList = false;
    plain.textures = {Code("BASE"), Code("BUMP")};
    CResrcEffect& effect = Open("plain.fx", plain);
    // Before the first ping the effect object is absent, yet the texture parameter names can
    // already be read, so they come from creation and not from loading.
    EXPECT_TRUE(effect.IsSuspended());
    EXPECT_EQ(nullptr, effect.Effect());
    EXPECT_EQ(2u, effect.TextureParameterCount());
    EXPECT_EQ(Code("BUMP"), effect.TextureParameterName(1));
    At(5);
    effect.Ping();
    EXPECT_FALSE(effect.IsSuspended());
    ID3DXEffect* loaded = effect.Effect();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(0u, effect.AnimatorCount());
    EXPECT_EQ(0u, effect.VariableCount());
    EXPECT_EQ(0u, effect.Technique());
    // The repeated 6 covers two pings at one time and 5000 covers a long pause. Comparing pointers
    // shows whether the effect was built anew.
    for (unsigned t : {6u, 6u, 5000u})
    {
        At(t);
        effect.Ping();
        EXPECT_EQ(loaded, effect.Effect()) << "loaded again at " << t;
    }
}

// The advance is tied to the time, not to the number of pings: two pings at 10 leave CNT at 1, and
// two more at 11 leave it at 2. Without that rule, an effect shared by several objects in a frame
// would run too fast.
TEST_F(EffectResrcTest, TwoPingsInOneMillisecondAdvanceOnce)
{
    CResrcEffect& effect = Open("count.fx", TestEffect({Animator(1, 1000, CountingMain())}));
    At(10);
    effect.Ping();
    effect.Ping();
    EXPECT_EQ(1.0f, Variable(effect, 0));
    At(11);
    effect.Ping();
    effect.Ping();
    EXPECT_EQ(2.0f, Variable(effect, 0));
    EXPECT_EQ(11u, effect.LastPing());
    EXPECT_EQ(1.0f, Variable(effect, 1)) << "the constant's inline value";
    // The inline value of a shader variable is in place after loading, and no program here writes
    // to it.
    EXPECT_EQ(0.5f, effect.Variables()[5].value[0]);
}

// Follows one effect over the restart gap of 100 ms, checking 99 ms and 100 ms between pings. The
// pause is measured from the previous ping, not from the start of an animator.
TEST_F(EffectResrcTest, PauseRestartsTheDefaultFromZeroAndStopsTheOthers)
{
    // Animator 1 stands last and so is the default; 30 ms after its start it triggers animator 2.
    // Both last 5000 ms, so neither ends by itself during the test.
    CResrcEffect& effect =
        Open("restart.fx",
             TestEffect({Animator(2, 5000, SecondCounter()), Animator(1, 5000, CountingMain(), {{2, 30}})}, 100));
    At(10);
    effect.Ping();
    CResrcEffectAnimator* first = effect.Animator(1);
    CResrcEffectAnimator* second = effect.Animator(2);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first, effect.DefaultAnimator()) << "the file's last animator";
    At(50);
    effect.Ping();
    // The list is in order of starting, not of the file: animator 1 began at 10 and animator 2 was
    // added by the trigger.
    EXPECT_EQ((std::vector<CResrcEffectAnimator*>{first, second}), effect.ActiveAnimators());
    // The trigger fell due at 10 + 30 = 40, and the target gets that time although the ping came
    // at 50. Animation therefore does not depend on how often the effect is pinged.
    EXPECT_EQ(40u, second->StartTime());
    At(149);
    effect.Ping();
    EXPECT_TRUE(second->IsRunning()) << "99 ms is no pause";

    // 249 - 149 = 100, which reaches the gap. The default starts again at 249, and its trigger,
    // due at 279, has not fired yet, so animator 2 is stopped and absent from the list.
    At(249);
    effect.Ping();
    EXPECT_EQ((std::vector<CResrcEffectAnimator*>{first}), effect.ActiveAnimators());
    EXPECT_EQ(249u, first->StartTime());
    EXPECT_EQ(0.0f, Variable(effect, 3)) << "fTIM from 0";
    EXPECT_FALSE(second->IsRunning());
    EXPECT_EQ(first, effect.TechniqueAnimator());
}

// StartAnimator does not start anything at once. It stops what is running and names the animator
// that the next restart will begin with.
TEST_F(EffectResrcTest, StartAnimatorMakesTheNextDefault)
{
    CResrcEffect& effect = Open(
        "start.fx", TestEffect({Animator(2, 5000, SecondCounter()), Animator(1, 5000, CountingMain(), {{2, 0}})}, 100));
    At(10);
    effect.Ping();
    // A copy, because the list inside the effect is emptied below while the test still needs its
    // two pointers. The trigger at 0 is why both animators are active after the first ping.
    const std::vector<CResrcEffectAnimator*> active = effect.ActiveAnimators();
    ASSERT_EQ(2u, active.size());
    // An unknown id is refused before anything changes: the active list and the running state stay
    // as they were.
    EXPECT_FALSE(effect.StartAnimator(99));
    EXPECT_EQ(active, effect.ActiveAnimators());
    EXPECT_TRUE(active[0]->IsRunning());

    EXPECT_TRUE(effect.StartAnimator(2));
    EXPECT_TRUE(effect.ActiveAnimators().empty());
    EXPECT_FALSE(active[0]->IsRunning());
    EXPECT_FALSE(active[1]->IsRunning());
    EXPECT_EQ(effect.Animator(2), effect.DefaultAnimator());
    // 10 ms after the previous ping is below the gap of 100, so the chosen animator stays idle and
    // nothing is active.
    At(20);
    effect.Ping();
    EXPECT_TRUE(effect.ActiveAnimators().empty()) << "it waits for the next restart";
    // 120 - 20 = 100 reaches the gap, and animator 2 starts at 120. It has no triggers of its own,
    // so it is alone in the list.
    At(120);
    effect.Ping();
    EXPECT_EQ((std::vector<CResrcEffectAnimator*>{effect.Animator(2)}), effect.ActiveAnimators());
    EXPECT_EQ(120u, effect.Animator(2)->StartTime());
    EXPECT_EQ(effect.Animator(2), effect.TechniqueAnimator());
}

// An effect may have variables and no animators. It loads as usual, but there is no default
// animator to start.
TEST_F(EffectResrcTest, VariablesFollowedByTheEndHaveNoAnimators)
{
    CResrcEffect& effect = Open("still.fx", TestEffect({}));
    At(3);
    effect.Ping();
    EXPECT_FALSE(effect.IsSuspended());
    EXPECT_EQ(6u, effect.VariableCount());
    EXPECT_EQ(0u, effect.AnimatorCount());
    EXPECT_EQ(nullptr, effect.DefaultAnimator());
    // 2997 ms is well past the gap of 1000, so this ping takes in a restart with no default
    // animator; the effect stays loaded.
    At(3000);
    effect.Ping();
    EXPECT_TRUE(effect.ActiveAnimators().empty());
    EXPECT_NE(nullptr, effect.Effect());
}

// Pins both ends of the run. fTIM is the time since the start divided by the duration, and the
// duration itself still belongs to the run.
TEST_F(EffectResrcTest, AnimatorRunsAtItsDurationAndStopsAfterIt)
{
    CResrcEffect& effect = Open("end.fx", TestEffect({Animator(1, 100, CountingMain())}));
    At(10);
    effect.Ping();
    EXPECT_EQ(1.0f, Variable(effect, 0));
    EXPECT_EQ(0.0f, Variable(effect, 3));
    // (60 - 10) / 100 = 0.5, which MAIN copies into LAST.
    At(60);
    effect.Ping();
    EXPECT_FLOAT_EQ(0.5f, Variable(effect, 3));
    At(110);
    effect.Ping();
    EXPECT_EQ(3.0f, Variable(effect, 0));
    EXPECT_FLOAT_EQ(1.0f, Variable(effect, 3)) << "fTIM 1 at the duration";
    // One millisecond past the end, at 101 of 100, the animator leaves the active list without
    // another run of MAIN, so CNT stays at 3.
    At(111);
    effect.Ping();
    EXPECT_EQ(3.0f, Variable(effect, 0)) << "MAIN does not run past the duration";
    EXPECT_TRUE(effect.ActiveAnimators().empty());
    EXPECT_FALSE(effect.Animator(1)->IsRunning());
}

// A trigger starts its target at the source's start plus the trigger time, in the same ping that
// finds it due.
TEST_F(EffectResrcTest, TriggersStartTheirTargetsAtTheTriggerMoment)
{
    // Trigger target 7 matches no animator in the file. Loading accepts it and the triggers after
    // it still fire.
    CResrcEffect& effect =
        Open("trigger.fx", TestEffect({Animator(2, 1000, SecondCounter()), Animator(3, 1000, {}),
                                       Animator(1, 1000, CountingMain(), {{2, 0}, {7, 0}, {3, 30}})}));
    At(10);
    effect.Ping();
    CResrcEffectAnimator* zero = effect.Animator(2);
    EXPECT_EQ(10u, zero->StartTime()) << "the source's own start";
    // Animator 2 was started during the ping and its MAIN ran in that same ping, although it
    // stands before its source in the file.
    EXPECT_EQ(1.0f, Variable(effect, 4)) << "updated in the same walk";
    // 15 ms after the start, so the trigger at 30 is not due yet.
    At(25);
    effect.Ping();
    EXPECT_FALSE(effect.Animator(3)->IsRunning());
    // 35 ms after the start the trigger at 30 has been passed, and animator 3 gets 10 + 30 = 40 as
    // its start, not 45.
    At(45);
    effect.Ping();
    EXPECT_TRUE(effect.Animator(3)->IsRunning());
    EXPECT_EQ(40u, effect.Animator(3)->StartTime());
    EXPECT_EQ(3u, effect.ActiveAnimators().size());
}

// Animator 1 triggers both animator 2 and itself at time 0, and animator 2 triggers animator 1
// back. The first thing tested is that Ping returns at all.
TEST_F(EffectResrcTest, TriggersThatRestartEachOtherAtOneMomentEndWithinThePing)
{
    // Two short animators starting each other at time 0 would restart each other at the same moment for ever.
    CResrcEffect& effect =
        Open("loop.fx",
             TestEffect({Animator(2, 5, SecondCounter(), {{1, 0}}), Animator(1, 5, CountingMain(), {{2, 0}, {1, 0}})}));
    // The steps to 100 and 200 stay below the gap of 1000, so no restart of the default animator
    // mixes into the result.
    At(10);
    effect.Ping();
    At(100);
    effect.Ping();
    EXPECT_LE(effect.ActiveAnimators().size(), 2u);
    At(200);
    effect.Ping();
    // MAIN of animator 1 ran once, at 10. The later pings lie far beyond its duration of 5 ms, and
    // the circle of triggers has not given it further runs.
    EXPECT_EQ(1.0f, Variable(effect, 0));
}

// Each animator picks its technique from its own list at load time, walking it in order and
// stopping at the first that validates.
TEST_F(EffectResrcTest, TechniqueIsTheFirstThatValidatesOrTheLastTried)
{
    SAnimator none = Animator(1, 100, {});
    none.techniques = {Code("BAD1"), Code("BAD2")};
    SAnimator middle = Animator(2, 100, {});
    middle.techniques = {Code("BAD1"), Code("GOOD"), Code("BAD2")};
    SAnimator empty = Animator(3, 100, {});
    empty.techniques = {};
    CResrcEffect& effect = Open("techniques.fx", TestEffect({none, middle, empty}));
    At(1);
    effect.Ping();
    // Neither entry validates, and the last one tried is kept instead of the load failing.
    EXPECT_EQ(Code("BAD2"), effect.Animator(1)->Technique());
    // BAD1 is passed over and GOOD ends the search, so the BAD2 behind it is not taken.
    EXPECT_EQ(Code("GOOD"), effect.Animator(2)->Technique());
    EXPECT_EQ(0u, effect.Animator(3)->Technique());
    // The animator with the empty list is the last in the file and therefore the default, so the
    // effect as a whole has no technique either.
    EXPECT_EQ(0u, effect.Technique());
}

// The animator that supplies the technique changes when a trigger starts one that has a technique;
// those without are passed over.
TEST_F(EffectResrcTest, TriggeredAnimatorWithATechniqueBecomesTheTechniqueAnimator)
{
    SAnimator drawn = Animator(2, 1000, {});
    SAnimator undrawn = Animator(3, 1000, {});
    undrawn.techniques = {};
    // The triggers at 12 lie behind the source's own duration of 10. Started at 5, it ends at 15,
    // and the triggers fall due at 17. Animator 3, which has no technique, is named first on
    // purpose of the order check below.
    SAnimator source = Animator(1, 10, {}, {{3, 12}, {2, 12}});
    source.techniques = {};
    CResrcEffect& effect = Open("technique-trigger.fx", TestEffect({drawn, undrawn, source}));
    At(5);
    effect.Ping();
    // Until a trigger fires, the default animator holds this place even without a technique of its
    // own.
    EXPECT_EQ(effect.Animator(1), effect.TechniqueAnimator());
    // This ping comes after both the end of the source and its triggers. They still fire, animator
    // 3 before animator 2, and animator 2 is the first of them with a technique.
    At(20);
    effect.Ping();
    EXPECT_EQ(effect.Animator(2), effect.TechniqueAnimator()) << "the first started animator with a technique";
    EXPECT_EQ(Code("GOOD"), effect.Technique());
}

// A reset sends the effect back to the suspended state it had before its first ping. Animator and
// variable pointers taken before the reset must not be used afterwards, so the test asks for them
// again.
TEST_F(EffectResrcTest, DeviceResetFreesTheEffectAndTheNextPingRebuildsIt)
{
    CResrcEffect& effect = Open("reset.fx", TestEffect({Animator(1, 5000, CountingMain())}));
    At(10);
    effect.Ping();
    ASSERT_NE(nullptr, effect.Effect());
    m_graphics->Reset(Windowed());
    // Confirms that the device itself went through a reset, so the checks below do not pass for
    // another reason.
    EXPECT_EQ(1, Device().resets);
    EXPECT_TRUE(effect.IsSuspended());
    EXPECT_EQ(nullptr, effect.Effect());
    EXPECT_EQ(0u, effect.AnimatorCount());
    EXPECT_EQ(nullptr, effect.Variables());
    // Just 20 ms after the last ping and far below the gap, yet the start time is 30: the rebuilt
    // animators begin anew and do not continue from 10.
    At(30);
    effect.Ping();
    EXPECT_FALSE(effect.IsSuspended());
    ASSERT_NE(nullptr, effect.Effect());
    ASSERT_NE(nullptr, effect.DefaultAnimator());
    EXPECT_EQ(30u, effect.DefaultAnimator()->StartTime());
    EXPECT_EQ((std::vector<CResrcEffectAnimator*>{effect.DefaultAnimator()}), effect.ActiveAnimators());
}

// Each case breaks one thing and names the stage, the error number and the text expected for it.
// Tag and version are refused when the resource is created; the rest is found at the first ping.
TEST_F(EffectResrcTest, RefusalsNameTheFileAndWhatIsWrong)
{
    SEffect badTag = TestEffect({});
    badTag.tag = 0x20204659;
    SEffect badVersion = TestEffect({});
    badVersion.version = 0x312E3033;
    Bytes swapped = Write(TestEffect({Animator(1, 100, {})}));
    {
        // TRIG before ANI: the two chunks of the animator change places.
        CREAInterpreter interpreter;
        // Checks the intact file just to learn where the chunks lie. The offsets refer to the
        // payloads, and each payload has an 8-byte chunk header in front, hence the - 8 below.
        const auto layout = CResrcEffect::CheckImage(swapped.data(), swapped.size(), interpreter, "x");
        const auto& a = layout.animators[0];
        const Bytes ani(swapped.begin() + long(a.ani - 8), swapped.begin() + long(a.ani + a.aniSize));
        const Bytes trig(swapped.begin() + long(a.triggers - 8), swapped.begin() + long(a.triggers + a.triggersSize));
        // Rebuilds the file as head, TRIG, ANI and rest, with both headers moved along. This needs
        // the two chunks to be neighbours, as bytes between them would be lost. The length does
        // not change, so the order is the one fault.
        Bytes reordered(swapped.begin(), swapped.begin() + long(a.ani - 8));
        reordered.insert(reordered.end(), trig.begin(), trig.end());
        reordered.insert(reordered.end(), ani.begin(), ani.end());
        reordered.insert(reordered.end(), swapped.begin() + long(a.triggers + a.triggersSize), swapped.end());
        swapped = reordered;
    }
    SEffect unknown = TestEffect({});
    // Index 2 is fTIM, which keeps its engine flag under a name the interpreter does not know.
    unknown.variables[2].name = Code("fTIX");
    SAnimator missing = Animator(1, 100, {});
    // BAD1 exists and merely fails to validate, so the search goes on to NONE, which the body does
    // not contain. A missing technique is an error, unlike one that does not validate.
    missing.techniques = {Code("BAD1"), Code("NONE")};
    SEffect noTechnique = TestEffect({missing});
    SEffect badShader = TestEffect({Animator(1, 100, {})});
    // Flagged for the shader, but the effect body declares no parameter of that name.
    badShader.variables.push_back({Code("NOPE"), TYPE_VECTOR | FLAG_SHADER, {}});

    struct SCase
    {
        const char* name;
        Bytes bytes;
        // True when GetResource itself must throw, false when the resource is made and its first
        // Ping must throw.
        bool atCreation;
        long id;
        std::string text;
    } cases[] = {
        {"tag.fx", Write(badTag), true, 4, "File: tag.fx\n"},
        {"version.fx", Write(badVersion), true, 3, "File: version.fx\n"},
        {"order.fx", swapped, false, 4, "File: order.fx\n"},
        {"engine.fx", Write(unknown), false, 25, "Variable fTIX is not an engine variable.\n"},
        {"technique.fx", Write(noTechnique), false, -1, "Technique not found: NONE\n"},
        {"shader.fx", Write(badShader), false, 9, "Error setting shader variable into effect: 45504F4E\n"},
    };
    for (const SCase& c : cases)
    {
        SResrcError error;
        if (c.atCreation)
        {
            // Open is not used here, because the exception has to be caught around GetResource and
            // no resource is left to release.
            m_files->Add(c.name, c.bytes);
            m_files->Mount();
            error =
                CatchResrcError([&] { m_files->Manager().GetResource(c.name, CResrcEffect::kTypeId, nullptr, false); });
            // A refusal at creation leaves no trace: the manager does not list the resource and
            // its file mapping has been released.
            EXPECT_FALSE(m_files->Manager().IsLoaded(c.name)) << c.name;
            EXPECT_FALSE(m_files->Mapped(c.name)) << c.name << " is given back";
        }
        else
        {
            CResrcEffect& effect = Open(c.name, c.bytes);
            At(1);
            error = CatchResrcError([&] { effect.Ping(); });
            // After a failed ping the resource still exists but stays suspended, so a later ping
            // can try again.
            EXPECT_TRUE(effect.IsSuspended()) << c.name;
        }
        EXPECT_TRUE(error.thrown) << c.name;
        EXPECT_EQ(c.id, error.id) << c.name;
        EXPECT_NE(std::string::npos, error.info.find(c.text)) << c.name << ": " << error.info;
        // Asked of the cases whose own text speaks of something else as well, so the message leads
        // back to the file.
        EXPECT_NE(std::string::npos, error.info.find(std::string("File: ") + c.name)) << c.name;
    }
}

// A failed load must leave the resource as it was before, so that a later ping can succeed once
// the cause is gone, or fail again in the same way.
TEST_F(EffectResrcTest, FailedLoadReleasesWhatItMadeAndTriesAgain)
{
    SEffect later = TestEffect({Animator(1, 100, CountingMain())});
    // An engine variable that nobody has registered yet, appended at index 6 behind the six shared
    // ones.
    later.variables.push_back({Code("WIND"), TYPE_VECTOR | FLAG_ENGINE, {}});
    CResrcEffect& waiting = Open("wind.fx", later);
    At(1);
    EXPECT_EQ(25, CatchResrcError([&] { waiting.Ping(); }).id);
    EXPECT_TRUE(waiting.IsSuspended());
    float wind[4] = {1, 2, 3, 4};
    // The variable's value will point straight at this array, as the pointer comparison below
    // shows, so the array must live as long as the effect is pinged.
    m_interpreter->RegisterVariable(Code("WIND"), TYPE_VECTOR, wind);
    // The clock has not moved since the failed ping. The retry works in the same millisecond, so a
    // failed load does not count as that millisecond's advance.
    waiting.Ping();
    EXPECT_FALSE(waiting.IsSuspended());
    EXPECT_EQ(wind, waiting.Variables()[6].value);

    SAnimator missing = Animator(1, 100, {});
    missing.techniques = {Code("NONE")};
    // A sound animator stands before the one whose technique is missing, so the failure concerns
    // just part of the file, and still no animator may remain.
    CResrcEffect& broken = Open("missing.fx", TestEffect({Animator(2, 100, {}), missing}));
    // The second round shows that the first left nothing behind that changes the outcome.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const SResrcError error = CatchResrcError([&] { broken.Ping(); });
        EXPECT_EQ(static_cast<long>(D3DERR_NOTFOUND), error.result) << "attempt " << attempt;
        EXPECT_TRUE(broken.IsSuspended());
        EXPECT_EQ(nullptr, broken.Effect());
        EXPECT_EQ(0u, broken.AnimatorCount());
        EXPECT_EQ(0u, broken.VariableCount());
        EXPECT_EQ(nullptr, broken.TechniqueAnimator());
    }
}

// The interpreter is required when the resource is created, not first at loading. Error 2 comes
// out of GetResource and the file is unmapped again.
TEST_F(EffectResrcTest, WithoutAnInterpreterNoEffectIsMade)
{
    m_files->Add("lone.fx", Write(TestEffect({})));
    m_files->Mount();
    EngineState().effectInterpreter = nullptr;
    const SResrcError error =
        CatchResrcError([&] { m_files->Manager().GetResource("lone.fx", CResrcEffect::kTypeId, nullptr, false); });
    // Put back before the checks, so that a failing expectation does not leave the engine state
    // without an interpreter.
    EngineState().effectInterpreter = m_interpreter.get();
    EXPECT_EQ(2, error.id);
    EXPECT_FALSE(m_files->Mapped("lone.fx"));
}

// Checks the whole path from variable to pixel: the ping computes the colour, the technique hands
// it to the device, and the drawn quad is read back from the back buffer.
TEST_F(EffectResrcTest, AnimatedColourReachesTheScreen)
{
    CResrcEffect& effect = Open("colour.fx", SampleEffect());
    IDirect3DDevice8* device = RenderDevice();
    // Positions are already in screen space, so no matrices take part. The quad covers x 40 to 280
    // and y 30 to 210 of a 320 by 240 picture, with (160, 120) inside and (10, 10) outside.
    struct SVertex
    {
        float x, y, z, rhw;
    } quad[] = {{40, 30, 0.5f, 1}, {280, 30, 0.5f, 1}, {40, 210, 0.5f, 1}, {280, 210, 0.5f, 1}};
    // The animation starts at 10. Halfway, at 510, red and blue should each be near 255 / 2, which
    // rounds to 128, and at 1010 the colour has become pure blue.
    struct SFrame
    {
        unsigned at;
        int r, g, b;
    } frames[] = {{10, 255, 0, 0}, {510, 128, 0, 128}, {1010, 0, 0, 255}};
    for (const SFrame& frame : frames)
    {
        At(frame.at);
        effect.Ping();
        ASSERT_EQ(Code("SOL0"), effect.Technique());
        // Green occurs in none of the expected colours, so a quad that was not drawn cannot pass
        // for a right one.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
        ASSERT_EQ(D3D_OK, device->BeginScene());
        // Lighting is off so that it cannot change the colour, and culling is off so that the
        // winding of the strip does not matter.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        CDXAutoPtrD3DXTechnique technique(effect.EffectHolder(), effect.Technique());
        UINT passes = 0;
        ASSERT_EQ(D3D_OK, technique->Begin(&passes));
        ASSERT_EQ(1u, passes);
        ASSERT_EQ(D3D_OK, technique->Pass(0));
        // In Direct3D 8 a vertex format is set through this call. It has to describe SVertex,
        // whose size is passed as the stride below.
        device->SetVertexShader(D3DFVF_XYZRHW);
        ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)));
        ASSERT_EQ(D3D_OK, technique->End());
        ASSERT_EQ(D3D_OK, device->EndScene());
        const D3DCOLOR pixel = BackBufferPixel(160, 120);
        const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
        // Allows 2 steps per channel for rounding. The corner pixel must still be the clear
        // colour, which shows that the quad did not spill over; it is compared with a zero top
        // byte.
        const bool near = std::abs(r - frame.r) <= 2 && std::abs(g - frame.g) <= 2 && std::abs(b - frame.b) <= 2 &&
                          BackBufferPixel(10, 10) == 0x0000FF00u;
        EXPECT_TRUE(near) << frame.at << " ms: " << r << "," << g << "," << b;
        // On a mismatch the picture is saved for inspection, under a name that carries the frame's
        // time.
        if (!near)
        {
            std::vector<std::uint8_t> image;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                {
                    const D3DCOLOR c = BackBufferPixel(x, y);
                    // Bytes go out as blue, green, red, from the low end of the colour word, and
                    // the fourth is forced to opaque.
                    image.insert(image.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0xFF});
                }
            NPngWriter::Write(
                (m_files->Folder().parent_path() / ("vendral-effect-colour-" + std::to_string(frame.at) + ".png"))
                    .string(),
                320, 240, image);
        }
    }
}

// Cuts a complete file at each possible length and expects an orderly refusal, whether the cut
// falls in the header, the body, a chunk header or a payload.
TEST_F(EffectResrcTest, EveryPrefixIsRefusedWithoutReadingPastIt)
{
    // Filled with textures, an INIT program, MAIN programs and triggers in both animators, so that
    // the cuts pass through many kinds of content.
    SEffect full =
        TestEffect({Animator(2, 100, SecondCounter(), {{1, 5}}), Animator(1, 100, CountingMain(), {{2, 0}})});
    full.textures = {Code("BASE")};
    full.animators[0].init = {Op(CODE_MOV, 1, 1), 0, 1};
    const Bytes file = Write(full);
    CREAInterpreter interpreter;
    for (std::size_t size = 0; size < file.size(); ++size)
    {
        // Exactly the prefix's bytes on the heap, so that a read past them is the sanitizer's to see.
        std::unique_ptr<std::uint8_t[]> prefix(new std::uint8_t[size ? size : 1]);
        std::memcpy(prefix.get(), file.data(), size);
        const SResrcError error =
            CatchResrcError([&] { CResrcEffect::CheckImage(prefix.get(), size, interpreter, "cut.fx"); });
        ASSERT_TRUE(error.thrown) << size;
        // Which of the two numbers appears depends on where the cut falls, so both are accepted.
        EXPECT_TRUE(error.id == 3 || error.id == 4) << size << ": " << error.id;
        EXPECT_NE(std::string::npos, error.info.find("File: cut.fx")) << size;
    }
    // The uncut file passes, which shows that the refusals above come from the cut and not from
    // the contents.
    EXPECT_FALSE(
        CatchResrcError([&] { CResrcEffect::CheckImage(file.data(), file.size(), interpreter, "cut.fx"); }).thrown);
}

// Each case differs from a good file in one respect. Faults in the layout give 4, faults in a
// program give 26.
TEST_F(EffectResrcTest, CraftedFilesAreRefusedByTheRuleTheyBreak)
{
    const SEffect base = TestEffect({Animator(1, 100, CountingMain())});
    const Bytes good = Write(base);
    CREAInterpreter interpreter;
    const CResrcEffect::SLayout layout = CResrcEffect::CheckImage(good.data(), good.size(), interpreter, "good.fx");
    // The body's size stands at 0x30 and the body starts at 0x34, so the next chunk header begins
    // right behind the text. The chunk's size word is 4 bytes further on.
    const std::size_t variableList = 0x34 + base.body.size();
    const auto& animator = layout.animators[0];

    // For damage that the writer would not produce: works on a copy of the good file and changes
    // one word without adjusting any size.
    auto patched = [&](std::size_t at, std::uint32_t word)
    {
        Bytes bytes = good;
        SetWord(bytes, at, word);
        return bytes;
    };
    // For faults that can be described: changes a copy of the description and writes it anew, so
    // chunk sizes follow the change.
    auto with = [&](const std::function<void(SEffect&)>& change)
    {
        SEffect effect = base;
        change(effect);
        return Write(effect);
    };
    // Guards the patch below. The animator has one technique, so the list ends at + 12;
    // overwriting that zero with a further name removes the terminator. If the layout moved, the
    // patch would hit something else.
    ASSERT_EQ(0u, WordOf(good, animator.ani + 12)) << "the technique list's end";
    struct SCase
    {
        const char* what;
        Bytes bytes;
        bool atCreation;
        long id;
    } cases[] = {
        {"a chunk of size 4", patched(variableList + 4, 4), false, 4},
        {"a chunk past the end", patched(animator.main - 4, 0x10000), false, 4},
        {"nine texture parameters", with([](SEffect& e) { e.textureCount = 9; }), true, 4},
        {"an effect body past the end", patched(0x30, 0x10000), true, 4},
        {"an unterminated technique list", patched(animator.ani + 12, Code("MORE")), false, 4},
        {"an unterminated trigger list", patched(animator.triggers, 5), false, 4},
        {"type code 5", with([](SEffect& e) { e.variables[3].flags = 5; }), false, 4},
        {"operand index = variable count",
         with(
             [](SEffect& e) {
                 // Six variables have the indices 0 to 5, so 6 is the first one outside the table.
                 e.animators[0].main = {Op(CODE_MOV, 1, 1), 0, 6};
             }),
         false, 26},
        {"an instruction cut by its chunk's end",
         with(
             [](SEffect& e)
             {
                 // ADD needs three operand words and gets two. The closing words are left out as
                 // well, so nothing behind them can be taken for the third.
                 e.animators[0].main = {Op(CODE_ADD, 1, 1, 1), 0, 0};
                 e.animators[0].endWords = false;
             }),
         false, 26},
        {"MUL (2, 2, 2) over floats",
         with(
             [](SEffect& e) {
                 // The instruction claims two floats for each operand, while variables 0, 3 and 4
                 // hold one.
                 e.animators[0].main = {Op(CODE_MUL, 2, 2, 2), 0, 3, 4};
             }),
         false, 26},
        {"a built-in given a float for its matrix",
         with(
             [](SEffect& e) {
                 e.animators[0].main = {UserInstruction(10, 1), 0};
             }),
         false, 26},
        {"an INIT program cut short",
         with(
             [](SEffect& e) {
                 // The first MOV is complete and the second has no operands, which shows that INIT
                 // is checked like MAIN and beyond its first instruction.
                 e.animators[0].init = {Op(CODE_MOV, 1, 1), 0, 3, Op(CODE_MOV, 1, 1)};
             }),
         false, 26},
        {"fTIM declared as a matrix", with([](SEffect& e) { e.variables[2].flags = TYPE_MATRIX | FLAG_ENGINE; }), false,
         4},
    };
    for (const SCase& c : cases)
    {
        // The case's index makes the name unique, so the manager cannot answer with a resource
        // from an earlier case, which stays open until TearDown.
        const std::string name = std::string("crafted-") + std::to_string(&c - cases) + ".fx";
        SResrcError error;
        if (c.atCreation)
        {
            m_files->Add(name, c.bytes);
            m_files->Mount();
            error = CatchResrcError(
                [&] { m_files->Manager().GetResource(name.c_str(), CResrcEffect::kTypeId, nullptr, false); });
        }
        else
        {
            CResrcEffect& effect = Open(name, c.bytes);
            At(1);
            error = CatchResrcError([&] { effect.Ping(); });
            EXPECT_TRUE(effect.IsSuspended()) << c.what;
            // Checking comes before building, so a refused file never leads to a Direct3D effect.
            EXPECT_EQ(nullptr, effect.Effect()) << c.what << ": refused before anything is built";
        }
        EXPECT_EQ(c.id, error.id) << c.what << ": " << error.info;
        EXPECT_NE(std::string::npos, error.info.find("File: " + name)) << c.what << ": " << error.info;
    }
}
