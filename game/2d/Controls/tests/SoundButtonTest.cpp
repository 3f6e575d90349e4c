/*
 * Drives sound buttons built by the drawable factory from in-memory screen records, and checks
 * which sample each plays on release and how long that sample stays registered. The fixture writes
 * the wave files and installs a recording sound system before a test body runs. FromRecord then
 * builds a button, ReleaseSound looks up the sound tied to its release, and Release sets it off.
 * What was played is read back from the recorder's call list and last file, so the tests clear
 * that list just before the release they examine.
 */
#include "k2d/Src/Messages.h"

#include "PolyTextButton.h"
#include "SoundButton.h"

#include "ButtonFixture.h"
#include "NamedObjectRegistry.h"
#include "PcmWave.h"
#include "SoundSample.h"
#include "k2d/Src/tests/support/RecordingSoundSystem.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>

using namespace NK2dLib;

namespace
{
class SoundButtonTest : public ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        NMiles::SetSoundSystem(&m_sound);
        // Seven clicks of our own, each of its own length.
        for (int n = 1; n <= 7; ++n)
        {
            // Wave n is 100 * n values long, 100 for the first and 700 for the seventh, so no two
            // files hold the same bytes.
            const std::vector<std::uint8_t> wave =
                PcmWaveFile(std::vector<std::int16_t>(static_cast<std::size_t>(100 * n), 1000), 1, 11025);
            WriteFile("Sfx/Clicks/Soundbutton" + std::to_string(n) + ".wav", std::string(wave.begin(), wave.end()));
        }
    }
    void TearDown() override
    {
        // The base goes down while the recorder is still installed, so a sound call made on the
        // way still reaches it. The pointer is cleared afterwards because m_sound dies with the
        // fixture.
        ButtonFixture::TearDown();
        NMiles::SetSoundSystem(nullptr);
    }

    std::unique_ptr<CDrawable> FromRecord(const std::string& className, std::uint32_t classId,
                                          std::uint32_t version = 13)
    {
        // The same version goes to the button record, to the class record around it and to the
        // stream; the three have to agree, or the loader would read another layout than the one
        // written.
        CMemoryChunkStream in(ClassRecord(className, classId, WriteButtonRecord(StateRecord(), version), version),
                              version);
        // The factory hands out a raw pointer that the caller owns. A refused record gives null,
        // which the tests check before use.
        return std::unique_ptr<CDrawable>(g_pDrawableFactory->CreateFromFile(&m_parent, in));
    }
    // The sample the drawable plays on a button's release, or null.
    static CSoundSample* ReleaseSound(const CDrawable& drawable)
    {
        // Null covers two cases: no sound is entered for the release, or the one entered is not a
        // CSoundSample.
        const auto found = drawable.GetSounds().find(MSG_BUTTONUP);
        return found == drawable.GetSounds().end() ? nullptr : dynamic_cast<CSoundSample*>(found->second.Get());
    }

    CRecordingSoundSystem m_sound;
    CDrawable m_parent{"Parent", nullptr, -1};
};

TEST_F(SoundButtonTest, EachClassClicksWithItsOwnSample)
{
    // Eight numbered classes share seven waves: the eighth goes back to the first one's file.
    const struct
    {
        const char* className;
        std::uint32_t classId;
        const char* sample;
    } cases[] = {
        {"CSoundButton1", 126, "Sfx\\Clicks\\Soundbutton1.wav"},
        {"CSoundButton2", 127, "Sfx\\Clicks\\Soundbutton2.wav"},
        {"CSoundButton3", 128, "Sfx\\Clicks\\Soundbutton3.wav"},
        {"CSoundButton4", 129, "Sfx\\Clicks\\Soundbutton4.wav"},
        {"CSoundButton5", 130, "Sfx\\Clicks\\Soundbutton5.wav"},
        {"CSoundButton6", 131, "Sfx\\Clicks\\Soundbutton6.wav"},
        {"CSoundButton7", 132, "Sfx\\Clicks\\Soundbutton7.wav"},
        {"CSoundButton8", 133, "Sfx\\Clicks\\Soundbutton1.wav"},
        // The glowing text button is the third.
        {"CPolyTextButton", 122, "Sfx\\Clicks\\Soundbutton3.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        // Only from version 11 on is the class name handed to the record. With version 10 the id
        // has to pick the class, so 126 must still come out as CSoundButton1.
        for (std::uint32_t version : {13u, 10u})
        {
            std::unique_ptr<CDrawable> loaded = FromRecord(version >= 11 ? c.className : "", c.classId, version);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->GetClassName(), c.className);
            EXPECT_NE(dynamic_cast<CButton*>(loaded.get()), nullptr);
            EXPECT_TRUE(loaded->IsFactoryCreated());
            CSoundSample* sample = ReleaseSound(*loaded);
            ASSERT_NE(sample, nullptr);
            EXPECT_STREQ(sample->GetName(), c.sample);

            // Loading may already have made sound calls; without this the count of starts below
            // would not be the release's alone.
            m_sound.calls.clear();
            Release(*loaded);
            // Comparing with the sample's own data shows that this sample was played, not merely
            // that some sound was.
            EXPECT_EQ(m_sound.lastFile, sample->GetData());
            EXPECT_EQ(std::count(m_sound.calls.begin(), m_sound.calls.end(), "start"), 1);
        }
        // Made blank from code it has no click until it is loaded or copied into.
        std::unique_ptr<CDrawable> blank(g_pDrawableFactory->CreateDrawable(c.className, "Blank", nullptr));
        ASSERT_NE(blank, nullptr);
        EXPECT_EQ(blank->GetClassName(), c.className);
        EXPECT_TRUE(blank->GetSounds().empty());
    }
    // A child list that was never made and one that has been emptied both count as no button left
    // attached.
    EXPECT_TRUE(!m_parent.GetChildren() || m_parent.GetChildren()->empty()) << "every loaded button is gone";
}

TEST_F(SoundButtonTest, TheFirstAndTheEighthShareOneRegisteredSample)
{
    std::unique_ptr<CDrawable> first = FromRecord("CSoundButton1", 126);
    std::unique_ptr<CDrawable> eighth = FromRecord("CSoundButton8", 133);
    ASSERT_TRUE(first && eighth);
    CSoundSample* sample = ReleaseSound(*first);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(ReleaseSound(*eighth), sample);
    EXPECT_EQ(sample->GetRefCount(), 2u) << "one entry, held by both buttons";
    first.reset();
    // The raw pointer may still be read here because the eighth button keeps the sample alive.
    EXPECT_EQ(sample->GetRefCount(), 1u);
    eighth.reset();
    // With the last holder gone the pointer is dead, so the registry is asked by name instead.
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, "Sfx\\Clicks\\Soundbutton1.wav", 0), nullptr);
}

TEST_F(SoundButtonTest, ACopyClicksAsItsSourceAndTheClickComesBeforeTheButton)
{
    std::unique_ptr<CDrawable> source = FromRecord("CSoundButton4", 129);
    ASSERT_NE(source, nullptr);
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CSoundButton4", "Copy", nullptr));
    auto* copy = dynamic_cast<CSoundButton4*>(made.get());
    ASSERT_NE(copy, nullptr);
    // The handler writes into the recorder's own list, which puts sound calls and button clicks in
    // one sequence whose order can be compared. The connection is declared after the button and so
    // ends before it.
    const SigC::ScopedConnection clicked = copy->ConnectClicked([this] { m_sound.calls.push_back("clicked"); }, false);

    copy->SetState(CButton::STATE_PRESSED);
    // Cleared after the state is set, so the list holds only what the release itself causes.
    m_sound.calls.clear();
    Release(*copy);
    EXPECT_EQ(m_sound.calls, std::vector<std::string>{"clicked"}) << "a blank one is silent";

    source->CopyTo(copy);
    CSoundSample* sample = ReleaseSound(*copy);
    ASSERT_NE(sample, nullptr);
    EXPECT_STREQ(sample->GetName(), "Sfx\\Clicks\\Soundbutton4.wav");
    EXPECT_EQ(sample, ReleaseSound(*source));
    // The copy shares the source's sample instead of registering another: one count for each of
    // the two buttons.
    EXPECT_EQ(sample->GetRefCount(), 2u);
    copy->SetState(CButton::STATE_PRESSED);
    m_sound.calls.clear();
    Release(*copy);
    const auto start = std::find(m_sound.calls.begin(), m_sound.calls.end(), "start");
    ASSERT_NE(start, m_sound.calls.end());
    EXPECT_EQ(m_sound.calls.front(), "file");
    // Start must be the last but one entry, as in file, ..., start, clicked: nothing may come
    // between the sound and the handler.
    EXPECT_EQ(std::next(start), std::prev(m_sound.calls.end()));
    EXPECT_EQ(m_sound.calls.back(), "clicked") << "the click starts before the button's own handler";
    EXPECT_EQ(m_sound.lastFile, sample->GetData());
}

TEST_F(SoundButtonTest, ARefusedRecordDiscardsTheButtonAndAMissingSampleLeavesItSilent)
{
    std::vector<std::uint8_t> cut = ClassRecord("CSoundButton5", 130, WriteButtonRecord(StateRecord(), 13));
    // One byte less than a whole record is enough to make the load fail.
    cut.resize(cut.size() - 1);
    CMemoryChunkStream in(cut);
    EXPECT_EQ(g_pDrawableFactory->CreateFromFile(&m_parent, in), nullptr);
    // The discarded button must not stay behind as a child of the parent it was created under.
    EXPECT_EQ(m_parent.GetChildren(), nullptr);
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, "Sfx\\Clicks\\Soundbutton5.wav", 0), nullptr)
        << "no sample was taken for the refused button";

    // The file has to go before the button is loaded, since the sample is taken during the load.
    std::filesystem::remove("Sfx/Clicks/Soundbutton6.wav");
    std::unique_ptr<CDrawable> silent = FromRecord("CSoundButton6", 131);
    ASSERT_NE(silent, nullptr) << "the button loads without its click";
    EXPECT_EQ(ReleaseSound(*silent), nullptr);
    m_sound.calls.clear();
    Release(*silent);
    EXPECT_EQ(std::count(m_sound.calls.begin(), m_sound.calls.end(), "start"), 0);
}
} // namespace
