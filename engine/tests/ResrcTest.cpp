/*
 * Exercises the resource manager: sharing by name and type, reference counts, base folders, error
 * reports, memory budgets with eviction, and its clock. Most cases run on a fixture whose manager
 * reads a manual clock and asks creators that log the names they receive, so a test decides which
 * names exist and what time it is. Test textures report a chosen size when made resident, which
 * lets accounting and eviction be checked in plain numbers. References taken with GetResource,
 * FindOpen or a handle have to be given back, because a manager reports and destroys whatever is
 * still open when it ends. The remaining cases cover resource copies and the small helpers for
 * padding and headers.
 */
#include "ErrorDataBase.h"
#include "GenericException.h"
#include "ManagedResrc.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "ResrcButtler.h"
#include "ResrcManager.h"
#include "ResrcUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
// Engine type ids without an engine creator of their own, free for the tests.
constexpr unsigned kTestType = 18;
constexpr unsigned kOtherType = 10;
// A type id for the tests' textures, free as well.
constexpr unsigned kTextureType = 30;

// Names in the order CreateNamed received them, failed attempts included. It outlives a single
// test, so the fixture clears it.
std::vector<std::string> s_asked;
// Names that CreateNamed accepts. An empty list accepts every name, so a test that wants nothing
// found has to put in some name it does not request, such as "nothing".
std::vector<std::string> s_present;

// A resource that owns a copy of its name, as the file resources do.
CBaseResrc* CreateNamed(ArchiveHandle, const char* name, void*)
{
    // Logged before the presence check, so a refused name is on record too; the base folder tests
    // read the order of attempts from it.
    s_asked.push_back(name);
    if (!s_present.empty())
    {
        // The comparison is exact in case and slashes, unlike the manager's own lookup, so the
        // list must hold the very string the manager passes on.
        bool found = false;
        for (const std::string& present : s_present)
            found = found || present == name;
        if (!found)
            return nullptr;
    }
    // FLAG_OWNS_NAME hands the strdup buffer to the resource, which frees it.
    return new CBaseResrc(strdup(name), CBaseResrc::FLAG_OWNS_NAME);
}

// A managed resource with a chosen size. It starts suspended, Ping makes it resident through
// MakeDeviceObjects, and the size returned there is what the tests find in the manager's inUse
// count.
class CTestTexture : public CManagedResrc
{
public:
    CTestTexture(const char* name, unsigned size) : CManagedResrc(strdup(name), 0, FLAG_OWNS_NAME), m_size(size) {}
    // The count is static because the object is gone when a test wants to know. It runs on from
    // test to test, so compare differences, not absolute values.
    ~CTestTexture() override { ++s_destroyed; }

    // Made resident at the manager's time `now`.
    void Resume(CResrcManager& manager, NWin32::CManualClock& clock, unsigned now)
    {
        // The order matters: the manager's time moves only in UpdateTime, and Ping notes that time
        // as the last use. Pinging first would record the previous time.
        clock.Set(now);
        manager.UpdateTime();
        Ping();
    }

    // Bytes reported on each make; the same value comes back after a suspension and a new Resume.
    unsigned m_size;
    int m_makes = 0;
    int m_suspends = 0;
    static int s_destroyed;

protected:
    unsigned MakeDeviceObjects() override
    {
        // Counts real makes, so a test can tell a Ping that only notes the time from one that
        // rebuilds.
        ++m_makes;
        return m_size;
    }
    void FreeDeviceObjects() override { ++m_suspends; }
};
int CTestTexture::s_destroyed = 0;

// The third argument of GetResource arrives here as parameters: a pointer to an unsigned size, or
// null for 100 bytes. It neither logs the name nor consults s_present, so creation succeeds for
// whatever name is asked.
CBaseResrc* CreateTexture(ArchiveHandle, const char* name, void* parameters)
{
    return new CTestTexture(name, parameters ? *static_cast<unsigned*>(parameters) : 100);
}

// Engine exceptions are thrown as pointers and let go through their own Delete, so a unique_ptr
// needs this in place of plain delete.
struct SResrcDeleter
{
    void operator()(NGantrova::IBaseException* e) const { e->Delete(); }
};

// Runs the call, expects an engine error of the id and gives back its info text.
template <class F> std::string ExpectError(unsigned id, F&& call)
{
    // Only CGenericException pointers are caught; anything else passes through to the test
    // framework.
    try
    {
        call();
    }
    catch (CGenericException* e)
    {
        // Taken over before the checks, so the exception is let go on leaving the block; the info
        // text is copied into the returned string before that happens.
        std::unique_ptr<CGenericException, SResrcDeleter> owned(e);
        EXPECT_EQ(id, e->ErrorCode());
        // rfind with position 0 can match only at the start, which makes this a prefix test; what
        // follows the L is left open.
        EXPECT_EQ(0u, std::string(e->StrThrower()).rfind("Resource\\ResrcManager L", 0)) << e->StrThrower();
        return e->InfoText();
    }
    // Reached when the call returned without throwing. The failure does not stop the test, and the
    // caller goes on with an empty text.
    ADD_FAILURE() << "no engine error " << id;
    return std::string();
}

// Puts a simulated clock behind the manager's time for as long as it lives.
struct SInstalledClock
{
    // Keeps a pointer to the clock, not a copy, so the clock must outlive this object.
    explicit SInstalledClock(NWin32::IClock& clock) { NWin32::SetClock(&clock); }
    // Sets no clock at all instead of the one before, so installations do not nest.
    ~SInstalledClock() { NWin32::SetClock(nullptr); }
};

// Gives each test a fresh manager with two registered types that share one creator, and empty
// global lists.
class ResrcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These lists are globals; names left from an earlier test would change what exists and
        // how many requests are counted.
        s_asked.clear();
        s_present.clear();
        m_manager.RegisterType(kTestType, CreateNamed);
        m_manager.RegisterType(kOtherType, CreateNamed);
    }

    // Members are built in this order and destroyed in reverse. The clock has to be installed
    // before the manager is built, as the manager counts from its start, and it stays installed
    // until the manager is gone.
    CErrorDataBase m_table;
    NWin32::CManualClock m_clock;
    SInstalledClock m_installed{m_clock};
    CResrcManager m_manager{2, 0x0A000000};
};
} // namespace

// Lookup ignores case and treats both slashes as equal. The creator is asked once, since the
// second request is answered from the open resources with one more reference.
TEST_F(ResrcTest, NamesDifferingInCaseAndSlashShareOneObject)
{
    CBaseResrc* a = m_manager.GetResource("Ships\\Hull.vyr", kTestType, nullptr, false);
    CBaseResrc* b = m_manager.GetResource("ships/hull.VYR", kTestType, nullptr, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2u, a->RefCount());
    EXPECT_EQ(kTestType, a->TypeId());
    EXPECT_EQ(1u, s_asked.size());
    EXPECT_TRUE(m_manager.IsLoaded("SHIPS/HULL.vyr"));
    // Both pointers name one object, so this drops the count from 2 to 1 and b stays valid.
    m_manager.Release(a);
    EXPECT_EQ(1u, b->RefCount());
    m_manager.Release(b);
    EXPECT_FALSE(m_manager.IsLoaded("Ships\\Hull.vyr"));
}

// An open resource is identified by name and type together, so releasing one leaves the count of
// the other alone.
TEST_F(ResrcTest, OneNameUnderTwoTypesIsTwoResources)
{
    CBaseResrc* a = m_manager.GetResource("sail.vyr", kTestType, nullptr, false);
    CBaseResrc* b = m_manager.GetResource("sail.vyr", kOtherType, nullptr, false);
    EXPECT_NE(a, b);
    EXPECT_EQ(1u, a->RefCount());
    EXPECT_EQ(1u, b->RefCount());
    // Back to the first type in another case: the same object, now with two references, hence the
    // two releases of a below.
    EXPECT_EQ(a, m_manager.GetResource("SAIL.vyr", kTestType, nullptr, false));
    EXPECT_EQ(2u, a->RefCount());
    m_manager.Release(a);
    m_manager.Release(a);
    m_manager.Release(b);
}

// FindOpen answers from the open resources alone. A hit counts as a reference the caller must
// release; a miss returns null without asking a creator.
TEST_F(ResrcTest, FindOpenAddsAReferenceToAnOpenResourceAndCreatesNothing)
{
    CBaseResrc* sail = m_manager.GetResource("sail.vyr", kTestType, nullptr, false);
    const std::size_t asked = s_asked.size();
    struct SCase
    {
        const char* name;
        unsigned type;
        CBaseResrc* found;
    };
    // The shortened "sail.vy" shows that the whole name must match, not a beginning of it. A null
    // name is a plain miss.
    const SCase cases[] = {{"sail.vyr", kTestType, sail},    {"sail.vy", kTestType, nullptr},
                           {"Sail.VYR", kTestType, sail},    {"sail.vyr", kOtherType, nullptr},
                           {"mast.vyr", kTestType, nullptr}, {nullptr, kTestType, nullptr}};
    // Follows the expected count: 1 from GetResource, then one more for each of the two hits, so 3
    // after the loop.
    unsigned references = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.found, m_manager.FindOpen(c.name, c.type));
        if (c.found)
            ++references;
        EXPECT_EQ(references, sail->RefCount());
    }
    EXPECT_EQ(asked, s_asked.size()) << "no creator was asked";
    EXPECT_FALSE(m_manager.IsLoaded("mast.vyr"));
    // Releases three times, once per reference. The unsigned counter wraps at the last test of the
    // condition and is not read afterwards.
    while (references-- > 0)
        m_manager.Release(sail);
    EXPECT_FALSE(m_manager.IsLoaded("sail.vyr"));
    EXPECT_EQ(nullptr, m_manager.FindOpen("sail.vyr", kTestType)) << "a released resource is not open";
}

// A true fourth argument makes a new object even though one of that name and type is open. Both
// are then entries under the same key.
TEST_F(ResrcTest, UniqueRequestsMakeASecondObject)
{
    CBaseResrc* shared = m_manager.GetResource("flag.vyr", kTestType, nullptr, false);
    CBaseResrc* unique = m_manager.GetResource("flag.vyr", kTestType, nullptr, true);
    EXPECT_NE(shared, unique);
    EXPECT_EQ(1u, unique->RefCount());
    EXPECT_EQ(2u, s_asked.size());
    m_manager.Release(shared);
    EXPECT_TRUE(m_manager.IsLoaded("flag.vyr"));
    // The shared lookup now finds the unique one, the only entry left.
    EXPECT_EQ(unique, m_manager.GetResource("flag.vyr", kTestType, nullptr, false));
    // Two releases, one for the unique request and one for the shared lookup that found the same
    // object.
    m_manager.Release(unique);
    m_manager.Release(unique);
    EXPECT_FALSE(m_manager.IsLoaded("flag.vyr"));
}

// A name is tried as given first, and only if that fails with the type's base folder in front. A
// hit at the first try ends the search.
TEST_F(ResrcTest, BaseFolderIsTriedAfterTheGivenName)
{
    m_manager.SetTypePath(kTestType, "Ships\\");
    s_present = {"Ships\\hull.vyr"};
    // CreateNamed refuses "hull.vyr", then accepts "Ships\\hull.vyr".
    CBaseResrc* hull = m_manager.GetResource("hull.vyr", kTestType, nullptr, false);
    EXPECT_EQ((std::vector<std::string>{"hull.vyr", "Ships\\hull.vyr"}), s_asked);
    // The resource carries the name it was found under, not the one requested; StripBasePath leads
    // back to the short form.
    EXPECT_STREQ("Ships\\hull.vyr", hull->ResrcName());
    EXPECT_EQ("hull.vyr", m_manager.StripBasePath(hull->ResrcName(), kTestType));
    // Stripping compares case, unlike the lookup of open resources, so a folder in lower case
    // stays.
    EXPECT_EQ("ships\\hull.vyr", m_manager.StripBasePath("ships\\hull.vyr", kTestType));
    m_manager.Release(hull);

    s_asked.clear();
    s_present = {"deck.vyr"};
    CBaseResrc* deck = m_manager.GetResource("deck.vyr", kTestType, nullptr, false);
    EXPECT_EQ(std::vector<std::string>{"deck.vyr"}, s_asked);
    m_manager.Release(deck);

    s_asked.clear();
    // Neither attempt asks for this name, so both fail and the request throws.
    s_present = {"nothing"};
    const std::string info =
        ExpectError(NGantrova::RESRC_NOT_FOUND, [&] { m_manager.GetResource("mast.vyr", kTestType, nullptr, false); });
    // The error gives the requested name, not the last one tried. The whole text is compared, so
    // rewording the message means changing this too.
    EXPECT_EQ("File: mast.vyr\nImage/Texture format must be >.VYR<, ohter formats are INVALID !!!\n", info);
    EXPECT_EQ((std::vector<std::string>{"mast.vyr", "Ships\\mast.vyr"}), s_asked);
}

// Without a base folder a shared request reports just the file name, while a unique one adds the
// format line.
TEST_F(ResrcTest, MissingFileWithoutBaseFolder)
{
    s_present = {"nothing"};
    EXPECT_EQ("File: mast.vyr\n", ExpectError(NGantrova::RESRC_NOT_FOUND,
                                              [&] { m_manager.GetResource("mast.vyr", kTestType, nullptr, false); }));
    EXPECT_EQ(
        "File: mast.vyr\nImage/Texture format must be >.VYR<, ohter formats are INVALID !!!\n",
        ExpectError(NGantrova::RESRC_NOT_FOUND, [&] { m_manager.GetResource("mast.vyr", kTestType, nullptr, true); }));
    // A failed request leaves no entry behind.
    EXPECT_FALSE(m_manager.IsLoaded("mast.vyr"));
}

// A type above 24 can be registered and used, but a folder set for it has no effect: nothing is
// stripped and no second name is tried. Type 24 still takes one.
TEST_F(ResrcTest, TypePathAboveTheLastEngineTypeIsIgnored)
{
    m_manager.RegisterType(25, CreateNamed);
    m_manager.SetTypePath(25, "Ships\\");
    EXPECT_EQ("Ships\\hull.vyr", m_manager.StripBasePath("Ships\\hull.vyr", 25));
    s_present = {"nothing"};
    EXPECT_EQ("File: hull.vyr\n",
              ExpectError(NGantrova::RESRC_NOT_FOUND, [&] { m_manager.GetResource("hull.vyr", 25, nullptr, false); }));
    EXPECT_EQ(std::vector<std::string>{"hull.vyr"}, s_asked);

    m_manager.SetTypePath(24, "terrain\\");
    EXPECT_EQ("coast.vyr", m_manager.StripBasePath("terrain\\coast.vyr", 24));
}

// An unregistered type fails alike for shared and unique requests. Registering a type twice is
// refused, also for 22, which the manager has without the test's doing.
TEST_F(ResrcTest, TypeErrors)
{
    EXPECT_EQ("Resrc: ropes.vyrType: 99\n", ExpectError(NGantrova::UNKNOWN_RESRC_TYPE, [&]
                                                        { m_manager.GetResource("ropes.vyr", 99, nullptr, false); }));
    EXPECT_EQ("Resrc: ropes.vyrType: 99\n", ExpectError(NGantrova::UNKNOWN_RESRC_TYPE, [&]
                                                        { m_manager.GetResource("ropes.vyr", 99, nullptr, true); }));
    EXPECT_EQ("Type: 18\n", ExpectError(NGantrova::RESRCTYPE_ALREADY_REGISTERED,
                                        [&] { m_manager.RegisterType(kTestType, CreateNamed); }));
    EXPECT_EQ("Type: 22\n",
              ExpectError(NGantrova::RESRCTYPE_ALREADY_REGISTERED, [&] { m_manager.RegisterType(22, CreateNamed); }));
    // A null name is not an error; it gives null even for a registered type.
    EXPECT_EQ(nullptr, m_manager.GetResource(nullptr, kTestType, nullptr, false));
}

TEST_F(ResrcTest, NullResource)
{
    // A writable array, not a literal, so its contents can be changed under the resource.
    char name[] = "NullResrc";
    CBaseResrc* null = m_manager.GetResource(name, 22, nullptr, false);
    ASSERT_NE(nullptr, null);
    // Suspended, with a name of its own: the caller's buffer may change or go.
    EXPECT_EQ(unsigned(CBaseResrc::FLAG_SUSPENDED | CBaseResrc::FLAG_OWNS_NAME), null->Flags());
    EXPECT_TRUE(null->IsSuspended());
    // Nine characters like the old text, so it fits with its terminator.
    std::strcpy(name, "Renamed!!");
    EXPECT_STREQ("NullResrc", null->ResrcName());
    // The lookup must not depend on the caller's buffer either: the old name is still found and
    // the new one is not.
    EXPECT_TRUE(m_manager.IsLoaded("NullResrc"));
    EXPECT_FALSE(m_manager.IsLoaded("Renamed!!"));
    EXPECT_EQ(null, m_manager.GetResource("NullResrc", 22, nullptr, false));
    m_manager.Release(null);
    m_manager.Release(null);
    EXPECT_FALSE(m_manager.IsLoaded("NullResrc"));
}

// The archive can be exchanged only while nothing is open. The error lists the open names in
// sorted order, so A comes before b although b was opened first.
TEST_F(ResrcTest, ChangingTheArchiveWithOpenResourcesThrowsAndListsThem)
{
    CBaseResrc* b = m_manager.GetResource("b.vyr", kTestType, nullptr, false);
    CBaseResrc* a = m_manager.GetResource("A.vyr", kOtherType, nullptr, false);
    const ArchiveHandle before = m_manager.Archive();
    // Only its address matters, as a handle different from the current one; the test's creators
    // ignore the handle.
    int other = 0;
    EXPECT_EQ("A.vyr\nb.vyr\n", ExpectError(NGantrova::RESRC_MAP_NOT_EMPTY,
                                            [&] { m_manager.SetArchive(reinterpret_cast<ArchiveHandle>(&other)); }));
    // The refused change leaves the old archive in place.
    EXPECT_EQ(before, m_manager.Archive());
    m_manager.Release(a);
    m_manager.Release(b);
    m_manager.SetArchive(reinterpret_cast<ArchiveHandle>(&other));
    EXPECT_EQ(reinterpret_cast<ArchiveHandle>(&other), m_manager.Archive());
    // Put back because the fixture's manager outlives the local variable whose address it holds.
    m_manager.SetArchive(before);
}

TEST_F(ResrcTest, BudgetZeroEvictsEveryOtherResident)
{
    m_manager.RegisterType(kTextureType, CreateTexture);
    // Memory type 0 gets a budget of 0 bytes, so any resident texture exceeds it. The one just
    // made is spared, or nothing could ever be used.
    m_manager.SetMemTypeInfo(0, 0);
    std::vector<CTestTexture*> textures;
    for (const char* name : {"t1.vyr", "t2.vyr", "t3.vyr"})
    {
        auto* texture = static_cast<CTestTexture*>(m_manager.GetResource(name, kTextureType, nullptr, false));
        // The same time for all three, so it is not a later last use that spares the newest.
        texture->Resume(m_manager, m_clock, 0);
        textures.push_back(texture);
        // After t2, for instance, t1 must be suspended and t2 resident; the count stays at one
        // texture's 100 bytes.
        for (CTestTexture* earlier : textures)
            EXPECT_EQ(earlier != texture, earlier->IsSuspended() != 0) << name;
        EXPECT_EQ(100u, m_manager.MemTypeInfo(0)->inUse);
    }
    for (CTestTexture* texture : textures)
        m_manager.Release(texture);
    EXPECT_EQ(0u, m_manager.MemTypeInfo(0)->inUse);
}

// Eviction goes by last use, not by order of creation, and returns the bytes it freed.
TEST_F(ResrcTest, EvictionTakesTheLeastRecentlyUsedFirst)
{
    m_manager.RegisterType(kTextureType, CreateTexture);
    std::vector<CTestTexture*> textures;
    // The times run out of step with the indexes: from oldest to newest use the order is 1, 3, 0,
    // 2.
    const unsigned lastUse[] = {30, 10, 40, 20};
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "t" + std::to_string(i);
        auto* texture = static_cast<CTestTexture*>(m_manager.GetResource(name.c_str(), kTextureType, nullptr, false));
        texture->Resume(m_manager, m_clock, lastUse[i]);
        textures.push_back(texture);
    }
    EXPECT_EQ(400u, m_manager.MemTypeInfo(0)->inUse);
    // Freeing texture 1 gives 100 bytes, short of 150, so texture 3 goes as well. Whole resources
    // are freed, so the result of 200 may exceed the request.
    EXPECT_EQ(200u, m_manager.Evict(0, 150));
    EXPECT_TRUE(textures[1]->IsSuspended());
    EXPECT_TRUE(textures[3]->IsSuspended());
    EXPECT_FALSE(textures[0]->IsSuspended());
    EXPECT_FALSE(textures[2]->IsSuspended());
    EXPECT_EQ(200u, m_manager.MemTypeInfo(0)->inUse);
    // Asking for more than is resident frees what there is and reports that amount; with nothing
    // left the answer is 0.
    EXPECT_EQ(200u, m_manager.Evict(0, 1000));
    EXPECT_EQ(0u, m_manager.Evict(0, 1));
    EXPECT_EQ(0u, m_manager.MemTypeInfo(0)->inUse);
    for (CTestTexture* texture : textures)
        m_manager.Release(texture);
}

// The last release gives the bytes back to the account without an explicit Suspend, then destroys
// the object. The pointer must not be used after that.
TEST_F(ResrcTest, ReleaseSuspendsAResidentResourceBeforeDestroyingIt)
{
    m_manager.RegisterType(kTextureType, CreateTexture);
    unsigned size = 64;
    auto* texture = static_cast<CTestTexture*>(m_manager.GetResource("t.vyr", kTextureType, &size, false));
    texture->Resume(m_manager, m_clock, 0);
    EXPECT_EQ(64u, m_manager.MemTypeInfo(0)->inUse);
    // Read just before the release, since the static count includes textures from earlier tests.
    const int destroyed = CTestTexture::s_destroyed;
    m_manager.Release(texture);
    EXPECT_EQ(destroyed + 1, CTestTexture::s_destroyed);
    EXPECT_EQ(0u, m_manager.MemTypeInfo(0)->inUse);
}

// Flag 1 and the last use follow the resource through its life, whatever its kind.
TEST_F(ResrcTest, PingAndSuspendKeepFlagOneAndTheLastUse)
{
    m_manager.RegisterType(kTextureType, CreateTexture);
    unsigned size = 64;
    auto* texture = static_cast<CTestTexture*>(m_manager.GetResource("t.vyr", kTextureType, &size, false));
    EXPECT_TRUE(texture->IsSuspended()) << "a managed resource starts suspended";
    EXPECT_EQ(0u, texture->MemorySize());

    texture->Resume(m_manager, m_clock, 70);
    EXPECT_FALSE(texture->IsSuspended());
    EXPECT_EQ(70u, texture->LastUse());
    EXPECT_EQ(64u, texture->MemorySize());
    EXPECT_EQ(64u, m_manager.MemTypeInfo(0)->inUse);

    // A resident resource only notes the time; nothing is made again.
    texture->Resume(m_manager, m_clock, 90);
    EXPECT_EQ(90u, texture->LastUse());
    EXPECT_EQ(1, texture->m_makes);
    EXPECT_EQ(64u, m_manager.MemTypeInfo(0)->inUse);

    // An explicit Suspend frees the device objects and returns the bytes, but the resource stays
    // open and can be made again, as the next Resume shows.
    texture->Suspend();
    EXPECT_TRUE(texture->IsSuspended());
    EXPECT_EQ(0u, texture->MemorySize());
    EXPECT_EQ(0u, m_manager.MemTypeInfo(0)->inUse);
    EXPECT_EQ(1, texture->m_suspends);

    texture->Resume(m_manager, m_clock, 120);
    EXPECT_FALSE(texture->IsSuspended());
    EXPECT_EQ(2, texture->m_makes);
    EXPECT_EQ(64u, m_manager.MemTypeInfo(0)->inUse);
    m_manager.Release(texture);
}

// Memory that is locked or drawn from must not be freed under its user: eviction passes over it, and the
// budget stays exceeded while only pinned memory is left.
TEST_F(ResrcTest, EvictionPassesOverPinnedResources)
{
    m_manager.RegisterType(kTextureType, CreateTexture);
    // Room for two textures of 100 bytes; the third brings the total to 300.
    m_manager.SetMemTypeInfo(0, 250);
    std::vector<CTestTexture*> textures;
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "p" + std::to_string(i);
        textures.push_back(
            static_cast<CTestTexture*>(m_manager.GetResource(name.c_str(), kTextureType, nullptr, false)));
    }
    textures[0]->Resume(m_manager, m_clock, 10);
    textures[1]->Resume(m_manager, m_clock, 20);
    {
        // The pin lasts as long as this object, so the block's end lets go of it.
        CResrcPin pin(textures[0]);
        EXPECT_TRUE(textures[0]->IsPinned());
        // 300 bytes over a budget of 250: the least recently used one is pinned, so the next one goes.
        textures[2]->Resume(m_manager, m_clock, 30);
        EXPECT_FALSE(textures[0]->IsSuspended());
        EXPECT_TRUE(textures[1]->IsSuspended());
        EXPECT_FALSE(textures[2]->IsSuspended());

        // Only pinned memory left to free: the budget is exceeded, nothing pinned is suspended.
        CResrcPin other(textures[2]);
        // Resuming texture 1 takes the total back to 300 while textures 0 and 2 are pinned and the
        // newcomer is itself spared.
        textures[1]->Resume(m_manager, m_clock, 40);
        EXPECT_FALSE(textures[0]->IsSuspended());
        EXPECT_FALSE(textures[1]->IsSuspended());
        EXPECT_FALSE(textures[2]->IsSuspended());
        EXPECT_EQ(300u, m_manager.MemTypeInfo(0)->inUse);
        // Asked for more than the one unpinned resource holds, eviction frees that one and stops.
        EXPECT_EQ(100u, m_manager.Evict(0, 300));
        EXPECT_TRUE(textures[1]->IsSuspended());
        EXPECT_FALSE(textures[0]->IsSuspended());
        EXPECT_FALSE(textures[2]->IsSuspended());
    }
    EXPECT_FALSE(textures[0]->IsPinned());
    // Let go, the oldest is evicted first again.
    EXPECT_EQ(100u, m_manager.Evict(0, 50));
    EXPECT_TRUE(textures[0]->IsSuspended());
    for (CTestTexture* texture : textures)
        m_manager.Release(texture);
}

// A handle finds the manager by itself, takes one reference on construction or copy, and gives it
// back when it is destroyed or assigned over.
TEST_F(ResrcTest, ButtlerHoldsOneReference)
{
    CBaseResrc* resource = m_manager.GetResource("obj.3do", kTestType, nullptr, false);
    {
        using CButtler = CResrcButtler<CBaseResrc, kTestType, 0>;
        // Opens by name, so the difference in case still leads to the object already open.
        CButtler handle("OBJ.3do");
        EXPECT_EQ(resource, handle.Get());
        EXPECT_EQ(2u, resource->RefCount());
        CButtler copy(handle);
        EXPECT_EQ(3u, resource->RefCount());
        // Self-assignment must leave the count at 3; a release without a matching new reference
        // would lose one.
        copy = copy;
        EXPECT_EQ(3u, resource->RefCount());
        CButtler other("other.3do");
        // Drops the old reference, 3 to 2, and takes one on the new object, 1 to 2.
        copy = other;
        EXPECT_EQ(2u, resource->RefCount());
        EXPECT_EQ(2u, other->RefCount());
    }
    // Only the reference from GetResource is left. The other object was held by handles alone, so
    // it is gone.
    EXPECT_EQ(1u, resource->RefCount());
    EXPECT_FALSE(m_manager.IsLoaded("other.3do"));
    m_manager.Release(resource);
}

// A copy of a resource that owns its name must not share the buffer: each one frees its own.
TEST(BaseResrc, CopyGetsItsOwnName)
{
    // Built on the stack without a manager, so copies and destruction are tested on their own.
    CBaseResrc original(strdup("towns\\kuesten\\coast.vyr"), CBaseResrc::FLAG_OWNS_NAME);
    CBaseResrc copy(original);
    EXPECT_STREQ(original.ResrcName(), copy.ResrcName());
    // Compares addresses: equal text in separate buffers, or both destructors would free the same
    // block.
    EXPECT_NE(original.ResrcName(), copy.ResrcName());
    EXPECT_EQ(original.Flags(), copy.Flags());

    // Assignment has a harder start than the copy, as the target already owns a name.
    CBaseResrc assigned(strdup("other"), CBaseResrc::FLAG_OWNS_NAME);
    assigned = original;
    EXPECT_STREQ(original.ResrcName(), assigned.ResrcName());
    EXPECT_NE(original.ResrcName(), assigned.ResrcName());

    // Without the owning flag the copy keeps the same pointer, which is sound for a buffer of
    // static storage such as this.
    static const char kStatic[] = "NullResrc";
    CBaseResrc borrowed(kStatic, CBaseResrc::FLAG_SUSPENDED);
    CBaseResrc borrowedCopy(borrowed);
    EXPECT_EQ(kStatic, borrowedCopy.ResrcName());
    EXPECT_EQ(borrowed._IsSuspended(), borrowedCopy.IsSuspended());
}

TEST(ResrcUtil, PadTo16AndSkipBytes)
{
    // The padding leads to the next multiple of 16: 17 needs 15 to reach 32, and 40 needs 8 to
    // reach 48. Sizes already on a multiple, 0 included, need none.
    const std::pair<unsigned, unsigned> cases[] = {{0, 0}, {16, 0}, {17, 15}, {1, 15}, {15, 1}, {40, 8}};
    for (auto [size, pad] : cases)
        EXPECT_EQ(pad, PadTo16(size)) << size;
    const unsigned char data[8] = {};
    const unsigned char* p = data;
    // SkipBytes moves the caller's pointer and also returns the new position.
    EXPECT_EQ(data + 5, SkipBytes(p, 5));
    EXPECT_EQ(data + 5, p);
}

// Only the first ten characters decide, and case counts. "VYRRES2.0X" fails at the tenth, while
// whatever follows the tenth is ignored.
TEST(ResrcUtil, VyrHeader)
{
    EXPECT_TRUE(ResourceHeaderIsVyr("VYRRES2.00\0\0\0\0\0\0"));
    EXPECT_TRUE(ResourceHeaderIsVyr("VYRRES2.00anything"));
    EXPECT_FALSE(ResourceHeaderIsVyr("VYRRES2.0X"));
    EXPECT_FALSE(ResourceHeaderIsVyr("vyrres2.00"));
}

namespace
{
// The engine library calls this program's layer (the test program exports it), so its output lands here.
class CRecordingSink : public NWin32::IMessageSink
{
public:
    // Output goes to this object as long as it lives, so it must be created before the call whose
    // output a test wants to see.
    CRecordingSink() { NWin32::SetMessageSink(this); }
    ~CRecordingSink() override { NWin32::SetMessageSink(nullptr); }
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        boxes.push_back(std::string(caption) + ": " + std::string(text));
        return 1;
    }
    // Pieces are joined without a separator; the line ends in an expected text come from the
    // caller.
    void DebugOutput(std::string_view text) override { debug += text; }

    std::vector<std::string> boxes;
    std::string debug;
};
} // namespace

TEST_F(ResrcTest, DumpListsTheOpenResources)
{
    CRecordingSink sink;
    CBaseResrc* a = m_manager.GetResource("a.vyr", kTestType, nullptr, false);
    // The result is dropped, but the call still adds a reference, so the dump shows 2 and a is
    // released twice below.
    m_manager.GetResource("A.VYR", kTestType, nullptr, false);
    CBaseResrc* null = m_manager.GetResource("NullResrc", 22, nullptr, false);
    m_manager.Dump();
    EXPECT_EQ("Name: a.vyr Type: CBaseResrc RefCount: 2\nName: NullResrc Type: CBaseResrc RefCount: 1\n", sink.debug);
    m_manager.Release(a);
    m_manager.Release(a);
    m_manager.Release(null);
}

// A manager that ends with open resources reports them in name order through a message box and
// destroys them, even though their references were not given back.
TEST_F(ResrcTest, ResourcesStillOpenAtTheEndAreReportedAndDestroyed)
{
    CRecordingSink sink;
    const int destroyed = CTestTexture::s_destroyed;
    {
        // A manager of its own in an inner block, so its destructor runs while the sink still
        // listens and before the checks.
        CResrcManager manager(2, 1000);
        manager.RegisterType(kTestType, CreateTexture);
        manager.GetResource("left.vyr", kTestType, nullptr, false);
        manager.GetResource("behind.vyr", kTestType, nullptr, false);
    }
    EXPECT_EQ((std::vector<std::string>{"Resource still open: behind.vyr", "Resource still open: left.vyr"}),
              sink.boxes);
    EXPECT_EQ(destroyed + 2, CTestTexture::s_destroyed);
}

TEST_F(ResrcTest, ClockCountsFromTheManagersStart)
{
    // Starts at 5000 to show that the manager's time counts from its construction and not from the
    // clock's zero.
    NWin32::CManualClock clock(5000);
    NWin32::SetClock(&clock);
    CResrcManager manager(2, 1000);
    clock.Advance(250);
    EXPECT_FLOAT_EQ(0.25f, manager.UpdateTime());
    EXPECT_EQ(250u, manager.TimeMs());
    EXPECT_FLOAT_EQ(0.25f, *manager.TimeSeconds());
    // Brings the time since the start to 250 + 1750 = 2000 ms, which shows once UpdateTime has
    // run.
    clock.Advance(1750);
    EXPECT_EQ(250u, manager.TimeMs()) << "only UpdateTime reads the clock";
    manager.UpdateTime();
    EXPECT_EQ(2000u, manager.TimeMs());
    // The clock is local, so it has to be uninstalled before it goes. The fixture's own installer
    // sets null again later, which changes nothing.
    NWin32::SetClock(nullptr);
}

TEST_F(ResrcTest, VisitResourcesSeesEveryOpenResourceOnceInNameOrder)
{
    // Opened as unique, so "Anchor" and "anchor" become two objects despite their equal names.
    std::vector<CBaseResrc*> opened;
    for (const char* name : {"mast", "Anchor", "keel", "anchor"})
        opened.push_back(m_manager.GetResource(name, kTestType, nullptr, true));
    // One name under a second type is a resource of its own.
    opened.push_back(m_manager.GetResource("keel", kOtherType, nullptr, false));
    std::vector<CBaseResrc*> visited;
    std::vector<std::string> names;
    m_manager.VisitResources(
        [&](CBaseResrc& resource)
        {
            visited.push_back(&resource);
            names.push_back(resource.ResrcName());
        });
    // Stops the test on a wrong count, since names.back() below needs a list that is not empty.
    ASSERT_EQ(5u, visited.size());
    for (CBaseResrc* resource : opened)
        EXPECT_EQ(1, std::count(visited.begin(), visited.end(), resource)) << resource->ResrcName();
    // Equal neighbours are allowed, as the two anchors and the two keels compare equal without
    // case.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " before " << names[i];
    EXPECT_EQ("mast", names.back());
    for (CBaseResrc* resource : opened)
        m_manager.Release(resource);
    int after = 0;
    m_manager.VisitResources([&](CBaseResrc&) { ++after; });
    EXPECT_EQ(0, after);
}
