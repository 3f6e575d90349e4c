// Level-of-detail selectors: the choice of level by distance, the order in which levels switch their clients,
// the detail factors of resource-based clients and the scene-file round trip.
#include "LODSelector.h"
#include "CreationRecords.h"
#include "Mesh.h"
#include "ResrcObjectFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using NObjectsFiles::GridLevel;
using NObjectsFiles::MeshObject;

// Writes every switch into the log the test shares between its clients.
class CRecordingClient : public CBaseObject
{
public:
    // The log is borrowed, not owned, and may be null: clients made without one still take part in
    // every switch but leave no record.
    CRecordingClient(const char* name, CTransformationNode* parent, std::vector<std::pair<std::string, bool>>* log)
        : CBaseObject(name, parent, 0), m_log(log)
    {
    }
    // Logs each call, even one that leaves the state as it was, so a test can see a level being
    // reasserted: going from level 0 to 1 logs L0 as on again although it already was.
    void Active(bool on) override
    {
        char name[21];
        DumpName(name);
        if (m_log)
            m_log->emplace_back(name, on);
        CBaseObject::Active(on);
    }

private:
    std::vector<std::pair<std::string, bool>>* m_log;
};

// Selectors and clients hang below one node, and client paths in the saved text start below it: a
// direct child is written as its bare name, one inside Deck as Deck|Mast.
class LODSelectorTest : public ResrcObjectTest
{
protected:
    // The mesh has to be added and mounted before the first call of Mesh, which names it as its
    // resource.
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        // These three levels belong to the mesh itself and are separate from the selector's
        // levels, which each test sets through Levels.
        AddMesh("levels.3do", MeshObject("Levels", {GridLevel(6), GridLevel(4), GridLevel(2)}));
        Mount();
        m_node = new CTransformationNode("Group", Root(), CMatrix4x3(), CMatrix4x3());
    }

    // Creation goes through the world, and the cast gives null when the result is not a selector.
    // A new selector stands at level 0 and has no levels until Levels is called.
    CLODSelector* Selector(const char* name = "Selector")
    {
        const NGantrova::SCreateLODSelector record{m_node};
        return dynamic_cast<CLODSelector*>(World().CreateObject(name, NGantrova::RTTI_LODSELECTOR, &record));
    }
    CMesh* Mesh(const char* name)
    {
        const NGantrova::SCreate3DObject record{m_node, "levels.3do", name};
        return dynamic_cast<CMesh*>(World().CreateObject(name, NGantrova::RTTI_3DOBJECT, &record));
    }
    // Sets the count first, because the descriptions it then fills have to exist. Thresholds are
    // stored in the order given and not sorted, which the case {0, 300, 100} relies on.
    static void Levels(CLODSelector& selector, const std::vector<float>& thresholds)
    {
        selector.LODNumber(static_cast<unsigned>(thresholds.size()));
        for (unsigned i = 0; i < thresholds.size(); ++i)
            selector.LODDesc(i)->Distance(thresholds[i]);
    }

    CTransformationNode* m_node = nullptr;
    // Shared by all logging clients of a test, so its order is the order of switching across
    // levels. Tests clear it between steps to see one change at a time.
    std::vector<std::pair<std::string, bool>> m_log;
};

// The level rises while the next threshold is not above the distance. For 120 in {0, 50, 200}, 50
// is passed and 200 is not, which gives level 1.
TEST_F(LODSelectorTest, AutomaticSelectionStopsAtTheFirstThresholdAboveTheDistance)
{
    // The edges: 200 equals the last threshold and already counts as reached; -5 and {10, 20} at 5
    // lie below even the first threshold and still give level 0; {0, 300, 100} at 150 stops at
    // 300, so the lower 100 behind it is not considered.
    const struct
    {
        std::vector<float> thresholds;
        float distance;
        unsigned level;
    } cases[] = {
        {{0, 50, 200}, 120, 1},  {{0, 50, 200}, 200, 2}, {{0, 50, 200}, -5, 0},
        {{0, 300, 100}, 150, 0}, {{10, 20}, 5, 0},       {{0, 50, 200}, 1e9f, 2},
    };
    for (const auto& c : cases)
    {
        // A fresh selector for each case, so the result cannot depend on the level the previous
        // case left behind.
        CLODSelector* selector = Selector();
        ASSERT_NE(nullptr, selector);
        Levels(*selector, c.thresholds);
        selector->Automatic(true);
        selector->Select(c.distance);
        EXPECT_EQ(c.level, selector->LOD()) << c.distance;
        World().DeleteObject(selector);
    }
    // Without levels nothing happens.
    CLODSelector* empty = Selector();
    empty->Automatic(true);
    empty->Select(100.0f);
    // The level reads 0 even without any levels, so a 0 here does not prove that LODDesc(0)
    // exists.
    EXPECT_EQ(0u, empty->LOD());
    World().DeleteObject(empty);
}

// Each level has one client of its own, so the names in the log show which levels were run and in
// what order.
TEST_F(LODSelectorTest, LevelsAreUndoneBackwardsAndAppliedFromZeroForwards)
{
    CLODSelector* selector = Selector();
    Levels(*selector, {0, 50, 200});
    const char* names[] = {"L0", "L1", "L2"};
    // A client record holds the object, the state it gets at this level and its detail factor.
    for (unsigned i = 0; i < 3; ++i)
        selector->LODDesc(i)->AddClient({new CRecordingClient(names[i], m_node, &m_log), 1, 0.0f});

    using Log = std::vector<std::pair<std::string, bool>>;
    selector->LOD(2);
    EXPECT_EQ((Log{{"L0", true}, {"L1", true}, {"L2", true}}), m_log) << "0 to 2: levels 0, 1, 2 forwards";
    m_log.clear();
    // Going down, the levels above the target are undone first, each client getting the opposite
    // of its recorded 1. Applying from level 0 comes last, so a client named by several levels
    // ends in the state the remaining ones give it.
    selector->LOD(0);
    EXPECT_EQ((Log{{"L2", false}, {"L1", false}, {"L0", true}}), m_log) << "2 to 0: 2 and 1 backwards, 0 forwards";
    m_log.clear();
    selector->LOD(1);
    EXPECT_EQ((Log{{"L0", true}, {"L1", true}}), m_log);
    m_log.clear();

    // The same level, one the selector does not have, and any level while automatic change nothing.
    selector->LOD(1);
    // Three levels have the indices 0 to 2, so 3 is the first one out of range; the request is
    // ignored, not clamped to 2.
    selector->LOD(3);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(1u, selector->LOD());
    selector->Automatic(true);
    selector->LOD(0);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(1u, selector->LOD());
    // Automatic selection reasserts every level up to the chosen one each time.
    selector->Select(60.0f);
    // 60 lies between 50 and 200 and picks level 1, which is already current. Both clients are
    // switched all the same, whereas LOD(1) above logged nothing.
    EXPECT_EQ((Log{{"L0", true}, {"L1", true}}), m_log);
    World().DeleteObject(selector);
}

// Level 0 turns Mast on, level 1 turns it off and level 2 does not name it, so at level 2 the
// state of level 1 still holds.
TEST_F(LODSelectorTest, StatesAreCumulativeOverTheLevels)
{
    CLODSelector* selector = Selector();
    Levels(*selector, {0, 50, 200});
    auto* client = new CRecordingClient("Mast", m_node, nullptr);
    selector->LODDesc(0)->AddClient({client, 1, 0.0f});
    selector->LODDesc(1)->AddClient({client, 0, 0.0f});
    // Starting from off makes the first step meaningful: Mast can only be on afterwards if level 0
    // was really applied.
    client->Active(false);
    // The steps include jumps over level 1. From 0 to 2 level 1 is still applied on the way, which
    // leaves Mast off; from 2 to 1 the levels run again from 0, on and then off, with the same
    // result.
    const struct
    {
        unsigned level;
        bool on;
    } steps[] = {{0, true}, {1, false}, {2, false}, {0, true}, {2, false}, {1, false}, {0, true}};
    bool first = true;
    for (const auto& s : steps)
    {
        if (first)
        {
            // The current level is 0 already: applying it needs a change from another.
            selector->LOD(1);
            selector->LOD(0);
            first = false;
        }
        else
            selector->LOD(s.level);
        EXPECT_EQ(s.on, client->IsActive() != 0) << "level " << s.level;
    }
    World().DeleteObject(selector);
}

// States add up over the levels, but detail factors do not: they are taken from the chosen level
// alone, even though the levels below it are applied too.
TEST_F(LODSelectorTest, OnlyTheResourceBasedClientsOfTheChosenLevelGetItsDetail)
{
    CLODSelector* selector = Selector();
    Levels(*selector, {0, 50});
    CMesh* near = Mesh("Near");
    CMesh* far = Mesh("Far");
    ASSERT_NE(nullptr, near);
    ASSERT_NE(nullptr, far);
    auto* plain = new CRecordingClient("Plain", m_node, nullptr);
    // Differs from the 1.0 in Near's record, so a factor wrongly applied with level 0 on the way
    // to level 1 would show.
    near->_DetailFactor(0.25f);
    selector->LODDesc(0)->AddClient({near, 1, 1.0f});
    selector->LODDesc(1)->AddClient({far, 1, 0.5f});
    // Plain stands for the clients that are not resource-based and shares a level with Far, so one
    // change of level has to handle both kinds.
    selector->LODDesc(1)->AddClient({plain, 1, 0.75f});
    selector->LOD(1);
    EXPECT_EQ(0.25f, near->_DetailFactor()) << "a client of another level keeps its factor";
    EXPECT_EQ(0.5f, far->_DetailFactor());
    selector->LOD(0);
    EXPECT_EQ(1.0f, near->_DetailFactor());
    // Leaving a level does not put the old factor back: Far keeps 0.5 until a chosen level that
    // names it sets another.
    EXPECT_EQ(0.5f, far->_DetailFactor());

    // A removed client is no longer switched; the others keep their order.
    selector->LODDesc(1)->RemoveClient(far);
    // Removal closes the gap, so Plain moves from index 1 to 0; an index kept from before a
    // removal may name another client. Removing Far a second time finds nothing and changes
    // nothing.
    ASSERT_EQ(1u, selector->LODDesc(1)->ClientNumber());
    EXPECT_EQ(plain, selector->LODDesc(1)->Client(0).object);
    selector->LODDesc(1)->RemoveClient(far);
    EXPECT_EQ(1u, selector->LODDesc(1)->ClientNumber());
    World().DeleteObject(selector);
}

TEST_F(LODSelectorTest, ASavedSelectorReadsBackWithItsLevelsAndClients)
{
    CLODSelector* selector = Selector();
    // 37.5, like the detail values 0.125 and 0.5 below, is exact both in binary and in six
    // decimals, so the values read back can be compared for equality.
    Levels(*selector, {0, 37.5f, 200});
    auto* inner = new CTransformationNode("Deck", m_node, CMatrix4x3(), CMatrix4x3());
    CMesh* mesh = Mesh("Hull");
    // Mast sits one node deeper to get a path of two parts, and two levels name it with different
    // states, so each record must keep its own.
    auto* mast = new CRecordingClient("Mast", inner, nullptr);
    selector->LODDesc(0)->AddClient({mesh, 1, 0.125f});
    selector->LODDesc(0)->AddClient({mast, 0, 0.0f});
    selector->LODDesc(2)->AddClient({mast, 1, 0.5f});
    selector->Automatic(true);

    const std::string text = ObjectsSavedText(*selector);
    EXPECT_NE(std::string::npos, text.find("LODNumber=\"3\"")) << text;
    EXPECT_NE(std::string::npos, text.find("Deck|Mast 0 +0.000000\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Hull 1 +0.125000\r\n")) << text;

    // Deleting the selector leaves its clients alive. The reader depends on that: it finds them
    // again by their paths below the node it is given.
    World().DeleteObject(selector);
    SObjectsElement element(text);
    auto* read = new CLODSelector(*element.node, m_node);
    EXPECT_NE(0u, read->_Flags() & CBaseObject::FLAG_AUTOMATIC_LOD);
    ASSERT_EQ(3u, read->LODNumber());
    const float thresholds[] = {0, 37.5f, 200};
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(thresholds[i], float(read->LODDesc(i)->Distance()));
    ASSERT_EQ(2u, read->LODDesc(0)->ClientNumber());
    EXPECT_EQ(static_cast<IBaseObject*>(mesh), read->LODDesc(0)->Client(0).object);
    EXPECT_EQ(1, read->LODDesc(0)->Client(0).active);
    EXPECT_EQ(0.125f, float(read->LODDesc(0)->Client(0).detail));
    EXPECT_EQ(static_cast<IBaseObject*>(mast), read->LODDesc(0)->Client(1).object);
    EXPECT_EQ(0, read->LODDesc(0)->Client(1).active);
    // The level without clients is kept as well; if it were dropped, the level at 200 would move
    // from index 2 to 1.
    EXPECT_EQ(0u, read->LODDesc(1)->ClientNumber());
    ASSERT_EQ(1u, read->LODDesc(2)->ClientNumber());
    EXPECT_EQ(0.5f, float(read->LODDesc(2)->Client(0).detail));

    // A copy shares the client objects.
    auto* copy = dynamic_cast<CLODSelector*>(read->Clone(m_node, "Copy", 0));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(3u, copy->LODNumber());
    EXPECT_EQ(read->LODDesc(2)->Client(0).object, copy->LODDesc(2)->Client(0).object);
    World().DeleteObject(copy);
    World().DeleteObject(read);
}

// Names may hold blanks: each client has a line of its own, whose last two items are its state and detail.
TEST_F(LODSelectorTest, ClientsWhoseNamesHoldBlanksReadBack)
{
    CLODSelector* selector = Selector();
    Levels(*selector, {0, 20});
    auto* mast = new CRecordingClient("Main Mast", m_node, nullptr);
    auto* rigging = new CTransformationNode("Fore Rig", m_node, CMatrix4x3(), CMatrix4x3());
    auto* flag = new CRecordingClient("Flag", rigging, nullptr);
    // The hard case: this name itself ends like a state and a detail. Its line is the name
    // followed by 1 and +0.500000, so taking two items from the end leaves "Gun 1 2", while
    // reading from the front would stop at "Gun".
    auto* numbered = new CRecordingClient("Gun 1 2", m_node, nullptr);
    selector->LODDesc(0)->AddClient({mast, 1, 0.0f});
    selector->LODDesc(0)->AddClient({flag, 0, 0.75f});
    selector->LODDesc(1)->AddClient({numbered, 1, 0.5f});
    const std::string text = ObjectsSavedText(*selector);
    EXPECT_NE(std::string::npos, text.find("Main Mast 1 +0.000000\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Fore Rig|Flag 0 +0.750000\r\n")) << text;

    World().DeleteObject(selector);
    SObjectsElement element(text);
    auto* read = new CLODSelector(*element.node, m_node);
    ASSERT_EQ(2u, read->LODNumber());
    ASSERT_EQ(2u, read->LODDesc(0)->ClientNumber());
    EXPECT_EQ(static_cast<IBaseObject*>(mast), read->LODDesc(0)->Client(0).object);
    EXPECT_EQ(1, read->LODDesc(0)->Client(0).active);
    EXPECT_EQ(static_cast<IBaseObject*>(flag), read->LODDesc(0)->Client(1).object);
    EXPECT_EQ(0, read->LODDesc(0)->Client(1).active);
    EXPECT_EQ(0.75f, float(read->LODDesc(0)->Client(1).detail));
    ASSERT_EQ(1u, read->LODDesc(1)->ClientNumber());
    EXPECT_EQ(static_cast<IBaseObject*>(numbered), read->LODDesc(1)->Client(0).object);
    EXPECT_EQ(0.5f, float(read->LODDesc(1)->Client(0).detail));
    World().DeleteObject(read);
}

// A client deleted while a selector names it is passed over by every change of level and left out of the file.
TEST_F(LODSelectorTest, AClientThatEndsIsPassedOver)
{
    CLODSelector* selector = Selector();
    Levels(*selector, {0, 20});
    auto* keel = new CRecordingClient("Keel", m_node, &m_log);
    auto* mast = new CRecordingClient("Mast", m_node, &m_log);
    selector->LODDesc(0)->AddClient({keel, 1, 0.0f});
    selector->LODDesc(0)->AddClient({mast, 1, 0.0f});
    selector->LODDesc(1)->AddClient({mast, 0, 0.0f});
    World().DeleteObject(mast);
    // The end of the object clears its records at both levels but does not remove them, so the
    // indices of the other clients stay valid and a caller must expect null.
    EXPECT_EQ(nullptr, selector->LODDesc(0)->Client(1).object);
    EXPECT_EQ(nullptr, selector->LODDesc(1)->Client(0).object);
    selector->LOD(1);
    selector->LOD(0);
    // Keel is logged once for each change: level 0 is applied on the way up to 1 and again on the
    // way back. Mast adds no entry, not even for its own deletion.
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"Keel", true}, {"Keel", true}}), m_log);
    selector->Automatic(true);
    // 30 is past the threshold of 20, so automatic selection also reaches level 1, whose only
    // record is empty.
    selector->Select(30.0f);

    const std::string text = ObjectsSavedText(*selector);
    EXPECT_EQ(std::string::npos, text.find("Mast")) << text;
    // The count written is that of the living clients: level 0 holds two records but saves 1.
    // After reading back, the empty records are gone and indices can differ from those before
    // saving.
    EXPECT_NE(std::string::npos, text.find("Clients=\"1\"")) << text;
    World().DeleteObject(selector);
    SObjectsElement element(text);
    auto* read = new CLODSelector(*element.node, m_node);
    ASSERT_EQ(2u, read->LODNumber());
    EXPECT_EQ(1u, read->LODDesc(0)->ClientNumber());
    EXPECT_EQ(0u, read->LODDesc(1)->ClientNumber());
    World().DeleteObject(read);
}

TEST_F(LODSelectorTest, AClientPathThatNamesNothingIsDropped)
{
    new CRecordingClient("Mast", m_node, nullptr);
    // The first level announces two clients, of which only the second path exists; the second
    // level has no attributes and no records and must still count as a level.
    SObjectsElement element("<Object Type=\".?AVCLODSelector@@\" Name=\"Sel\">\r\n"
                            "<LODDesc Distance=\"10\" Clients=\"2\">Nothing 1 0.5\r\nMast 1 0.25\r\n</LODDesc>\r\n"
                            "<LODDesc>\r\n</LODDesc>\r\n</Object>\r\n");
    auto* read = new CLODSelector(*element.node, m_node);
    ASSERT_EQ(2u, read->LODNumber());
    EXPECT_EQ(10.0f, float(read->LODDesc(0)->Distance()));
    // The dropped record leaves no empty place, so Mast is at index 0 although it was second in
    // the text.
    ASSERT_EQ(1u, read->LODDesc(0)->ClientNumber());
    EXPECT_NE(nullptr, read->LODDesc(0)->Client(0).object);
    read->LOD(1);
    read->LOD(0);
    EXPECT_EQ(0u, read->LOD());
    World().DeleteObject(read);
}

// The count comes from the file: the records end with the level's text, so a billion of them is read at once,
// and a level does not take the next one's records.
TEST_F(LODSelectorTest, AClientCountPastTheRecordsEndsWithTheLevelsText)
{
    new CRecordingClient("Mast", m_node, nullptr);
    new CRecordingClient("Keel", m_node, nullptr);
    SObjectsElement element("<Object Type=\".?AVCLODSelector@@\" Name=\"Sel\">\r\n"
                            "<LODDesc Clients=\"1073741824\">Mast 1 0.5\r\n</LODDesc>\r\n"
                            "<LODDesc Clients=\"1\">Keel 0 1\r\n</LODDesc>\r\n</Object>\r\n");
    auto* read = new CLODSelector(*element.node, m_node);
    ASSERT_EQ(2u, read->LODNumber());
    // The number kept is that of the records found, here 1, and not the announced 1073741824.
    EXPECT_EQ(1u, read->LODDesc(0)->ClientNumber());
    EXPECT_EQ(1u, read->LODDesc(1)->ClientNumber());
    World().DeleteObject(read);
}

TEST_F(LODSelectorTest, TheLoaderMakesASelector)
{
    // Goes through the world's table of loaders by type text, where the tests above call the
    // reading constructor directly.
    const CWorldManager::Loader loader = World()._FindLoader(CLODSelector::kTypeText);
    ASSERT_NE(nullptr, loader);
    // A level written as an empty element, with no text at all, still counts as one level.
    SObjectsElement element("<Object Type=\".?AVCLODSelector@@\" Name=\"Sel\">\r\n<LODDesc Distance=\"5\"/>\r\n"
                            "</Object>\r\n");
    CBaseObject* made = loader(*element.node, m_node);
    ASSERT_NE(nullptr, made);
    // The loader returns the base type, so the kind is asked for before the static cast below,
    // which makes no check of its own.
    EXPECT_TRUE(made->WhoAreYou(NGantrova::RTTI_LODSELECTOR));
    EXPECT_TRUE(made->WhoAreYou(NGantrova::RTTI_BASEOBJECT));
    EXPECT_EQ(1u, static_cast<CLODSelector*>(made)->LODNumber());
    World().DeleteObject(made);
}
} // namespace
