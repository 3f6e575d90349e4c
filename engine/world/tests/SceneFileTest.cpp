// Scene files written and read by the world manager, the loaders behind them and the creators that make objects
// from 3D object resources, on a resource manager over the test's own archive.
#include "CreationRecords.h"
#include "GanSceneParser.h"
#include "ManualClock.h"
#include "MeshFixture.h"
#include "MeshSamples.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "Timer.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "WorldRoot.h"
#include "WorldTestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A plain object that a scene file can hold: it counts the live ones and writes down its PostLoad calls.
class CSceneProbe : public CBaseObject
{
public:
    // Serves twice: the loader is registered under it, and saving writes it as the element's
    // "Type". The two have to agree, or a saved probe could not be loaded again.
    static constexpr const char* kTypeText = ".?AVCSceneProbe@@";

    CSceneProbe(const char* name, CTransformationNode* parent, std::uint32_t flags = 0)
        : CBaseObject(name, parent, flags)
    {
        ++s_live;
    }
    // The 0 is no loss of the saved flags: the base takes them from the element, so a probe saved
    // with 0x1001 comes back with 0x1001.
    CSceneProbe(CXMLINode& element, CTransformationNode* parent) : CBaseObject(element, parent, 0) { ++s_live; }
    // Every constructor above counts up and this counts down, so a probe that is leaked or deleted
    // twice leaves s_live off zero.
    ~CSceneProbe() override { --s_live; }
    // Writes the name down rather than counting, so that a test can check the order of the calls
    // as well as their number. A blank name is stored as "".
    void PostLoad() override
    {
        char name[21];
        DumpName(name);
        s_postLoads.push_back(name);
    }
    // Has the signature that the world manager's loaders need. Ownership passes through the
    // parent: the new probe is in the parent's list when this returns.
    static CBaseObject* Load(CXMLINode& element, CTransformationNode* parent)
    {
        return new CSceneProbe(element, parent);
    }

    // Both statics outlive a test. The count has to come back to 0 by itself, which TearDown
    // checks, while the list is cleared in SetUp.
    static int s_live;
    static std::vector<std::string> s_postLoads;

protected:
    const char* _TypeText() const override { return kTypeText; }
};
int CSceneProbe::s_live = 0;
std::vector<std::string> CSceneProbe::s_postLoads;

// Only row 3, the translation, is set. The default matrix supplies the identity for the rest.
CMatrix4x3 SceneTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The names along a node's list, "" for a blank one.
std::vector<std::string> SceneListed(const CTransformationNode* node)
{
    // Follows the siblings only and does not go down into nodes, so a nested object shows up only
    // when its own node is asked.
    std::vector<std::string> names;
    for (const CBaseObject* object = node->FirstObj(); object; object = object->_NextObj())
        names.push_back(WorldTestName(object));
    return names;
}

const char kSceneHead[] = "<?xml version=\"1.0\"?>\r\n";

// A document whose root holds the given attributes and body.
std::string SceneDocument(const std::string& attributes, const std::string& body)
{
    // One of the first two operands has to be a std::string, as two character arrays cannot be
    // added.
    return kSceneHead + std::string("<GantrovaScene") + attributes + ">\r\n" + body + "</GantrovaScene>\r\n";
}

std::string SceneRootBody(const std::string& attached)
{
    // The flags are 65536 + 32768, the value a saved world root carries. The texts given as
    // attached objects have to end their own lines.
    return "<Object Type=\".?AVCWorldRoot@@\" Flags=\"98304\">\r\n<AttachedObjects>\r\n" + attached +
           "</AttachedObjects>\r\n</Object>\r\n";
}

std::string SceneProbe(const char* name)
{
    // Gives a probe without "Flags", so it is loaded with none set.
    return std::string("<Object Type=\".?AVCSceneProbe@@\" Name=\"") + name + "\"/>\r\n";
}

class SceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saving writes the date and time into the document, so the clock is fixed first to make
        // whole files comparable.
        NWin32::SetCalendarClock(&m_calendar);
        // The resource manager over the test's archive already exists at this point, being part of
        // the member m_files. The world makes itself the current one in its constructor.
        m_world = new CWorldManager();
        ASSERT_EQ(m_world, CWorldManager::Current());
        // The registration belongs to this world and has to be repeated for each new one. Without
        // it a probe in a file would be refused as an unknown type.
        m_world->_RegisterLoader(CSceneProbe::kTypeText, CSceneProbe::Load);
        CSceneProbe::s_postLoads.clear();
    }
    void TearDown() override
    {
        // Deletes the tree and all probes in it, so the live count can be checked afterwards. It
        // also has to happen before m_files goes, which follows when the fixture is destroyed.
        delete m_world;
        NWin32::SetCalendarClock(nullptr);
        // Disarms the write failure even when a test stopped early, so that the next test's saves
        // are not hit by it.
        NWin32::ClearWriteFailure();
        EXPECT_EQ(0, CSceneProbe::s_live);
        EXPECT_EQ(nullptr, CWorldManager::Current());
    }

    CTransformationNode* Root() const { return m_world->WorldRoot(); }
    CTransformationNode* Node(const char* name, CTransformationNode* parent, const CMatrix4x3& local = {},
                              const CMatrix4x3& pivot = {})
    {
        return new CTransformationNode(name, parent, local, pivot);
    }
    // Counts entries in the world's name table. The same name may occur more than once there, as
    // long as the objects hang on different nodes.
    std::size_t Registered(const char* name) const { return m_world->_Names().count(CBase64(name)); }

    std::string ReadFile(const std::string& name) const
    {
        // A file that does not exist reads as an empty string here, so a save that wrote nothing
        // shows up as a mismatch of the text.
        std::ifstream in(m_files.Folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary that closes at the end of the statement, so the whole text is
        // on disk before a test loads it.
        std::ofstream(m_files.Folder() / name, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    std::string Saved(const char* file, const IBaseObject* object)
    {
        m_world->SaveScene(file, object);
        return ReadFile(file);
    }
    void Archive(const std::string& name, const std::string& text)
    {
        m_files.Add(name, NMeshWriter::Bytes(text.begin(), text.end()));
        // Mounts again after each addition, which lets a test add a file, load it and then add the
        // next.
        m_files.Mount();
    }
    SResrcError LoadError(const char* file, CTransformationNode* parent)
    {
        // Does not fail when the load succeeds: the result then has "thrown" false, which the
        // tests for accepted files check.
        return CatchResrcError([&] { m_world->LoadScene(file, parent); });
    }
    // After a refused load: the file given back, nothing left in the world.
    void ExpectNothingLoaded(const char* file, const char* what)
    {
        EXPECT_FALSE(m_files.Manager().IsLoaded(file)) << what;
        EXPECT_FALSE(m_files.Mapped(file)) << what;
        EXPECT_EQ(nullptr, Root()->FirstObj()) << what;
        EXPECT_EQ(0, CSceneProbe::s_live) << what;
        // The one name left is that of the world root, which stays when its objects go.
        EXPECT_EQ(1u, m_world->_Names().size()) << what;
    }

    // The third value is the weekday and the fourth the day of the month, so the 5 does not appear
    // in the header and the 4 does: Date="07/04/25", Time="09:05:03".
    NWin32::CManualCalendarClock m_calendar{SYSTEMTIME{2025, 7, 5, 4, 9, 5, 3, 0}};
    CArchiveFiles m_files;
    // Owned by the fixture through SetUp and TearDown. It is a plain pointer because the moment of
    // its deletion matters for the checks in TearDown.
    CWorldManager* m_world = nullptr;
};

TEST_F(SceneFileTest, ASavedWorldReadsBackUnderTheNewRootAsTheSameText)
{
    CMatrix4x3 scale;
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2;
    // The scale is the local matrix and the translation the pivot. Neither is the identity, so
    // both matrices have to be written and read.
    CTransformationNode* ship = Node("Ship", Root(), scale, SceneTranslation(1, 2, 3));
    ship->SpcExt(CVector(4, 5, 6, 0));
    CTransformationNode* mast = Node("Mast", ship);
    // Puts the node among the world's dynamic roots, a list kept beside the tree that loading has
    // to fill again.
    mast->Dynamic(true);
    new CSceneProbe("Flag", mast, 0x1001);
    // Blank names may repeat among the objects of a world, and they have to survive the round trip
    // as blank.
    new CSceneProbe(nullptr, mast);
    new CSceneProbe("Keel", ship, 0x4000);
    new CSceneProbe(nullptr, Root());
    const std::string first = Saved("world.xml", Root());
    // Expecting position 0 means that the text starts with this header, with nothing before it.
    EXPECT_EQ(0u, first.find(std::string(kSceneHead) +
                             "<GantrovaScene Date=\"07/04/25\" Time=\"09:05:03\" Version=\"2.00\">\r\n"))
        << first;

    // Empties the world below the root but keeps the root and the registered loaders, so the load
    // that follows starts from an empty tree.
    m_world->Reset();
    EXPECT_EQ(0, CSceneProbe::s_live);
    EXPECT_TRUE(m_world->_DynamicRoots().empty());
    m_world->LoadScene("world.xml", Root());
    EXPECT_EQ(4, CSceneProbe::s_live);
    // Equal texts cover whatever the format writes. The checks below look at the objects
    // themselves, since a value lost in both directions would not show in the text.
    EXPECT_EQ(first, Saved("again.xml", Root()));

    // The same objects in the same order, with their flags, matrices and dynamic state.
    EXPECT_EQ((std::vector<std::string>{"Ship", ""}), SceneListed(Root()));
    auto* loadedShip = static_cast<CTransformationNode*>(Root()->FirstObj());
    EXPECT_EQ((std::vector<std::string>{"Mast", "Keel"}), SceneListed(loadedShip));
    EXPECT_EQ(2.0f, loadedShip->PivotTrfm().m[3][1]);
    EXPECT_EQ(2.0f, loadedShip->LocalTrfm().m[2][2]);
    EXPECT_EQ(5.0f, loadedShip->SpcExt().y);
    // Both flags have to be off: with one of them set, the matrix beside it would be marked as the
    // identity although it is not.
    EXPECT_EQ(0u, loadedShip->_Flags() & (CBaseObject::FLAG_PIVOT_IDENTITY | CBaseObject::FLAG_LOCAL_IDENTITY));
    auto* loadedMast = static_cast<CTransformationNode*>(loadedShip->FirstObj());
    EXPECT_EQ((std::vector<CTransformationNode*>{loadedMast}), m_world->_DynamicRoots());
    EXPECT_EQ((std::vector<std::string>{"Flag", ""}), SceneListed(loadedMast));
    EXPECT_EQ(0x1001u, loadedMast->FirstObj()->_Flags());
    // The mast's sibling is "Keel", the second object in the ship's list.
    EXPECT_EQ(0x4000u, loadedMast->_NextObj()->_Flags());
}

// A matrix a hair off the identity is written as the identity's numbers, which read back as the identity: it is
// saved as an identity, flags and all, so the text read back saves the same.
TEST_F(SceneFileTest, AMatrixWrittenAsTheIdentityIsSavedAsIt)
{
    CMatrix4x3 hairOff;
    // The nearest float is about 1.00000012, which six decimals print as +1.000000. Compared as a
    // number, it still differs from 1.
    hairOff.m[1][1] = 1.0000001f;
    Node("Hair", Root(), SceneTranslation(0, 2e-7f, 0), hairOff);
    // The smallest step that six decimals can show: 1e-6 prints as +0.000001 and stays a
    // translation, while the 2e-7 above prints as zero.
    Node("Step", Root(), SceneTranslation(0, 1e-6f, 0));
    const std::string first = Saved("hair.xml", Root());
    const std::string identityFlags =
        std::to_string(CBaseObject::FLAG_PIVOT_IDENTITY | CBaseObject::FLAG_LOCAL_IDENTITY);
    // The "/>" right after the name shows that the element has no child, so neither of the two
    // matrices was written.
    EXPECT_NE(std::string::npos, first.find("Flags=\"" + identityFlags + "\" Name=\"Hair\"/>")) << first;
    EXPECT_NE(std::string::npos, first.find("Name=\"Step\">")) << first;
    EXPECT_EQ(std::string::npos, first.find("PivotTransform")) << first;
    // The first and the last occurrence being the same place means that there is exactly one.
    EXPECT_EQ(first.find("<LocalTransform>"), first.rfind("<LocalTransform>")) << "only the step's: " << first;
    m_world->Reset();
    m_world->LoadScene("hair.xml", Root());
    EXPECT_EQ(first, Saved("again.xml", Root()));
    auto* step = static_cast<CTransformationNode*>(Root()->FirstObj()->_NextObj());
    EXPECT_EQ(1e-6f, step->LocalTrfm().m[3][1]);
}

TEST_F(SceneFileTest, TheSavedFileIsTheFormatWrittenOutByHand)
{
    // The helper takes the local matrix before the pivot, so the translation by 5 is the pivot,
    // and the empty local matrix is the identity.
    CTransformationNode* deck = Node("Deck", Root(), {}, SceneTranslation(0, 0, 5));
    deck->SpcExt(CVector(1, 2, 3, 0));
    new CSceneProbe("Lamp", deck, 4096);
    // Has neither name nor flags, so its element is expected to carry nothing but the type.
    new CSceneProbe(nullptr, deck);
    new CTransformationNode("Hold", Root(), {}, {});
    // Worked out from the formats: tabs by depth, CR LF line ends, "%+.6f" numbers (an attribute's each followed
    // by a blank), the root's attached objects before its "Type" and "Flags" (0x18000, both identity bits), a
    // node's "Flags" 0x10000 for its identity local matrix, and no matrix, extent or list that is not needed.
    const std::string expected = "<?xml version=\"1.0\"?>\r\n"
                                 "<GantrovaScene Date=\"07/04/25\" Time=\"09:05:03\" Version=\"2.00\">\r\n"
                                 "\t<Object Type=\".?AVCWorldRoot@@\" Flags=\"98304\">\r\n"
                                 "\t\t<AttachedObjects>\r\n"
                                 "\t\t\t<Object Type=\".?AVCTransformationNode@@\" Flags=\"65536\" Name=\"Deck\" "
                                 "SpcExt=\"+1.000000 +2.000000 +3.000000 +0.000000 \">\r\n"
                                 "\t\t\t\t<PivotTransform>\r\n"
                                 "\t\t\t\t\t+1.000000 +0.000000 +0.000000 +0.000000\r\n"
                                 "\t\t\t\t\t+0.000000 +1.000000 +0.000000 +0.000000\r\n"
                                 "\t\t\t\t\t+0.000000 +0.000000 +1.000000 +0.000000\r\n"
                                 "\t\t\t\t\t+0.000000 +0.000000 +5.000000 +1.000000\r\n"
                                 "\t\t\t\t</PivotTransform>\r\n"
                                 "\t\t\t\t<AttachedObjects>\r\n"
                                 "\t\t\t\t\t<Object Type=\".?AVCSceneProbe@@\" Flags=\"4096\" Name=\"Lamp\"/>\r\n"
                                 "\t\t\t\t\t<Object Type=\".?AVCSceneProbe@@\"/>\r\n"
                                 "\t\t\t\t</AttachedObjects>\r\n"
                                 "\t\t\t</Object>\r\n"
                                 "\t\t\t<Object Type=\".?AVCTransformationNode@@\" Flags=\"98304\" Name=\"Hold\"/>\r\n"
                                 "\t\t</AttachedObjects>\r\n"
                                 "\t</Object>\r\n"
                                 "</GantrovaScene>\r\n";
    // Compares the whole text, so a change to any blank, tab or order of attributes in the format
    // fails here, even if loading would still accept it.
    EXPECT_EQ(expected, Saved("golden.xml", Root()));

    // An empty root still writes its list.
    m_world->Reset();
    EXPECT_NE(std::string::npos, Saved("empty.xml", Root())
                                     .find("\t<Object Type=\".?AVCWorldRoot@@\" "
                                           "Flags=\"98304\">\r\n\t\t<AttachedObjects/>\r\n"));
}

TEST_F(SceneFileTest, AFileSavedFromANodeCreatesThatNodeUnderTheParent)
{
    CTransformationNode* ship = Node("Ship", Root(), {}, SceneTranslation(7, 0, 0));
    new CSceneProbe("Mast", Node("Deck", ship));
    // The saved object itself becomes the document's element, unlike a save from the root, whose
    // element only passes its list on.
    m_world->SaveScene("ship.xml", ship);
    CTransformationNode* harbour = Node("Harbour", Root());
    m_world->LoadScene("ship.xml", harbour);
    // The lookup returns the interface, which is first cast across to CBaseObject with a check and
    // then down. The cast down is sound because the lookup asked for this kind.
    auto* copy = static_cast<CTransformationNode*>(
        dynamic_cast<CBaseObject*>(m_world->FindObject("Harbour|Ship", nullptr, NGantrova::RTTI_TRANSFORMATIONNODE)));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(harbour, copy->_ParentNode());
    EXPECT_EQ(7.0f, copy->PivotTrfm().m[3][0]);
    // Given a node as second argument, the path is looked up below it, so this is the copied mast
    // and not the original.
    EXPECT_NE(nullptr, m_world->FindObject("Deck|Mast", copy, NGantrova::RTTI_BASEOBJECT));
    // One ship under the root and one under the harbour: the same name is allowed because their
    // parents differ.
    EXPECT_EQ(2u, Registered("Ship"));
    EXPECT_EQ(2, CSceneProbe::s_live);
    // Under the root a second Ship would share a name with the first.
    const SResrcError clash = LoadError("ship.xml", Root());
    EXPECT_EQ(NGantrova::INVALIDPARAM, clash.id);
    EXPECT_EQ(2u, Registered("Ship"));
}

TEST_F(SceneFileTest, ARootsElementAddsItsObjectsToTheNodeItIsLoadedUnder)
{
    // The element named "Objects" only begins like "Object". It is passed over, and the probe
    // after it is still read.
    const std::string text = kSceneHead + SceneRootBody(SceneProbe("A") +
                                                        "<Objects Type=\".?AVCSceneProbe@@\" "
                                                        "Name=\"Skipped\"/>\r\n" +
                                                        SceneProbe("B"));
    CXMLINode element(text.c_str());
    CTransformationNode* harbour = Node("Harbour", Root());
    // The root's loader makes no object of its own, so it has none to return. What it loads goes
    // straight into the harbour's list.
    EXPECT_EQ(nullptr, m_world->_FindLoader(CWorldRoot::kTypeText)(element, harbour));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), SceneListed(harbour));
    // Still one: loading a root's element does not register a second root.
    EXPECT_EQ(1u, Registered("WorldRoot"));
    EXPECT_EQ(0u, Registered("Skipped"));

    CTransformationNode* quay = Node("Quay", Root());
    // The same element can be read again under another node. The result is the number of objects
    // made, 2 here, as the skipped element does not count.
    EXPECT_EQ(2u, quay->_LoadAttachedObjects(element));
    // An element without a list of attached objects is accepted and counts as zero objects.
    CXMLINode bare((std::string(kSceneHead) + "<Object Type=\".?AVCWorldRoot@@\"/>").c_str());
    EXPECT_EQ(0u, quay->_LoadAttachedObjects(bare));

    // Through a file, the same: the objects join the node.
    Archive("root.xml", SceneDocument(" Version=\"2.00\"", SceneRootBody(SceneProbe("C"))));
    m_world->LoadScene("root.xml", quay);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), SceneListed(quay));
}

TEST_F(SceneFileTest, VersionsBelowTwoAndMissingOnesAreRefused)
{
    struct SVersionCase
    {
        const char* attributes;
        bool accepted;
    };
    // A value read as not-a-number is not below 2 either, so it has to be refused by more than a
    // plain "less than" check. "Versions" shows that the attribute is matched by its whole name.
    const SVersionCase cases[] = {{" Version=\"1.9\"", false}, {"", false},
                                  {" Version=\"2.0\"", true},  {" Version=\"2.5\"", true},
                                  {" Version=\"2.00\"", true}, {" Version=\"nan\"", false},
                                  {" Versions=\"2.0\"", false}};
    int n = 0;
    for (const SVersionCase& c : cases)
    {
        const std::string file = "v" + std::to_string(n) + ".xml";
        // Raises the number after both names have used it, so "v0.xml" holds the probe "P0" and
        // each case has a file name of its own.
        const std::string probe = "P" + std::to_string(n++);
        Archive(file, SceneDocument(c.attributes, SceneProbe(probe.c_str())));
        const SResrcError error = LoadError(file.c_str(), Root());
        if (c.accepted)
        {
            EXPECT_FALSE(error.thrown) << c.attributes << error.info;
            EXPECT_NE(nullptr, m_world->FindObject(probe.c_str(), nullptr, NGantrova::RTTI_BASEOBJECT));
            // Clears the accepted object away, so that the shared check below holds for accepted
            // and refused files alike.
            m_world->Reset();
        }
        else
        {
            EXPECT_EQ(NGantrova::INVALID_VERSION, error.id) << c.attributes;
            // This message has no line end after the file name, unlike the INVALID_FILE messages
            // in the test below.
            EXPECT_EQ("File: " + file, error.info) << c.attributes;
        }
        ExpectNothingLoaded(file.c_str(), c.attributes);
    }
}

TEST_F(SceneFileTest, ADocumentWithoutAnObjectOrATypeOrAKnownTypeLoadsNothing)
{
    struct SRefusedCase
    {
        const char* file;
        std::string text;
        long id;
        // Left empty where the text is not part of the check. The comparison below is skipped for
        // those cases, so an empty string does not demand an empty message.
        std::string info;
    };
    const std::string version = " Version=\"2.00\"";
    const SRefusedCase cases[] = {
        {"empty.xml", SceneDocument(version, ""), NGantrova::INVALID_FILE, "File: empty.xml\n"},
        {"notype.xml", SceneDocument(version, "<Object Name=\"A\"/>\r\n"), NGantrova::INVALID_FILE,
         "File: notype.xml\n"},
        {"objects.xml", SceneDocument(version, "<Objects Type=\".?AVCSceneProbe@@\"/>\r\n"), NGantrova::INVALID_FILE,
         "File: objects.xml\n"},
        {"unknown.xml", SceneDocument(version, "<Object Type=\".?AVCNowhere@@\"/>\r\n"), NGantrova::UNKNOWN, ""},
        {"longtype.xml", SceneDocument(version, "<Object Type=\"" + std::string(3000, 'T') + "\"/>\r\n"),
         NGantrova::UNKNOWN, ""},
        {"cut.xml", SceneDocument(version, SceneProbe("A")).substr(0, 60), NGantrova::INVALID_FILE, ""},
    };
    for (const SRefusedCase& c : cases)
    {
        Archive(c.file, c.text);
        const SResrcError error = LoadError(c.file, Root());
        EXPECT_EQ(c.id, error.id) << c.file;
        if (!c.info.empty())
        {
            EXPECT_EQ(c.info, error.info) << c.file;
        }
        ExpectNothingLoaded(c.file, c.file);
    }
    const SResrcError missing = LoadError("absent.xml", Root());
    EXPECT_EQ(NGantrova::RESRC_NOT_FOUND, missing.id);
    EXPECT_EQ("File: absent.xml\n", missing.info);
    // This file has no object either, which alone would give INVALID_FILE. Getting NO_PARENT shows
    // that the parent is checked before the content.
    EXPECT_EQ(NGantrova::NO_PARENT, LoadError("empty.xml", nullptr).id);
    ExpectNothingLoaded("absent.xml", "absent");
}

TEST_F(SceneFileTest, PostLoadRunsOnceOnEveryObjectBelowTheParentDepthFirst)
{
    new CSceneProbe("A", Root());
    CTransformationNode* n = Node("N", Root());
    new CSceneProbe("B", n);
    new CSceneProbe("C", Node("M", n));
    new CSceneProbe("D", Root());
    m_world->SaveScene("post.xml", Root());
    m_world->Reset();
    CTransformationNode* port = Node("Port", Root());
    // Made before the load and not by it, which is what the check below uses to show that the
    // calls cover the whole subtree of the parent.
    new CSceneProbe("Old", port);
    m_world->LoadScene("post.xml", port);
    // The nodes get none; an object that was there before the load is in the subtree too.
    EXPECT_EQ((std::vector<std::string>{"Old", "A", "B", "C", "D"}), CSceneProbe::s_postLoads);
}

TEST_F(SceneFileTest, EveryTruncationOfAValidSceneIsRefusedAndLoadsNothing)
{
    CTransformationNode* deck = Node("Deck", Root(), SceneTranslation(1, 0, 0));
    deck->Dynamic(true);
    new CSceneProbe("Lamp", deck, 4096);
    const std::string whole = Saved("whole.xml", Root());
    m_world->Reset();
    // Past the root's last ">" only line ends are left, and without them the text is whole.
    const std::size_t end = whole.rfind('>') + 1;
    // The difference is the CR LF after the root's closing tag.
    ASSERT_EQ(whole.size() - 2, end);
    for (std::size_t length = 0; length < end; ++length)
    {
        // Goes into the folder as a plain file and not into the archive, so the same name can be
        // written over for each length without mounting again.
        WriteFile("cut.xml", whole.substr(0, length));
        const SResrcError error = LoadError("cut.xml", Root());
        EXPECT_EQ(NGantrova::INVALID_FILE, error.id) << length;
        // Stops at the first length that fails. It also sees failures reported by
        // ExpectNothingLoaded in the round before, and so keeps one error from being repeated for
        // each further length.
        if (::testing::Test::HasFailure())
            break;
        EXPECT_TRUE(m_world->_DynamicRoots().empty());
        ExpectNothingLoaded("cut.xml", "cut");
    }
    // Counterpart to the loop: one character more than the longest refused text, and the scene
    // loads.
    WriteFile("cut.xml", whole.substr(0, end));
    m_world->LoadScene("cut.xml", Root());
    EXPECT_EQ(1, CSceneProbe::s_live);
}

TEST_F(SceneFileTest, ALoadThatFailsHalfWayKeepsWhatCameBefore)
{
    // "First" and "Second" are complete before the failure. "Outer" fails at the unknown type
    // inside it, after "Lost" has been made, and "Never" stands behind the point where loading
    // stops.
    const std::string attached = "<Object Type=\".?AVCTransformationNode@@\" Name=\"First\">\r\n<AttachedObjects>\r\n" +
                                 SceneProbe("Inner") + "</AttachedObjects>\r\n</Object>\r\n" + SceneProbe("Second") +
                                 "<Object Type=\".?AVCTransformationNode@@\" Name=\"Outer\" Flags=\"2\">\r\n"
                                 "<AttachedObjects>\r\n" +
                                 SceneProbe("Lost") +
                                 "<Object Type=\".?AVCNowhere@@\"/>\r\n</AttachedObjects>\r\n</Object>\r\n" +
                                 SceneProbe("Never");
    Archive("half.xml", SceneDocument(" Version=\"2.00\"", SceneRootBody(attached)));
    const SResrcError error = LoadError("half.xml", Root());
    EXPECT_EQ(NGantrova::UNKNOWN, error.id);
    // The root's loader keeps what it loaded; the node that failed goes with what it had loaded.
    EXPECT_EQ((std::vector<std::string>{"First", "Second"}), SceneListed(Root()));
    // The two are "Inner", inside "First", and "Second". "Lost" was made and deleted again
    // together with its node.
    EXPECT_EQ(2, CSceneProbe::s_live);
    EXPECT_EQ(0u, Registered("Outer"));
    EXPECT_EQ(0u, Registered("Lost"));
    EXPECT_EQ(0u, Registered("Never"));
    EXPECT_TRUE(m_world->_DynamicRoots().empty());
    EXPECT_FALSE(m_files.Manager().IsLoaded("half.xml"));
    // The calls come after a load that has succeeded as a whole, so the objects that were kept
    // have not had theirs.
    EXPECT_TRUE(CSceneProbe::s_postLoads.empty());
}

TEST_F(SceneFileTest, ASaveThatFailsHalfWayLeavesTheOldFile)
{
    new CSceneProbe("Lamp", Root());
    const std::string old = Saved("keep.xml", Root());
    new CSceneProbe("Second", Root());
    // Armed only after the first save, so there is a good file to lose, and after "Second" was
    // added, so a text that got through would differ from the old one.
    NWin32::SetWriteFailureAfter(64);
    const SResrcError error = CatchResrcError([&] { m_world->SaveScene("keep.xml", Root()); });
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_EQ("File: keep.xml\n", error.info);
    EXPECT_EQ(old, ReadFile("keep.xml"));
    // Looks for leftovers whose names continue the target's with a dot. The file "keep.xml" itself
    // does not match, as nothing follows its name.
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Folder()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("keep.xml.")) << entry.path();
    // Has to come before the next save, which would fail as well otherwise. That save then shows
    // that the failed one did no lasting harm.
    NWin32::ClearWriteFailure();
    EXPECT_NE(old, Saved("keep.xml", Root()));

    // A folder that does not exist is not created by the save. It is reported in the same way as a
    // failed write.
    const SResrcError folder = CatchResrcError([&] { m_world->SaveScene("missing/scene.xml", Root()); });
    EXPECT_EQ(NGantrova::INVALID_FILE, folder.id);
    EXPECT_EQ("File: missing/scene.xml\n", folder.info);
    // A null object is refused before anything is written, so no empty file is left under the
    // name.
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, CatchResrcError([&] { m_world->SaveScene("none.xml", nullptr); }).id);
    EXPECT_FALSE(std::filesystem::exists(m_files.Folder() / "none.xml"));
}

// The player's folder under the test's own, and a program folder that cannot be written, while it lives.
class CScenePlayersFolder
{
public:
    explicit CScenePlayersFolder(const std::filesystem::path& folder)
    {
        // Copies the old value into a string at once, because the pointer from getenv need not
        // stay valid after setenv changes the variable.
        if (const char* before = std::getenv("XDG_DATA_HOME"))
            m_before = before, m_had = true;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        // Makes the engine take the program's folder as read-only without touching the real
        // permissions, so the test does not depend on the user it runs as.
        NWin32::SetProgramFolderWritableTest([] { return false; });
    }
    ~CScenePlayersFolder()
    {
        // The empty function takes the replaced test away again.
        NWin32::SetProgramFolderWritableTest({});
        // A variable that was unset is different from one set to an empty text, so m_had decides
        // between putting the value back and removing the variable.
        if (m_had)
            ::setenv("XDG_DATA_HOME", m_before.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    // A copy would restore the environment a second time when it is destroyed, while the other
    // might still be in use.
    CScenePlayersFolder(const CScenePlayersFolder&) = delete;
    CScenePlayersFolder& operator=(const CScenePlayersFolder&) = delete;

private:
    std::string m_before;
    // Set only when the variable existed before, whatever its value was.
    bool m_had = false;
};

TEST_F(SceneFileTest, WhereTheProgramsFolderCannotBeWrittenScenesGoToThePlayersFolder)
{
    const std::filesystem::path kept = m_files.Folder() / "kept";
    // Has to live to the end of the test: the load below looks in the player's folder too. It is
    // undone when the test body ends, before TearDown.
    const CScenePlayersFolder players(kept);
    new CSceneProbe("Lamp", Root());
    m_world->SaveScene("player.xml", Root());
    // The folder "kept" was not created by the test, so the save has to make it along with the
    // subfolder for the game.
    std::ifstream in(kept / "vendral" / "player.xml", std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(std::string::npos, written.find("Name=\"Lamp\"")) << written;
    EXPECT_FALSE(std::filesystem::exists(m_files.Folder() / "player.xml"));
    // The read of the same name finds the player's copy.
    m_world->Reset();
    m_world->LoadScene("player.xml", Root());
    EXPECT_EQ((std::vector<std::string>{"Lamp"}), SceneListed(Root()));
}

TEST_F(SceneFileTest, NamesReadFromAFileAreCheckedWithTheirLengths)
{
    struct SNameCase
    {
        const char* attribute;
        const char* dumped; // null: refused
    };
    // The first name has 20 characters, the longest allowed, and the second 21. A character that
    // names cannot hold is refused with the same error as a length that is too great. Blanks at
    // the end are dropped, and a missing or empty attribute gives a blank name.
    const SNameCase cases[] = {{" Name=\"ABCDEFGHIJKLMNOPQRST\"", "ABCDEFGHIJKLMNOPQRST"},
                               {" Name=\"ABCDEFGHIJKLMNOPQRSTU\"", nullptr},
                               {" Name=\"Ma-st\"", nullptr},
                               {" Name=\"Mast  \"", "Mast"},
                               {" Name=\"\"", ""},
                               {"", ""},
                               {" Names=\"Mast\"", ""}};
    int n = 0;
    for (const SNameCase& c : cases)
    {
        const std::string file = "name" + std::to_string(n++) + ".xml";
        Archive(file, SceneDocument(" Version=\"2.00\"",
                                    std::string("<Object Type=\".?AVCSceneProbe@@\"") + c.attribute + "/>\r\n"));
        const SResrcError error = LoadError(file.c_str(), Root());
        if (c.dumped)
        {
            EXPECT_FALSE(error.thrown) << c.attribute;
            // With a single object in the document, the root's first object is the one just
            // loaded.
            EXPECT_EQ(c.dumped, WorldTestName(Root()->FirstObj())) << c.attribute;
            // Needed for the accepted names only, before the shared check that the world is empty.
            m_world->Reset();
        }
        else
        {
            EXPECT_EQ(NGantrova::STRING_OVERFLOW, error.id) << c.attribute;
        }
        ExpectNothingLoaded(file.c_str(), c.attribute);
    }
}

TEST_F(SceneFileTest, ANodeReadsItsOwnAttributesAndElementsByWholeName)
{
    // The identity but for a translation of 9 along y in the last row, so a single number tells
    // whether a matrix was taken.
    const std::string matrix = "+1.000000 +0.000000 +0.000000 +0.000000\r\n+0.000000 +1.000000 +0.000000 +0.000000\r\n"
                               "+0.000000 +0.000000 +1.000000 +0.000000\r\n+0.000000 +9.000000 +0.000000 +1.000000\r\n";
    // "SpcExtra" and "PivotTransformed" begin with the names that a node reads. A comparison of
    // only the first characters would take them for the extent and the pivot.
    const std::string text = kSceneHead +
                             std::string("<Object Type=\".?AVCTransformationNode@@\" Name=\"Deck\" "
                                         "SpcExtra=\"1 2 3 4 \">\r\n<PivotTransformed>\r\n") +
                             matrix + "</PivotTransformed>\r\n<LocalTransform>\r\n" + matrix +
                             "</LocalTransform>\r\n</Object>\r\n";
    CXMLINode element(text.c_str());
    m_world->_FindLoader(element)(element, Root());
    auto* deck = static_cast<CTransformationNode*>(Root()->FirstObj());
    ASSERT_NE(nullptr, deck);
    EXPECT_TRUE(deck->PivotTrfm().IsIdentity());
    EXPECT_EQ(9.0f, deck->LocalTrfm().m[3][1]);
    EXPECT_EQ(0.0f, deck->SpcExt().x);
    // The element has no "Flags", so the bit comes from the matrices themselves: the pivot stayed
    // the identity, while the local matrix was read and did not.
    EXPECT_EQ(CBaseObject::FLAG_PIVOT_IDENTITY, deck->_Flags());
}

TEST_F(SceneFileTest, AFileNestedDeeperThanAnySceneIsRefused)
{
    // Each level adds two elements, an object and its list, so 500 levels nest more than a
    // thousand elements deep and still have to load. "N0" is the outermost node and the last
    // number the innermost.
    const auto nested = [](int levels)
    {
        std::string open, close;
        for (int i = 0; i < levels; ++i)
        {
            open += "<Object Type=\".?AVCTransformationNode@@\" Name=\"N" + std::to_string(i) +
                    "\">\r\n<AttachedObjects>\r\n";
            // The closing text is the same at every level, so it can be appended in the same loop
            // without reversing the order.
            close += "</AttachedObjects>\r\n</Object>\r\n";
        }
        return SceneDocument(" Version=\"2.00\"", SceneRootBody(open + SceneProbe("Deep") + close));
    };
    WriteFile("deep.xml", nested(500));
    m_world->LoadScene("deep.xml", Root());
    EXPECT_EQ(1, CSceneProbe::s_live);
    // A path need not start at the root: the innermost node and the object's name are enough to
    // find it.
    const CBaseObject* deep =
        dynamic_cast<CBaseObject*>(m_world->FindObject("N499|Deep", nullptr, NGantrova::RTTI_BASEOBJECT));
    ASSERT_NE(nullptr, deep);
    // Checks the chain over all 500 levels, from the outermost node down to the probe, and so that
    // no level was dropped on the way.
    EXPECT_TRUE(deep->_IsChildOf(static_cast<CTransformationNode*>(
        dynamic_cast<CBaseObject*>(m_world->FindObject("N0", nullptr, NGantrova::RTTI_TRANSFORMATIONNODE)))));
    m_world->Reset();

    // Four times as deep as the text accepted above, with the same structure, so only the depth
    // can be the reason for the refusal.
    WriteFile("deeper.xml", nested(2000));
    const SResrcError error = LoadError("deeper.xml", Root());
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_NE(std::string::npos, error.info.find("nested deeper than 1000 levels")) << error.info;
    ExpectNothingLoaded("deeper.xml", "deeper");
}

TEST_F(SceneFileTest, ObjectsOfResourcesAreMadeByTheirDataType)
{
    NMeshWriter::SObject seven = NMeshWriter::SamplePlainMesh();
    // A readable plain mesh in all but its type number, so the refusal has to come from the
    // creator's choice by data type.
    seven.dataType = 7;
    const std::pair<const char*, NMeshWriter::SObject> files[] = {{"plain.3do", NMeshWriter::SamplePlainMesh()},
                                                                  {"skinned.3do", NMeshWriter::SampleSkinnedMesh()},
                                                                  {"pm.3do", NMeshWriter::SampleProgressiveMesh()},
                                                                  {"blend.3do", NMeshWriter::SampleBlendShape()},
                                                                  {"bsp.3do", NMeshWriter::SampleBspMesh()},
                                                                  {"seven.3do", seven}};
    for (const auto& [name, object] : files)
        m_files.Add(name, NMeshWriter::WriteObject(object));
    // Mounted once after all files have been added, as none of them is needed before.
    m_files.Mount();

    struct SCreatorCase
    {
        int typeId;
        const char* resource;
        long id; // -1: an engine exception without an error id
        std::string info;
        // Where false, only the end of the message is compared, since what stands before it comes
        // from a deeper layer.
        bool whole = true; // else the info ends so
    };
    const std::string hull = "WorldName: Hull\n";
    // A progressive mesh (data type 3, of which the creator makes nothing) cannot be read here, as the Direct3D
    // layer offers no progressive meshes: its refusal passes through the creator.
    const SCreatorCase cases[] = {
        {17, "pm.3do", -1, "File: pm.3do\n" + hull, false},
        {21, "pm.3do", -1, "File: pm.3do\n" + hull, false},
        {17, "seven.3do", NGantrova::INVALID_FILE, "3D object data type: 7 is unknown.\n" + hull},
        {17, "absent.3do", NGantrova::RESRC_NOT_FOUND, "File: absent.3do\n" + hull},
        {17, nullptr, NGantrova::RESRC_NOT_FOUND, "File: \n" + hull},
        {21, "skinned.3do", NGantrova::INVALID_FILE, "CRadMesh can only be used with meshes !" + hull},
        {21, "seven.3do", NGantrova::INVALID_FILE, "CRadMesh can only be used with meshes !" + hull},
        {35, "seven.3do", NGantrova::INVALID_FILE, hull},
        // A lightmapped mesh makes its coordinate streams on the device, which this world has not.
        {21, "plain.3do", -1, "No Direct3D device has been created\n" + hull, false},
        {35, "plain.3do", NGantrova::INVALID_FILE, hull},
    };
    for (const SCreatorCase& c : cases)
    {
        // All three records are built, but only the one that fits the type id is handed over. The
        // pointer is untyped, so the compiler would not notice a wrong pairing.
        NGantrova::SCreate3DObject object{Root(), c.resource, "Mast"};
        NGantrova::SCreateRadMesh rad{Root(), c.resource, "Mast"};
        NGantrova::SCreateBlendShape blend{Root(), c.resource};
        const void* record = c.typeId == 17   ? static_cast<const void*>(&object)
                             : c.typeId == 21 ? static_cast<const void*>(&rad)
                                              : static_cast<const void*>(&blend);
        const SResrcError error = CatchResrcError([&] { m_world->CreateObject("Hull", c.typeId, record); });
        const std::string what = std::to_string(c.typeId) + " " + (c.resource ? c.resource : "(null)");
        EXPECT_TRUE(error.thrown) << what;
        EXPECT_EQ(c.id, error.id) << what;
        if (c.whole)
        {
            EXPECT_EQ(c.info, error.info) << what;
        }
        else
        {
            // Takes as many characters from the end as are expected. For "File: pm.3do" with the
            // hull's line that is 13 + 16 = 29. The minimum keeps the start from wrapping below
            // zero when the message is shorter than that.
            EXPECT_EQ(c.info, error.info.substr(error.info.size() - std::min(error.info.size(), c.info.size())))
                << what << ": " << error.info;
        }
        // The creator's handle is given back in every case.
        if (c.resource)
        {
            EXPECT_FALSE(m_files.Manager().IsLoaded(c.resource)) << what;
        }
        // A creator that fails must leave neither an object in the tree nor a count behind, so
        // each case starts from an empty world.
        EXPECT_EQ(nullptr, Root()->FirstObj()) << what;
        EXPECT_EQ(0u, m_world->_ObjectCount()) << what;
    }

    // A plain mesh becomes a CMesh named by the record, which keeps a reference of its own to the resource.
    NGantrova::SCreate3DObject plain{Root(), "plain.3do", "Mast"};
    IBaseObject* mesh = m_world->CreateObject("Hull", 17, &plain);
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_MESH));
    // The name passed to CreateObject, "Hull", only appeared in the error texts above. The object
    // takes the one in the record.
    EXPECT_EQ("Mast", WorldTestName(mesh));
    EXPECT_TRUE(m_files.Manager().IsLoaded("plain.3do"));
    // The mesh holds the last reference to the resource, so deleting it also unloads the file.
    // Still being loaded just before shows that the reference was the mesh's own.
    m_world->DeleteObject(mesh);
    EXPECT_FALSE(m_files.Manager().IsLoaded("plain.3do"));

    // Skinned, BSP and blend-shape files make their classes; creator 35 names its object after the resource.
    struct SMadeCase
    {
        int typeId;
        const char* resource;
        NGantrova::RTTI kind;
        // For type 35 the record has no name field in use here, so the expected "Flag" comes from
        // the blend shape's own data.
        const char* name;
    } made[] = {{17, "skinned.3do", NGantrova::RTTI_SKINNEDMESH, "Mast"},
                {17, "bsp.3do", NGantrova::RTTI_BSPMESH, "Mast"},
                {17, "blend.3do", NGantrova::RTTI_BLENDSHAPE, "Mast"},
                {35, "blend.3do", NGantrova::RTTI_BLENDSHAPE, "Flag"}};
    for (const SMadeCase& c : made)
    {
        NGantrova::SCreate3DObject object{Root(), c.resource, "Mast"};
        NGantrova::SCreateBlendShape blend{Root(), c.resource};
        const void* record = c.typeId == 17 ? static_cast<const void*>(&object) : static_cast<const void*>(&blend);
        // Hides the array of the same name inside the loop body. The loop has already taken hold
        // of the array, so it goes on unaffected.
        IBaseObject* made = m_world->CreateObject("Hull", c.typeId, record);
        const std::string what = std::to_string(c.typeId) + " " + c.resource;
        ASSERT_NE(nullptr, made) << what;
        EXPECT_TRUE(made->WhoAreYou(c.kind)) << what;
        EXPECT_EQ(c.name, WorldTestName(made)) << what;
        // Deleting in each round frees the name "Mast" under the root for the next case and lets
        // the check below see the resource go.
        m_world->DeleteObject(made);
        EXPECT_FALSE(m_files.Manager().IsLoaded(c.resource)) << what;
    }
}

TEST_F(SceneFileTest, LoadersAreFoundByTheirWholeTypeText)
{
    const SResrcError unknown = CatchResrcError([&] { m_world->_FindLoader(".?AVCReflector@@"); });
    EXPECT_EQ(NGantrova::UNKNOWN, unknown.id);
    EXPECT_EQ("", unknown.info);
    // The text lacks only the closing "@@". Being the beginning of a registered type is not
    // enough.
    EXPECT_EQ(NGantrova::UNKNOWN, CatchResrcError([&] { m_world->_FindLoader(".?AVCSceneProbe"); }).id);
    // Null is an allowed argument and is answered like an unknown type.
    EXPECT_EQ(NGantrova::UNKNOWN, CatchResrcError([&] { m_world->_FindLoader(nullptr); }).id);
    // Loaders are plain function pointers, so the one found can be compared with the one
    // registered.
    EXPECT_EQ(&CSceneProbe::Load, m_world->_FindLoader(CSceneProbe::kTypeText));

    // A second loader for a type text replaces the first.
    static int s_replaced = 0;
    // The lambda has to stay without captures to convert to a function pointer, which is why the
    // counter is static. The replacement ends with this test's world, as the next test registers
    // its own.
    m_world->_RegisterLoader(CSceneProbe::kTypeText,
                             [](CXMLINode& element, CTransformationNode* parent) -> CBaseObject*
                             {
                                 ++s_replaced;
                                 return CSceneProbe::Load(element, parent);
                             });
    Archive("probe.xml", SceneDocument(" Version=\"2.00\"", SceneProbe("A")));
    m_world->LoadScene("probe.xml", Root());
    // One call for one object, and one probe alive: the replaced loader did not run beside the new
    // one.
    EXPECT_EQ(1, s_replaced);
    EXPECT_EQ(1, CSceneProbe::s_live);
}

TEST(WorldClock, StartsFromTheResourceManagersTimeWithTheTimingDefaults)
{
    NWin32::CManualClock clock(1000);
    // Installed before the resource manager is made, because the manager takes its starting time
    // from it.
    NWin32::SetClock(&clock);
    auto* resources = new CResrcManager(2, 0x01000000);
    clock.Advance(250);
    // The manager's time moves on only with this call. It counts from the manager's start, so it
    // is 1250 - 1000 = 250.
    resources->UpdateTime();
    auto* world = new CWorldManager();
    // The world takes over the manager's time of 250, not the clock's 1250.
    EXPECT_EQ(250u, world->_LastClock());
    EXPECT_EQ(40u, world->StepLength());
    EXPECT_EQ(0u, world->StepTime());
    EXPECT_EQ(0u, world->WorldTime());
    EXPECT_EQ(0xFFFFFFFFu, world->_CurrentTime());
    EXPECT_FALSE(world->_FixedTiming());
    EXPECT_EQ(40u, world->_FixedFrameTime());
    EXPECT_EQ(1u, world->_MinFrameTime());
    EXPECT_EQ(1000u, world->_MaxFrameTime());
    // The world goes before the resource manager it was started from, in the reverse order of
    // their making.
    delete world;
    delete resources;
    // The clock is a local object, so it has to be taken out before the test returns and the
    // pointer to it goes stale.
    NWin32::SetClock(nullptr);
}
} // namespace
