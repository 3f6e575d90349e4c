// The seams through which the core reaches the complete players: the options' volumes, the mission scripts' music
// opcodes and a sea battle's sounds.
#include "ShellSoundFixture.h"

#include "ArenaShipsFixture.h"
#include "MissionTestSupport.h"
#include "Options.h"

namespace
{
class OptionsVolumeTest : public ShellSoundTest
{
};

// CSoundEnvironment is a plain second base, not a test fixture, so SetUp and TearDown have to
// start and stop the sound themselves.
class MissionMusicTest : public MissionTest, public CSoundEnvironment
{
protected:
    void SetUp() override
    {
        MissionTest::SetUp();
        StartSound();
        AddTraders({HAENDLER_KIND_PLAYER});
        // The two names are what operands 0 and 1 of opcode 325 select in the test below. Any
        // higher operand is out of range.
        Load(CCatalogue().Stream(16, {"music/tut0.wav", "music/tut1.wav"}));
        InitSituation(1);
        // The opcodes reach the music through this global, so it has to point at the situation
        // player before a mission runs.
        g_pSituationSoundPlayer = &Situation();
    }
    void TearDown() override
    {
        // The sound goes down before the mission base, the reverse of SetUp.
        StopSound();
        MissionTest::TearDown();
    }

    // The opcodes as a mission's main code, run at the mission's start.
    void Run(const std::vector<std::pair<std::uint16_t, std::vector<MissionOperand>>>& code)
    {
        // A fresh id per call lets one test run several missions one after another. The first gets
        // 1.
        CMissionAssembler p = Program(++m_id);
        p.Variables(32).OfferType(0);
        for (const auto& [op, operands] : code)
            p.Op(op, operands);
        p.Op(9);
        Add(p);
        // A failed ASSERT returns from this helper only. The calling test carries on with its next
        // line.
        ASSERT_NE(65535, handler.StartMission(0, 255, static_cast<std::uint16_t>(m_id)));
    }

    // The name of the piece open in the slot. A slot without a stream and one whose stream was
    // closed both give "", so a test can't tell them apart by this.
    std::string SlotFile(std::int32_t slot) const
    {
        const CScriptedSoundSystem::SStream* stream = SlotStream(slot);
        return stream && !stream->closed ? stream->name : "";
    }

    std::uint32_t m_id = 0;
};

class BattleSoundsTest : public ArenaShipsTest, public CSoundEnvironment
{
protected:
    void SetUp() override
    {
        ArenaShipsTest::SetUp();
        StartSound();
        // Only the crash is given a volume here, 90, which the collision test finds again in the
        // channel's volume.
        Load(CCatalogue().Sfx(27, {"sfx/crash.wav"}, 90).Sfx(30, {"sfx/boarding.wav"}).Sfx(35, {"sfx/broadside.wav"}));
        InitSituation(1);
        g_pSituationSoundPlayer = &Situation();
    }
    void TearDown() override
    {
        StopSound();
        ArenaShipsTest::TearDown();
    }
};
} // namespace

TEST_F(OptionsVolumeTest, TheOptionsSetThePlayersVolumesAndTheSampleMaster)
{
    Mount({{"sfx/click.wav", "click"}});
    m_system.streamLengths["music/a.wav"] = 10000;
    // Both pieces start before the volumes change, so the last two checks show that ApplyVolumes
    // also reaches what is already open.
    ASSERT_EQ(0, Music().PlayStream(0, "music/a.wav", 100, false));
    ASSERT_EQ(0, Music().PlaySample(0, "sfx/click.wav", 100, 64, false));
    g_pMusicPlayer = &Music();
    Options options;
    options.musicVolume = 9;
    options.effectVolume = 1;
    options.sampleVolume = 2;
    options.ApplyVolumes();
    // The sliders' 9, 1 and 2 are 126, 14 and 28 on the sound system's scale.
    EXPECT_EQ(126u, Music().GetStreamVolume());
    EXPECT_EQ(14u, Music().GetEffectVolume());
    EXPECT_EQ(28u, Music().GetSampleVolume());
    EXPECT_EQ(28, NK2dLib::CSoundSample::GetMasterVolume());
    EXPECT_EQ(126, SlotStream(0)->volume) << "the open stream at once";
    // 28 * 100 / 127 is 22 in integer arithmetic: the sample's nominal 100, scaled by the new
    // volume on a scale that ends at 127.
    EXPECT_EQ(28 * 100 / 127, ChannelSample(0)->volume) << "the channel's nominal volume again";
}

TEST_F(MissionMusicTest, TheScriptOpcodesReachTheSituationPlayer)
{
    // 329 gives the script hold of the music and 325 then starts the entry its operand names.
    Run({{329, {}}, {325, {Imm(1)}}});
    EXPECT_TRUE(Situation().IsScripted());
    EXPECT_EQ("music/tut1.wav", SlotFile(1)) << "the tutorial kind's entry 1";
    // Drops the calls made so far, so that the list taken below holds those of the second mission
    // alone.
    m_system.TakeCalls();
    // This mission doesn't repeat 329: the hold outlives the mission that took it, until 330
    // releases it.
    Run({{325, {Imm(5)}}});
    EXPECT_EQ("", SlotFile(1)) << "an entry out of range is an empty name: the script's piece stops";
    const std::vector<std::string> calls = m_system.TakeCalls();
    // rfind with position 0 can match at the start only, so this asks whether a call begins with
    // "open".
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("open", 0) == 0; }))
        << "and nothing opens";
    // The order matters: 325 starts the piece while the script still holds the music, and 330 then
    // ends the hold without stopping the piece.
    Run({{325, {Imm(0)}}, {330, {}}});
    EXPECT_EQ("music/tut0.wav", SlotFile(1));
    EXPECT_FALSE(Situation().IsScripted());
    Run({{325, {Imm(1)}}});
    EXPECT_EQ("music/tut0.wav", SlotFile(1)) << "no script holds the music now";
}

TEST_F(BattleSoundsTest, ACollisionAndABoardingOfAShownBattleSound)
{
    CBattleController controller;
    controller.battle = index;
    BattleShip& own = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
    // The brig lies 25 units beside the frigate on the same y.
    BattleShip& enemy = Put(1, SCHIFF_BRIGG, 4025, 4000, 0, 1);
    enemy.target = 7;
    Record(enemy).crew = 200; // enough to board the frigate
    battle->HandleShipContact(0, 1);
    // The boarding sound can be expected only if the contact ended in a grapple, so this is
    // asserted before the channels are looked at.
    ASSERT_EQ(BATTLESHIP_GRAPPLED, own.flags & BATTLESHIP_GRAPPLED);
    // The crash on the first battle channel, at the battle's volume for the place, of the entry's 90.
    ASSERT_NE(nullptr, ChannelSample(2));
    EXPECT_EQ("sfx/crash.wav", ChannelSample(2)->label);
    // The entry's 90 is taken as a percentage of the volume at the frigate's place, multiplied
    // first so that the integer division loses less.
    EXPECT_EQ(90 * battle->GetVolume(4000, 4000) / 100, ChannelSample(2)->volume);
    EXPECT_EQ(battle->GetPan(4000), ChannelSample(2)->pan);
    // The boarding on channel 1.
    ASSERT_NE(nullptr, ChannelSample(1));
    EXPECT_EQ("sfx/boarding.wav", ChannelSample(1)->label);
    EXPECT_EQ(battle->GetPan(4000), ChannelSample(1)->pan);
}

TEST_F(BattleSoundsTest, AShownBroadsideFiresItsSound)
{
    CBattleController controller;
    controller.battle = index;
    BattleShip& own = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
    Put(1, SCHIFF_BRIGG, 4200, 4000, 0, 1);
    Record(own).cannons = 20;
    Record(own).crew = 60;
    // The weapons are stocked in the convoy, while guns and crew belong to the ship's own record.
    for (std::uint32_t k = 2; k <= 4; ++k)
        World::GetKonvoi(mine)->weapons[k] = 100;
    own.OrderBroadside(4200, 4000, 1, 1);
    ASSERT_NE(nullptr, ChannelSample(2));
    EXPECT_EQ("sfx/broadside.wav", ChannelSample(2)->label) << "ten guns a side";
    // Without a player nothing is asked.
    g_pSituationSoundPlayer = nullptr;
    // The player object still exists and is reached directly here; only the global that the battle
    // uses is null.
    Music().StopSample(2);
    // With the channel stopped and its sample marked as done, the silence below can't come from a
    // busy channel.
    ChannelSample(2)->status = SMP_DONE;
    m_system.TakeCalls();
    own.OrderBroadside(4200, 4000, 1, 1);
    EXPECT_TRUE(m_system.TakeCalls().empty());
}
