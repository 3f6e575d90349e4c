// The listener, the positional sound sources and the engine's sound manager on the DirectSound layer's null
// back end, with sounds from the test's own archive.
#include "3DSoundSource.h"
#include "AABBTree.h"
#include "CreationRecords.h"
#include "DirectX.h"
#include "EngineState.h"
#include "GanSceneParser.h"
#include "Listener.h"
#include "MeshFixture.h"
#include "OpenAl.h"
#include "PcmWave.h"
#include "ResrcSound.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "engine/world/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Used for the number of samples, the pitch and the wave header alike, so a tone lasts the seconds
// asked for.
constexpr DWORD kSoundTestRate = 8000;

// A mono tone of that many seconds: long enough to be playing still when a test looks.
NMeshWriter::Bytes SoundTestTone(unsigned seconds)
{
    // One second is 8000 samples; the 20 seconds of the long sound are 160000.
    std::vector<std::int16_t> samples(kSoundTestRate * seconds);
    // The peak of 8000 is well inside the 16-bit range, so the cast cannot overflow.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979323846 * 440.0 * i / kSoundTestRate));
    return PcmWaveFile(samples, 1, kSoundTestRate);
}

// The default matrix is the identity; the move goes into the fourth row, as points are row
// vectors.
CMatrix4x3 SoundTestMove(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A quarter turn about y (z axis to x), then a move.
CMatrix4x3 SoundTestTurnedMove(float x, float y, float z)
{
    CMatrix4x3 m = SoundTestMove(x, y, z);
    // Row 2 is where the z axis goes, (1, 0, 0), and row 0 sends x to (0, 0, -1). The y row stays,
    // so this is a pure rotation and the axes keep their unit length.
    m.m[0][0] = 0, m.m[0][2] = -1, m.m[2][0] = 1, m.m[2][2] = 0;
    return m;
}

// Binary mode keeps the carriage returns that the tests look for. A file that cannot be opened
// gives an empty text.
std::string SoundTestRead(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tolerance leaves room for the rounding of matrix products and of the division by the elapsed
// seconds.
void ExpectSoundVector(float x, float y, float z, const D3DVECTOR& v, const char* what)
{
    EXPECT_NEAR(x, v.x, 1e-3f) << what;
    EXPECT_NEAR(y, v.y, 1e-3f) << what;
    EXPECT_NEAR(z, v.z, 1e-3f) << what;
}

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Never a real sound device, however the program is started.
        setenv("ALSOFT_DRIVERS", "null", 1);
        ASSERT_EQ(0, NOpenAl::Users()) << "a test before this one left the OpenAL context open";
        // The engine reaches its scratch pad through a global pointer. The test's own pad takes
        // its place until TearDown, which can then check that nothing is left in it.
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        m_files.Add("sounds/hum.wav", SoundTestTone(1));
        m_files.Add("sounds/long.wav", SoundTestTone(20));
        m_files.Add("sounds/ship bell.wav", SoundTestTone(1));
        m_files.Mount();
        m_world = new CWorldManager();
        ASSERT_EQ(m_world, CWorldManager::Current());
    }

    void TearDown() override
    {
        // The order matters: the sources in the world hold references to sounds, so the world goes
        // before the test gives its own references back. The DirectSound objects come last, since
        // buffers and voices work on them.
        delete m_world;
        for (CResrcSound* sound : m_sounds)
            m_files.Manager().Release(sound);
        // Null in tests that did not make a manager or have deleted it themselves, and deleting
        // null does nothing.
        delete m_soundManager;
        // The primary buffer and the listener were made from the DirectSound object, so they are
        // released before it.
        NDirectX::dxapDSPrimaryBuffer.ForceRelease();
        NDirectX::dxapDS3DListener.ForceRelease();
        NDirectX::dxapDS8.ForceRelease();
        EXPECT_EQ(0u, m_pad.Used()) << "a search kept scratch memory";
        EngineState().scratchPad = m_savedPad;
        EXPECT_EQ(0, NOpenAl::Users()) << "the context outlived every object made on it";
    }

    // The sound manager opened on the null device: the listener and the DirectSound object the sources use.
    CSoundManager& Opened(unsigned voices = 4, const WAVEFORMATEX* format = nullptr)
    {
        // One manager per test: a second call runs Initialize again on the same object, so a
        // reference returned earlier stays good.
        if (!m_soundManager)
            m_soundManager = new CSoundManager();
        // DirectSound lets a program set the format of the primary buffer from the priority level
        // upwards, hence DSSCL_PRIORITY. Initialize sets that format on each call.
        m_soundManager->Initialize(nullptr, voices, DSSCL_PRIORITY, format, nullptr);
        return *m_soundManager;
    }

    // A sound resource that 3D buffers can be made from, one reference held by the test.
    CResrcSound* Sound(const char* name = "sounds/hum.wav")
    {
        // The creation numbers belong to the resource. SourceElement writes the same two, so a
        // source loaded from text gets this very sound and not a second one.
        DWORD parameters[2] = {DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 0};
        auto* sound = static_cast<CResrcSound*>(m_files.Manager().GetResource(name, 21, parameters, false));
        // One entry per call, even when the same sound comes back, because each call took a
        // reference that TearDown has to release.
        m_sounds.push_back(sound);
        return sound;
    }

    // Hangs below the world root with an identity pivot, so its place in the world is the local
    // matrix alone.
    CTransformationNode* Node(const char* name, const CMatrix4x3& local = {})
    {
        return new CTransformationNode(name, m_world->WorldRoot(), local, CMatrix4x3());
    }

    // A scene element of a source of the named sound with the attributes.
    std::string SourceElement(const std::string& attributes, const char* name = "Bell",
                              const char* sound = "sounds/hum.wav")
    {
        // The body is read line by line: the sound's name, then its two creation numbers. The
        // attributes are pasted in right behind the name, so a caller must begin them with a
        // blank.
        return std::string("<?xml version=\"1.0\"?>\r\n<Object Type=\".?AVC3DSoundSource@@\" Name=\"") + name + "\"" +
               attributes + ">\r\n" + sound + "\r\n" + std::to_string(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME) +
               "\r\n0\r\n<AABB/>\r\n</Object>\r\n";
    }

    // Loads the element through the loader of its class's type text.
    template <class T> T* Loaded(const std::string& text, CTransformationNode* parent)
    {
        T* loaded = nullptr;
        const SResrcError error = CatchResrcError(
            [&]
            {
                // The element is parsed inside the guarded call, so a parse error is caught too,
                // and it lives until the loader has finished with it.
                CXMLINode element(text.c_str(), text.size());
                CWorldManager::Loader loader = m_world->_FindLoader(element);
                // The cast is not checked: T must be the class that the Type attribute of the text
                // names.
                loaded = static_cast<T*>(loader(element, parent));
            });
        // On an engine error the result stays null, and the failure shows the error together with
        // the text that caused it.
        EXPECT_FALSE(error.thrown) << error.id << " " << error.info << "\n" << text;
        return loaded;
    }

    // The object written as a scene element and read back under a node of its own.
    template <class T> T* SavedAndLoaded(const T& object, std::string* text = nullptr)
    {
        // The copy has the same name as the original, which is still alive, so it needs another
        // parent or it would be refused. For the same reason a test must delete one copy before it
        // loads the next.
        if (!m_copies)
            m_copies = Node("Copies");
        CXMLONode element("Object");
        object.Save(element);
        EXPECT_TRUE(element.Save("object.xml"));
        const std::string saved = SoundTestRead("object.xml");
        if (text)
            *text = saved;
        return Loaded<T>(saved, m_copies);
    }

    // Reads what has actually reached DirectSound, not what the source remembers. Without a buffer
    // it reports a failure and returns zeros instead of using a null pointer.
    DS3DBUFFER SourceParameters(const C3DSoundSource& source)
    {
        DS3DBUFFER parameters = {};
        // DirectSound checks dwSize before it fills the structure, so the call would fail without
        // it.
        parameters.dwSize = sizeof(parameters);
        EXPECT_FALSE(source.Buffer3D().IsEmpty());
        if (!source.Buffer3D().IsEmpty())
        {
            EXPECT_EQ(DS_OK, source.Buffer3D()->GetAllParameters(&parameters));
        }
        return parameters;
    }

    // Works after Initialize has made the listener, as the global pointer is used without a check.
    // The result is a snapshot and has to be fetched again after an update.
    DS3DLISTENER ListenerParameters()
    {
        DS3DLISTENER parameters = {};
        parameters.dwSize = sizeof(parameters);
        EXPECT_EQ(DS_OK, NDirectX::dxapDS3DListener->GetAllParameters(&parameters));
        return parameters;
    }

    CScratchPad m_pad{64};
    CScratchPad* m_savedPad = nullptr;
    CArchiveFiles m_files;
    CWorldManager* m_world = nullptr;
    CSoundManager* m_soundManager = nullptr;
    // Made at the first save and owned by the world; a test that saves nothing has no such node.
    CTransformationNode* m_copies = nullptr;
    // One entry for each reference the test holds, so a sound may appear more than once.
    std::vector<CResrcSound*> m_sounds;
};

TEST_F(SoundTest, ConesReachDirectSoundInWholeDegrees)
{
    Opened();
    CTransformationNode* node = Node("Ship");
    // The cone angles are radians in the scene text and go over as radians * 180 / pi, rounded to
    // the nearest degree: 0.5 gives 28.65 and so 29, while 1.0 gives 57.30 and so 57. The 9
    // radians of the last case would be 515.66 degrees and are held at 360.
    const struct
    {
        const char* attributes;
        DWORD inside;
        DWORD outside;
    } cases[] = {
        {"", 360, 360},                                           // no cones: all round
        {" InnerCone=\"0.5\"", 29, 360},                          // 28.65 degrees
        {" InnerCone=\"1.0\" OuterCone=\"3.14159265\"", 57, 180}, // 57.30 and 180
        {" InnerCone=\"0\" OuterCone=\"0.01\"", 0, 1},            // 0.57 goes up
        {" InnerCone=\"-1\" OuterCone=\"9\"", 0, 360},            // beyond either end: held at that end
    };
    for (const auto& c : cases)
    {
        auto* source = Loaded<C3DSoundSource>(SourceElement(c.attributes), node);
        // A loaded source has no buffer before its first update, so there would be nothing to read
        // without this call.
        source->Update();
        const DS3DBUFFER parameters = SourceParameters(*source);
        EXPECT_EQ(c.inside, parameters.dwInsideConeAngle) << c.attributes;
        EXPECT_EQ(c.outside, parameters.dwOutsideConeAngle) << c.attributes;
        // The next case loads another Bell under the same node, which would be refused while this
        // one lives.
        delete source;
    }
}

TEST_F(SoundTest, AttributesAreWrittenOnlyWhereTheyDifferFromTheDefaults)
{
    Opened();
    CTransformationNode* node = Node("Ship");
    CResrcSound* sound = Sound();
    // A local object linked into the graph. It is destroyed at the end of the body, before
    // TearDown deletes the world, which would otherwise try to delete an object that is not on the
    // heap.
    C3DSoundSource source("Bell", node, sound, 0, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));

    std::string text;
    C3DSoundSource* copy = SavedAndLoaded(source, &text);
    EXPECT_EQ(std::string::npos, text.find("MinDist")) << text;
    EXPECT_EQ(std::string::npos, text.find("Volume")) << text;
    // These values are not in the text, so the copy has them from its own defaults. The cone
    // default is a full circle in radians.
    EXPECT_FLOAT_EQ(1.0f, copy->MinDist());
    EXPECT_FLOAT_EQ(1000000000.0f, copy->MaxDist());
    EXPECT_FLOAT_EQ(6.2831855f, copy->InnerCone());
    EXPECT_FLOAT_EQ(6.2831855f, copy->OuterCone());
    EXPECT_EQ(sound, copy->Sound()) << "the text names the sound with its creation numbers";
    delete copy;

    // 0 differs from the default of 1, so it has to be written. Leaving out zeros instead of
    // defaults would bring back 1.
    source.MinDist(0.0f);
    source.MaxDist(250.0f);
    source.InnerCone(0.5f);
    source.OuterCone(1.5f);
    source.Volume(-300);
    copy = SavedAndLoaded(source, &text);
    EXPECT_NE(std::string::npos, text.find("MinDist=")) << text;
    EXPECT_FLOAT_EQ(0.0f, copy->MinDist());
    EXPECT_FLOAT_EQ(250.0f, copy->MaxDist());
    EXPECT_FLOAT_EQ(0.5f, copy->InnerCone());
    EXPECT_FLOAT_EQ(1.5f, copy->OuterCone());
    EXPECT_EQ(-300, copy->Volume());
    delete copy;
}

TEST_F(SoundTest, TheTextNamesTheSoundWithoutItsBaseFolder)
{
    Opened();
    // Has to come before the sound is fetched, because the short name below is completed with this
    // folder.
    m_files.Manager().SetTypePath(21, "sounds/");
    CTransformationNode* node = Node("Ship");
    CResrcSound* sound = Sound("hum.wav");
    C3DSoundSource source("Bell", node, sound, 0, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    std::string text;
    C3DSoundSource* copy = SavedAndLoaded(source, &text);
    // If the text kept the folder, loading would put it in front a second time and look for
    // sounds/sounds/hum.wav.
    EXPECT_EQ(std::string::npos, text.find("sounds/")) << text;
    EXPECT_NE(std::string::npos, text.find("hum.wav\r\n")) << text;
    EXPECT_EQ(sound, copy->Sound());
    delete copy;
}

// The sound's name has a line of its own, and may hold blanks.
TEST_F(SoundTest, ASoundWhoseNameHoldsBlanksReadsBack)
{
    Opened();
    CTransformationNode* node = Node("Ship");
    // Reading the name up to the first blank would give sounds/ship, which is not in the archive,
    // so the whole line has to be taken.
    CResrcSound* sound = Sound("sounds/ship bell.wav");
    C3DSoundSource source("Bell", node, sound, 0, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    std::string text;
    C3DSoundSource* copy = SavedAndLoaded(source, &text);
    ASSERT_NE(nullptr, copy) << text;
    EXPECT_EQ(sound, copy->Sound()) << text;
    delete copy;
}

TEST_F(SoundTest, SourcesLoadedForOneSoundTakeSuccessiveVoices)
{
    Opened();
    CTransformationNode* node = Node("Ship");
    // The text holds no voice number. The sources get 1 and 2 in the order of loading, so two of
    // them can play the same sound at once.
    auto* first = Loaded<C3DSoundSource>(SourceElement("", "First"), node);
    auto* second = Loaded<C3DSoundSource>(SourceElement("", "Second"), node);
    ASSERT_NE(nullptr, first->Sound());
    EXPECT_EQ(first->Sound(), second->Sound());
    EXPECT_EQ(1u, first->VoiceIndex());
    EXPECT_EQ(2u, second->VoiceIndex());
    EXPECT_TRUE(first->Buffer3D().IsEmpty()) << "a loaded source makes its buffer at its first update";
    first->Update();
    second->Update();
    ASSERT_FALSE(first->Buffer3D().IsEmpty());
    ASSERT_FALSE(second->Buffer3D().IsEmpty());
    EXPECT_NE(first->Buffer3D().Get(), second->Buffer3D().Get()) << "each plays a voice of its own";
    CResrcSound* sound = first->Sound();
    // One reference per source; the test took none itself. Once the first source is deleted as
    // well, this pointer may not be used.
    EXPECT_EQ(2u, sound->RefCount());
    delete second;
    EXPECT_EQ(1u, sound->RefCount()) << "a source gives its reference back";
    delete first;
}

TEST_F(SoundTest, AListenerCollectsTheActiveSourcesItsBoxOverlaps)
{
    Opened();
    CResrcSound* sound = Sound();
    CTransformationNode* node = Node("Deck");
    CListener listener("Ear", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // The extents are half sizes, so two of these boxes overlap while their centers are less than
    // 1 + 1 = 2 apart on each axis. At 1.9 they do; at exactly 2 they share a face, which does not
    // count.
    const struct
    {
        const char* name;
        CVector center;
        bool active;
        bool collected;
    } cases[] = {
        {"Inside", CVector(0.5f, 0, 0, 1), true, true},   {"Overlapping", CVector(1.9f, 1.9f, -1.9f, 1), true, true},
        {"TouchingX", CVector(2, 0, 0, 1), true, false}, // a shared face only
        {"TouchingZ", CVector(0, 0, -2, 1), true, false}, {"Apart", CVector(5, 0, 0, 1), true, false},
        {"Asleep", CVector(0, 0, 0, 1), false, false},
    };
    std::vector<C3DSoundSource*> expected;
    for (const auto& c : cases)
    {
        auto* source = new C3DSoundSource(c.name, node, sound, 0, c.center, CVector(1, 1, 1, 0));
        source->Active(c.active);
        if (c.collected)
            expected.push_back(source);
    }
    // A listener overlapping the ear is no source.
    new CListener("Other", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    // The tree is made by this update, so it must come after the sources have been placed and
    // switched on or off.
    m_world->Update();
    ASSERT_NE(nullptr, m_world->_Tree());
    {
        // The vector takes its memory from the scratch pad, which TearDown expects to be empty.
        // The pointers are copied to an ordinary vector for the comparison.
        scratchvector<C3DSoundSource*> collected;
        listener.CollectSources(collected, *m_world->_Tree());
        std::vector<C3DSoundSource*> found(collected.begin(), collected.end());
        // The order in which the tree is walked is of no concern, so both lists are sorted by
        // address first.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, found);
    }
}

TEST_F(SoundTest, TheListenerTakesItsNodesPlaceAxesAndVelocity)
{
    Opened();
    CTransformationNode* node = Node("Deck");
    // A static node would refuse the LocalTrfm calls below.
    node->Dynamic(true);
    CListener listener("Ear", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    listener.DopplerFactor(2.0f);
    listener.RolloffFactor(0.5f);
    // Fixes the clock at 40 ms a step, so the velocities can be worked out by hand and do not
    // depend on the speed of the machine.
    m_world->SetFixedTiming(40, 40);

    // After the turn the node's z axis points along world x. A front vector taken from the wrong
    // row, or one left at its default, would show.
    node->LocalTrfm(SoundTestTurnedMove(10, 2, 3));
    ASSERT_TRUE(m_world->Step());
    // Step makes the node's world matrix, and the update reads it. The other way round, the
    // listener would get the place of the step before.
    listener.Update();
    DS3DLISTENER p = ListenerParameters();
    ExpectSoundVector(10, 2, 3, p.vPosition, "position");
    // There is no earlier place to measure from, so the way from the origin to (10, 2, 3) must not
    // turn into a speed.
    ExpectSoundVector(0, 0, 0, p.vVelocity, "velocity of the first update");
    ExpectSoundVector(1, 0, 0, p.vOrientFront, "front: the node's z axis");
    ExpectSoundVector(0, 1, 0, p.vOrientTop, "top: the node's y axis");
    EXPECT_FLOAT_EQ(1.0f, p.flDistanceFactor);
    EXPECT_FLOAT_EQ(0.5f, p.flRolloffFactor);
    EXPECT_FLOAT_EQ(2.0f, p.flDopplerFactor);

    // 40 ms later the node is 2 further along x and 1 down: 50 and -25 per second. A dynamic node's local
    // matrix holds for one pass.
    m_world->BeginFrame();
    node->LocalTrfm(SoundTestTurnedMove(12, 1, 3));
    // The velocity is measured between two updates: from 10 to 12 in 0.04 s is 50, and from 2 to 1
    // is -25.
    ASSERT_TRUE(m_world->Step());
    listener.Update();
    p = ListenerParameters();
    ExpectSoundVector(12, 1, 3, p.vPosition, "position");
    ExpectSoundVector(50, -25, 0, p.vVelocity, "displacement over the elapsed seconds");

    // In the same millisecond no time has passed: standing still, not a division by 0.
    listener.Update();
    ExpectSoundVector(0, 0, 0, ListenerParameters().vVelocity, "velocity within one millisecond");
}

TEST_F(SoundTest, ASourceTakesItsNodesPlaceConeAxisDistancesAndVelocity)
{
    Opened();
    CTransformationNode* node = Node("Deck");
    node->Dynamic(true);
    // Voice 3 is picked so that the check at the end can tell it from a voice 0 selected by
    // default.
    C3DSoundSource source("Bell", node, Sound(), 3, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    ASSERT_FALSE(source.Buffer3D().IsEmpty()) << "a source made by name has its buffer at once";
    source.MinDist(2.0f);
    source.MaxDist(80.0f);
    m_world->SetFixedTiming(40, 40);

    node->LocalTrfm(SoundTestTurnedMove(-4, 0, 6));
    ASSERT_TRUE(m_world->Step());
    source.Update();
    DS3DBUFFER p = SourceParameters(source);
    ExpectSoundVector(-4, 0, 6, p.vPosition, "position");
    ExpectSoundVector(0, 0, 0, p.vVelocity, "velocity of the first update");
    ExpectSoundVector(1, 0, 0, p.vConeOrientation, "cone axis: the node's z axis");
    EXPECT_FLOAT_EQ(2.0f, p.flMinDistance);
    EXPECT_FLOAT_EQ(80.0f, p.flMaxDistance);
    // A volume of 0 means no attenuation, so the sound is not made quieter outside the cone.
    EXPECT_EQ(0, p.lConeOutsideVolume);
    // In the normal mode DirectSound takes positions as world coordinates, not as relative to the
    // listener. The place handed over is therefore the node's world place.
    EXPECT_EQ(DS3DMODE_NORMAL, p.dwMode);

    m_world->BeginFrame();
    // From z = 6 to z = 2 in 0.04 s is -4 / 0.04 = -100. Again the matrix has to be set anew,
    // because the last pass reset it.
    node->LocalTrfm(SoundTestTurnedMove(-4, 0, 2));
    ASSERT_TRUE(m_world->Step());
    source.Update();
    p = SourceParameters(source);
    ExpectSoundVector(-4, 0, 2, p.vPosition, "position");
    ExpectSoundVector(0, 0, -100, p.vVelocity, "displacement over the elapsed seconds");

    source.Update();
    ExpectSoundVector(0, 0, 0, SourceParameters(source).vVelocity, "velocity within one millisecond");
    CResrcSound* sound = source.Sound();
    // The selected voice is state of the sound, shared by the sources that play it. A source
    // therefore has to select its own voice before it works on the sound.
    EXPECT_EQ(3u, sound->SelectedVoice()) << "the update works on the source's voice";
}

TEST_F(SoundTest, ASourceWithoutASoundHasNoBufferAndItsUpdateDoesNothing)
{
    Opened();
    CTransformationNode* node = Node("Deck");
    NGantrova::SCreate3DSoundSource record;
    // The parent is filled in and the sound is not, which is allowed for a source.
    record.parent = node;
    auto* source = dynamic_cast<C3DSoundSource*>(m_world->CreateObject("Mute", NGantrova::RTTI_3DSOUNDSOURCE, &record));
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(nullptr, source->Sound());
    EXPECT_TRUE(source->Buffer3D().IsEmpty());
    source->Update();
    EXPECT_TRUE(source->Buffer3D().IsEmpty());
    std::string text;
    // The missing sound has to survive saving and loading too: the copy must come back without
    // one, not fail to load.
    C3DSoundSource* copy = SavedAndLoaded(*source, &text);
    EXPECT_EQ(nullptr, copy->Sound());
    delete copy;
    delete source;
}

TEST_F(SoundTest, TheCreatorsReadTheirRecords)
{
    Opened();
    CTransformationNode* node = Node("Deck");
    CResrcSound* sound = Sound();
    const CVector center(1, 2, 3, 1);
    const CVector extent(4, 5, 6, 0);

    NGantrova::SCreateListener listenerRecord;
    // The record holds pointers to the vectors, so they must live until CreateObject has returned.
    // Both records share them.
    listenerRecord.parent = node;
    listenerRecord.center = &center;
    listenerRecord.extent = &extent;
    auto* listener = dynamic_cast<CListener*>(m_world->CreateObject("Ear", NGantrova::RTTI_LISTENER, &listenerRecord));
    ASSERT_NE(nullptr, listener);
    EXPECT_TRUE(listener->WhoAreYou(NGantrova::RTTI_LISTENER));
    // An object answers to its own kind and to its base kind, but not to the kind of a sibling
    // class.
    EXPECT_TRUE(listener->WhoAreYou(NGantrova::RTTI_BASE3DOBJECT));
    EXPECT_FALSE(listener->WhoAreYou(NGantrova::RTTI_3DSOUNDSOURCE));
    EXPECT_FLOAT_EQ(3.0f, listener->_Center().z);
    EXPECT_FLOAT_EQ(6.0f, listener->_SpcExt().z);
    // The record sets neither factor, and a new listener starts with both at 0.
    EXPECT_FLOAT_EQ(0.0f, listener->DopplerFactor());
    EXPECT_FLOAT_EQ(0.0f, listener->RolloffFactor());

    NGantrova::SCreate3DSoundSource sourceRecord;
    sourceRecord.parent = node;
    sourceRecord.sound = sound;
    sourceRecord.voice = 5;
    sourceRecord.center = &center;
    sourceRecord.extent = &extent;
    auto* source =
        dynamic_cast<C3DSoundSource*>(m_world->CreateObject("Bell", NGantrova::RTTI_3DSOUNDSOURCE, &sourceRecord));
    ASSERT_NE(nullptr, source);
    EXPECT_TRUE(source->WhoAreYou(NGantrova::RTTI_3DSOUNDSOURCE));
    EXPECT_FALSE(source->WhoAreYou(NGantrova::RTTI_LISTENER));
    EXPECT_EQ(sound, source->Sound());
    EXPECT_EQ(5u, source->VoiceIndex());
    // One reference is held by the test and one by the source.
    EXPECT_EQ(2u, sound->RefCount()) << "the source took a reference of its own";
    EXPECT_FLOAT_EQ(2.0f, source->_Center().y);
    EXPECT_FLOAT_EQ(5.0f, source->_SpcExt().y);
    // The listener and the source make 2; the node Deck is not counted.
    EXPECT_EQ(2u, m_world->_ObjectCount());
    EXPECT_EQ(nullptr, source->Clone(node, "Copy", 0)) << "the class's own copy is Duplicate";

    // The parent is required.
    NGantrova::SCreate3DSoundSource orphan;
    orphan.sound = sound;
    // The refused source must leave neither a reference on the sound nor an entry in the world, so
    // both counts stay at 2.
    const SResrcError refused = CatchResrcError([&] { m_world->CreateObject("Lost", 43, &orphan); });
    EXPECT_EQ(NGantrova::NO_PARENT, refused.id);
    EXPECT_EQ(2u, sound->RefCount()) << "a refused source keeps no reference";
    EXPECT_EQ(2u, m_world->_ObjectCount());
}

// A sound serves every voice below 256; a source on a higher one is refused whole when its buffer is made.
TEST_F(SoundTest, ASourceOnAVoiceTheSoundCannotServeIsRefused)
{
    Opened();
    CTransformationNode* node = Node("Deck");
    CResrcSound* sound = Sound();
    // The two sides of the limit: 255 is the last voice that is served and 256 the first one
    // refused.
    for (unsigned voice : {255u, 256u})
    {
        NGantrova::SCreate3DSoundSource record;
        record.parent = node;
        record.sound = sound;
        record.voice = voice;
        IBaseObject* made = nullptr;
        const SResrcError error =
            CatchResrcError([&] { made = m_world->CreateObject("Bell", NGantrova::RTTI_3DSOUNDSOURCE, &record); });
        if (voice < 256)
        {
            EXPECT_FALSE(error.thrown) << error.info;
            ASSERT_NE(nullptr, made);
            EXPECT_EQ(2u, sound->RefCount());
            // Frees the name Bell for the next pass and brings the object count back to 0, which
            // the checks of the refused case rely on.
            m_world->DeleteObject(made);
            continue;
        }
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, error.id);
        // The failure comes while the buffer is made, at a time when the source may already be
        // linked. Link, sound reference and object count all have to be undone.
        EXPECT_EQ(nullptr, node->FirstObj()) << "nothing of the source is left";
        EXPECT_EQ(1u, sound->RefCount());
        EXPECT_EQ(0u, m_world->_ObjectCount());
    }
}

TEST_F(SoundTest, DuplicatesCopyTheirParametersUnderTheNewParent)
{
    Opened();
    CTransformationNode* deck = Node("Deck");
    CTransformationNode* hold = Node("Hold");
    CListener listener("Ear", deck, CVector(1, 0, 0, 1), CVector(2, 2, 2, 0));
    listener.DopplerFactor(1.5f);
    listener.RolloffFactor(3.0f);
    // All flag bits are passed on purpose, and the copy still has none set.
    CListener* ear = listener.Duplicate(hold, "Ear2", 0xFFFFFFFFu);
    EXPECT_EQ(hold, ear->_ParentNode());
    EXPECT_FLOAT_EQ(1.5f, ear->DopplerFactor());
    EXPECT_FLOAT_EQ(3.0f, ear->RolloffFactor());
    EXPECT_FLOAT_EQ(1.0f, ear->_Center().x);
    EXPECT_FLOAT_EQ(2.0f, ear->_SpcExt().y);
    EXPECT_EQ(0u, ear->_Flags()) << "the flags argument is not looked at";

    CResrcSound* sound = Sound();
    C3DSoundSource source("Bell", deck, sound, 2, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    source.MaxDist(40.0f);
    source.Volume(-100);
    // Gives the original an earlier place. If the duplicate took that over, its own first update
    // could report a speed it does not have.
    source.Update();
    C3DSoundSource* bell = source.Duplicate(hold, "Bell2", 0);
    EXPECT_EQ(hold, bell->_ParentNode());
    EXPECT_EQ(sound, bell->Sound());
    EXPECT_EQ(2u, bell->VoiceIndex());
    // One reference each for the test, the original and the duplicate.
    EXPECT_EQ(3u, sound->RefCount());
    EXPECT_FLOAT_EQ(40.0f, bell->MaxDist());
    EXPECT_EQ(-100, bell->Volume());
    ASSERT_FALSE(bell->Buffer3D().IsEmpty()) << "a duplicate makes its buffer at once, as the original did";
    // Its first update tells no speed: the place it started from is not the original's.
    bell->Update();
    ExpectSoundVector(0, 0, 0, SourceParameters(*bell).vVelocity, "velocity of a duplicate's first update");
    delete bell;
    delete ear;
}

TEST_F(SoundTest, TheSoundManagerPlaysOnTheNextVoiceOfItsRing)
{
    CSoundManager& manager = Opened(4);
    EXPECT_EQ(4u, manager.VoiceCount());
    EXPECT_EQ(0u, manager.PlayingCount());
    CResrcSound* sound = Sound("sounds/long.wav");
    // Each call plays another buffer of the same sound, so the voices can be told apart.
    for (unsigned call = 0; call < 4; ++call)
        EXPECT_EQ(DS_OK, manager.Play(CSoundManager::SVoice{sound, call})) << call;
    // The position moves on before it is used, so a call goes to voice (call + 1) % 4: calls 0 to
    // 3 land on voices 1, 2, 3 and 0.
    const unsigned ring[4] = {3, 0, 1, 2}; // the buffer each voice plays: the first call went to voice 1
    for (unsigned voice = 0; voice < 4; ++voice)
    {
        EXPECT_EQ(sound, manager.Voice(voice)->sound) << voice;
        EXPECT_EQ(ring[voice], manager.Voice(voice)->index) << voice;
    }
    EXPECT_EQ(4u, manager.PlayingCount());
    EXPECT_EQ(5u, sound->RefCount()) << "one reference per voice";

    // The fifth call comes to (4 + 1) % 4 = 1 again. A ring that is full does not refuse a sound
    // but replaces the oldest one.
    EXPECT_EQ(DS_OK, manager.Play(CSoundManager::SVoice{sound, 4}));
    EXPECT_EQ(4u, manager.Voice(1)->index) << "the fifth sound took the first one's voice";
    // GetStatus speaks of the selected buffer, so the one in question has to be selected first.
    // The tone lasts 20 seconds, so a buffer that is not playing was stopped and did not simply
    // run out.
    sound->SelectVoice(0);
    EXPECT_EQ(0u, sound->GetStatus() & DSBSTATUS_PLAYING) << "and stopped it";
    sound->SelectVoice(4);
    EXPECT_NE(0u, sound->GetStatus() & DSBSTATUS_PLAYING);
    EXPECT_EQ(4u, manager.PlayingCount());
    // The replaced sound's reference was given back and the new one taken, so the sum stays 4 + 1.
    EXPECT_EQ(5u, sound->RefCount());

    delete m_soundManager;
    // Keeps TearDown from deleting the manager a second time. The reference named manager may not
    // be used from here on.
    m_soundManager = nullptr;
    EXPECT_EQ(1u, sound->RefCount()) << "the voices give their sounds back";
}

TEST_F(SoundTest, InitializeGivesThePrimaryBufferItsFormat)
{
    // The fields have to agree with each other: 1 channel of 16 bits is 2 bytes per block, and
    // 44100 * 2 is 88200 bytes per second.
    const WAVEFORMATEX mono = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    const struct
    {
        const WAVEFORMATEX* given;
        WORD channels;
        DWORD rate;
        WORD bits;
    } cases[] = {{nullptr, 2, 22050, 16}, {&mono, 1, 44100, 16}};
    for (const auto& c : cases)
    {
        // The second pass initializes the same manager again, so the new format has to replace the
        // one before. Without a given format the buffer gets 16-bit stereo at 22050.
        Opened(2, c.given);
        ASSERT_FALSE(NDirectX::dxapDSPrimaryBuffer.IsEmpty());
        ASSERT_FALSE(NDirectX::dxapDS3DListener.IsEmpty());
        WAVEFORMATEX format = {};
        ASSERT_EQ(DS_OK, NDirectX::dxapDSPrimaryBuffer->GetFormat(&format, sizeof format, nullptr));
        EXPECT_EQ(WAVE_FORMAT_PCM, format.wFormatTag);
        EXPECT_EQ(c.channels, format.nChannels);
        EXPECT_EQ(c.rate, format.nSamplesPerSec);
        EXPECT_EQ(c.bits, format.wBitsPerSample);
        EXPECT_EQ(c.channels * c.bits / 8u, format.nBlockAlign);
        // Both cases come to 88200 bytes per second, 22050 * 4 and 44100 * 2, so it takes the
        // other fields to tell the two formats apart.
        EXPECT_EQ(c.rate * c.channels * c.bits / 8u, format.nAvgBytesPerSec);
    }
}

TEST_F(SoundTest, TheMasterVolumeReadsBackWhatWasSet)
{
    // Made directly and not through Opened, which would run Initialize at once.
    m_soundManager = new CSoundManager();
    EXPECT_EQ(DSERR_INVALIDCALL, m_soundManager->SetMasterVolume(-500)) << "no primary buffer before Initialize";
    // The refused value is not remembered: the volume still reads 0, which is full volume.
    EXPECT_EQ(0, m_soundManager->MasterVolume());
    CSoundManager& manager = Opened();
    // DirectSound counts volume in hundredths of a decibel below full, so -1200 is 12 dB quieter
    // and a value above 0 is out of range. The refused 100 leaves -1200 in place.
    EXPECT_EQ(DS_OK, manager.SetMasterVolume(-1200));
    EXPECT_EQ(-1200, manager.MasterVolume());
    EXPECT_EQ(DSERR_INVALIDPARAM, manager.SetMasterVolume(100)) << "above full volume";
    EXPECT_EQ(-1200, manager.MasterVolume());
}

// Play takes the ring position modulo the voice count, which is 0 before Initialize and after one without
// voices; a null sound or a voice index past the ring would read outside it.
TEST_F(SoundTest, PlayAndVoiceRefuseWhatTheRingCannotServe)
{
    CResrcSound* sound = Sound("sounds/long.wav");
    m_soundManager = new CSoundManager();
    EXPECT_EQ(DSERR_INVALIDCALL, m_soundManager->Play(CSoundManager::SVoice{sound, 0})) << "before Initialize";
    // Opened finds the manager made above and initializes that one, so the reference and the
    // member are the same object.
    CSoundManager& manager = Opened(0);
    EXPECT_EQ(DSERR_INVALIDCALL, manager.Play(CSoundManager::SVoice{sound, 0})) << "a ring without voices";
    EXPECT_EQ(1u, sound->RefCount()) << "nothing played, nothing kept";
    EXPECT_EQ(0u, manager.PlayingCount());

    Opened(3);
    // A missing sound is a mistake of the caller and is thrown, whereas a ring that cannot play
    // yet answers with a DirectSound error code.
    const SResrcError noSound = CatchResrcError([&] { manager.Play(CSoundManager::SVoice{}); });
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, noSound.id);
    // 3 is the first index past a ring of three, and the largest unsigned value is what -1 turns
    // into. Index 2, the last good one, is asked for below.
    for (unsigned index : {3u, 4u, 0xFFFFFFFFu})
    {
        const SResrcError outside = CatchResrcError([&] { manager.Voice(index); });
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, outside.id) << index;
    }
    EXPECT_NE(nullptr, manager.Voice(2));
    EXPECT_EQ(0u, manager.PlayingCount());
}

// Without a listener from Initialize there is nothing to place; a second Initialize gives the old ring's sounds
// back rather than keeping their references for ever.
TEST_F(SoundTest, BeforeInitializeNothingReachesDirectSoundAndASecondOneStartsAFreshRing)
{
    CTransformationNode* node = Node("Deck", SoundTestMove(1, 2, 3));
    // Makes the node's world matrix, so the place (1, 2, 3) is ready for the update at the end.
    m_world->Update();
    CListener listener("Ear", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    ASSERT_TRUE(NDirectX::dxapDS3DListener.IsEmpty());
    // With no listener object this has to return quietly; using the empty pointer would crash.
    listener.Update();

    CSoundManager& manager = Opened(2);
    CResrcSound* sound = Sound("sounds/long.wav");
    ASSERT_EQ(DS_OK, manager.Play(CSoundManager::SVoice{sound, 0}));
    ASSERT_EQ(DS_OK, manager.Play(CSoundManager::SVoice{sound, 1}));
    // One reference for the test and one for each of the two voices.
    EXPECT_EQ(3u, sound->RefCount());
    // Another voice count is chosen, so that a ring left over from the first Initialize would show
    // in the count as well.
    Opened(3);
    EXPECT_EQ(1u, sound->RefCount()) << "the old ring's sounds were given back";
    EXPECT_EQ(3u, manager.VoiceCount());
    for (unsigned voice = 0; voice < 3; ++voice)
        EXPECT_EQ(nullptr, manager.Voice(voice)->sound) << voice;

    // The same call that did nothing before now places the listener, so it needs no new object
    // after Initialize.
    listener.Update();
    ExpectSoundVector(1, 2, 3, ListenerParameters().vPosition, "the listener's place once there is a listener");
}

TEST_F(SoundTest, Update3DPlacesTheListenerAndTheSourcesInItsRange)
{
    CSoundManager& manager = Opened();
    CTransformationNode* node = Node("Deck", SoundTestMove(7, 0, 0));
    // Around x = 7 with a half size of 10, the box reaches from -3 to 17. Near sits at 7 and Far
    // at 100.
    auto* listener = new CListener("Ear", node, CVector(0, 0, 0, 1), CVector(10, 10, 10, 0));
    auto* near = Loaded<C3DSoundSource>(SourceElement("", "Near"), node);
    auto* far = Loaded<C3DSoundSource>(SourceElement("", "Far"), Node("Far", SoundTestMove(100, 0, 0)));
    // The search for sources goes through the world's tree, which this update makes, so it has to
    // come before Update3D.
    m_world->Update();
    manager.Update3D(listener);
    ExpectSoundVector(7, 0, 0, ListenerParameters().vPosition, "the listener");
    // A loaded source makes its buffer at its first update, so an empty buffer shows that Update3D
    // left the source out.
    EXPECT_FALSE(near->Buffer3D().IsEmpty()) << "a source in range is updated";
    ExpectSoundVector(7, 0, 0, SourceParameters(*near).vPosition, "the source in range");
    EXPECT_TRUE(far->Buffer3D().IsEmpty()) << "one out of range is not";

    const SResrcError refused = CatchResrcError([&] { manager.Update3D(nullptr); });
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, refused.id);
}
} // namespace
