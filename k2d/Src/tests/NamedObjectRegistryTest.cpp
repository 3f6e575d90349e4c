/*
 * Checks the name hash, the registry that shares one resource per name, the handles that count on
 * it, and the table of resource file names. Probe resources write each load, unload and
 * destruction into a record owned by the test, so ownership can be followed after the probe is
 * gone. The fixture makes a fresh registry for each test and publishes it through the library's
 * global pointer. Counts run through most tests: Acquire adds one, Release takes one off, and the
 * caller deletes the object when Release returns 0. Whatever is still registered at the end is
 * destroyed with the registry.
 */
#include "NamedObjectRegistry.h"
#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "HashName.h"
#include "LibraryGlobals.h"
#include "Resource.h"
#include "ResourceFileNames.h"
#include "ResourceRef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace NK2dLib;

namespace
{
// The hash written out again from its definition, in 64-bit arithmetic with the wrap made explicit.
std::uint32_t ReferenceHash(const std::string& name)
{
    std::uint64_t h = 0;
    for (unsigned char c : name)
    {
        // Bytes from 128 up count as negative, whatever the sign of plain char on the platform:
        // 0xE4 is 228 - 256 = -28.
        const std::int64_t b = c < 128 ? c : static_cast<std::int64_t>(c) - 256;
        // The mask comes before the modulo, because the wrap to 32 bits changes the remainder. For
        // the single byte -28 the masked sum is 4294967268, and 4294967268 - 429 * 9999991 =
        // 4971129.
        h = ((h * 64 + static_cast<std::uint64_t>(b)) & 0xFFFFFFFFu) % 9999991u;
    }
    return static_cast<std::uint32_t>(h);
}

// What a probe did, kept outside the probe so that it can be read after the destructor has run. It
// has to outlive each probe that refers to it.
struct SCalls
{
    int loads = 0;
    int unloads = 0;
    int destroyed = 0;
    std::string loadedName;
    std::uint32_t parameter = 0;
};

class CProbe : public CResource
{
public:
    // Passing false for loads makes a probe whose Load reports failure while still being counted.
    explicit CProbe(SCalls& calls, bool loads = true) : m_calls(calls), m_loads(loads) {}
    ~CProbe() override { ++m_calls.destroyed; }
    bool Load(const char* name, std::uint32_t parameter) override
    {
        ++m_calls.loads;
        // A std::string must not be built from a null pointer, so a null name is recorded as a
        // visible marker instead.
        m_calls.loadedName = name ? name : "<null>";
        m_calls.parameter = parameter;
        return m_loads;
    }
    void Unload() override { ++m_calls.unloads; }

private:
    SCalls& m_calls;
    bool m_loads;
};

// Two kinds of resource made by the registry itself, as AcquireAs makes them; what they did is counted here.
struct SKindCalls
{
    // AcquireAs makes its objects itself, so no test record can be handed to their constructors.
    // Static counters take that place, and a test has to reset them because they outlive it.
    static inline int loads = 0;
    static inline int destroyed = 0;
    static inline bool loadsWell = true;
};

// The number only makes distinct types: CKind<1> and CKind<2> behave alike but are unrelated
// classes, which is what a check of the kind has to tell apart.
template <int N> class CKind : public CResource
{
public:
    ~CKind() override { ++SKindCalls::destroyed; }
    bool Load(const char*, std::uint32_t) override
    {
        ++SKindCalls::loads;
        return SKindCalls::loadsWell;
    }
    void Unload() override {}
};
using CPageKind = CKind<1>;
using CFontKind = CKind<2>;
// Derives from the font kind, so it must pass wherever a CFontKind is asked for. Its destruction
// is counted once, by the base destructor.
class CSpecialFontKind : public CFontKind
{
};

class NamedObjectRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registry = std::make_unique<NamedObjectRegistry>();
        g_pNamedObjectRegistry = m_registry.get();
    }
    // Runs after the locals of the test body are gone. A test that leaves probes registered
    // therefore calls Shutdown itself, while its SCalls still exist; the second call from here
    // then finds nothing left to destroy.
    void TearDown() override { Shutdown(); }
    // Destroys what is still registered while the test's call records still live.
    void Shutdown()
    {
        // The global is cleared first, so it does not point at a registry that is being destroyed.
        g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
    }
    std::unique_ptr<NamedObjectRegistry> m_registry;
};
} // namespace

TEST(HashName, MatchesTheDefinition)
{
    EXPECT_EQ(HashName("a"), 97u);
    EXPECT_EQ(HashName("abc"), 403683u);   // ((97 * 64) + 98) * 64 + 99
    EXPECT_EQ(HashName("\xE4"), 4971129u); // 0xFFFFFFE4 mod 9999991: the byte counts as -28
    EXPECT_EQ(HashName(""), 0u);
    EXPECT_EQ(HashName(nullptr), 0u);
    // The names cover a change of case, enough length to wrap many times, and bytes above 127,
    // where a signed and an unsigned reading give different hashes.
    for (const char* name :
         {"scripts/default.ini", "Scripts/Default.ini", "scripts/fonts.ini.00000007",
          "a very long name that wraps the thirty-two bits many times over \xFC\xE4\xF6", "\x80\xFF\x01"})
        EXPECT_EQ(HashName(name), ReferenceHash(name)) << name;
}

TEST_F(NamedObjectRegistryTest, NullObjectsCountNothing)
{
    EXPECT_EQ(m_registry->AddRef(nullptr), 0u);
    EXPECT_EQ(m_registry->Release(nullptr), 0u);
    // A null object turns Acquire into a plain lookup: it returns what the name holds, or null.
    // Asking twice shows that the first miss left no empty entry behind.
    EXPECT_EQ(m_registry->Acquire(nullptr, "scripts/default.ini", 0), nullptr);
    EXPECT_EQ(m_registry->Acquire(nullptr, "scripts/default.ini", 0), nullptr) << "the null request registered nothing";
}

TEST_F(NamedObjectRegistryTest, AcquireSharesOneObjectAndCountsEveryHolder)
{
    SCalls first, second;
    auto* resource = new CProbe(first);
    EXPECT_EQ(m_registry->Acquire(resource, "scripts/default.ini", 42), resource);
    EXPECT_EQ(first.loads, 1);
    EXPECT_EQ(first.loadedName, "scripts/default.ini");
    EXPECT_EQ(first.parameter, 42u);
    EXPECT_STREQ(resource->GetName(), "scripts/default.ini");
    EXPECT_EQ(resource->GetRefCount(), 1u);

    // Each successful lookup is a new holder, so it counts just like the first registration. The
    // count goes 1, 2, 3, 4 over the four Acquire calls and AddRef makes it 5.
    EXPECT_EQ(m_registry->Acquire(nullptr, "scripts/default.ini", 0), resource);
    EXPECT_EQ(resource->GetRefCount(), 2u);
    // Acquire takes ownership of the object passed in. Since the name is already held, the
    // newcomer is deleted without being loaded and the caller gets the registered one; only the
    // returned pointer may be used afterwards.
    EXPECT_EQ(m_registry->Acquire(new CProbe(second), "scripts/default.ini", 0), resource);
    EXPECT_EQ(second.destroyed, 1) << "the late second object is destroyed";
    EXPECT_EQ(second.loads, 0);
    // Passing the registered object itself must not be mistaken for a late duplicate, or the
    // registry would delete the object it is about to return.
    EXPECT_EQ(m_registry->Acquire(resource, "scripts/default.ini", 0), resource);
    EXPECT_EQ(resource->GetRefCount(), 4u);
    EXPECT_EQ(first.destroyed, 0);
    EXPECT_EQ(first.loads, 1) << "a shared resource loads once";
    EXPECT_EQ(m_registry->AddRef(resource), 5u);

    // Five counts are open here: four releases leave 4, 3, 2 and 1, and the fifth brings the
    // unload.
    for (std::uint32_t left : {4u, 3u, 2u, 1u})
        EXPECT_EQ(m_registry->Release(resource), left);
    EXPECT_EQ(first.unloads, 0);
    EXPECT_EQ(m_registry->Release(resource), 0u);
    EXPECT_EQ(first.unloads, 1) << "the last release unloads";
    EXPECT_EQ(first.destroyed, 0) << "the caller destroys";
    EXPECT_EQ(m_registry->Acquire(nullptr, "scripts/default.ini", 0), nullptr) << "and the name is free again";
    // The object is still alive, since the registry unloaded and forgot it but left the deletion
    // to the caller. A further release stays at 0 instead of wrapping round to a huge unsigned
    // count.
    EXPECT_EQ(m_registry->Release(resource), 0u) << "an unregistered object does not count below zero";
    delete resource;
}

// Regression: two names with one hash are two entries, each with its own resource ("Aa" and "B!":
// 65 * 64 + 97 = 66 * 64 + 33; five-letter names such as "baala" and "flcab" collide as easily).
TEST_F(NamedObjectRegistryTest, NamesThatShareAHashAreTwoEntries)
{
    for (const auto& [first, second] : {std::pair<const char*, const char*>{"Aa", "B!"}, {"baala", "flcab"}})
    {
        // The rest of the loop proves something only if the hashes really are equal, so a changed
        // hash function stops the test here.
        ASSERT_EQ(HashName(first), HashName(second)) << first;
        SCalls calls, other;
        auto* a = new CProbe(calls);
        ASSERT_EQ(m_registry->Acquire(a, first, 0), a);
        // The lookup has to compare names as well as hashes. The count checked next shows that the
        // miss did not add a holder to the wrong object.
        EXPECT_EQ(m_registry->Acquire(nullptr, second, 0), nullptr) << first << "'s object is not " << second << "'s";
        EXPECT_EQ(a->GetRefCount(), 1u);

        auto* b = new CProbe(other);
        EXPECT_EQ(m_registry->Acquire(b, second, 0), b) << second << " gets its own resource";
        EXPECT_EQ(other.loads, 1);
        EXPECT_EQ(other.loadedName, second);
        EXPECT_EQ(m_registry->Acquire(nullptr, first, 0), a);
        EXPECT_EQ(m_registry->Acquire(nullptr, second, 0), b);
        EXPECT_EQ(a->GetRefCount(), 2u);
        EXPECT_EQ(b->GetRefCount(), 2u);

        // Releasing one leaves the other registered.
        EXPECT_EQ(m_registry->Release(b), 1u);
        EXPECT_EQ(m_registry->Release(b), 0u);
        delete b;
        EXPECT_EQ(m_registry->Acquire(nullptr, second, 0), nullptr);
        EXPECT_EQ(m_registry->Acquire(nullptr, first, 0), a);
        // The count of a is 3 by now: the registration, the lookup beside b, and the lookup after
        // b had gone.
        for (int i = 0; i < 3; ++i)
            m_registry->Release(a);
        EXPECT_EQ(calls.unloads, 1);
        delete a;
    }
}

// Regression: a resource whose load failed must not stay registered and be handed out later.
TEST_F(NamedObjectRegistryTest, AFailedLoadLeavesNothingRegistered)
{
    SCalls failing, good;
    try
    {
        // The registry owns the probe from the call on, even when it throws, so nothing is deleted
        // here. The exception carries the name that could not be added.
        m_registry->Acquire(new CProbe(failing, false), "scripts/missing.ini", 0);
        FAIL() << "no exception";
    }
    catch (const CExceptionResNotAdded& e)
    {
        EXPECT_STREQ(e.GetName(), "scripts/missing.ini");
    }
    EXPECT_EQ(failing.loads, 1);
    EXPECT_EQ(failing.destroyed, 1) << "the registry does not keep the failed object";
    EXPECT_EQ(m_registry->Acquire(nullptr, "scripts/missing.ini", 0), nullptr);

    // The failed attempt must leave neither an entry nor a count, so the new object starts at 1.
    auto* resource = new CProbe(good);
    EXPECT_EQ(m_registry->Acquire(resource, "scripts/missing.ini", 0), resource) << "a later load may succeed";
    EXPECT_EQ(resource->GetRefCount(), 1u);
    Shutdown();
    EXPECT_EQ(good.destroyed, 1);
}

TEST_F(NamedObjectRegistryTest, LongNamesAreCut)
{
    // The stored name keeps 511 of the 600 characters. Looking up the full name must still
    // succeed, so the cut has to be the same when registering and when searching.
    const std::string longName(600, 'n');
    SCalls calls;
    auto* resource = new CProbe(calls);
    ASSERT_EQ(m_registry->Acquire(resource, longName.c_str(), 0), resource);
    EXPECT_EQ(std::strlen(resource->GetName()), 511u);
    EXPECT_EQ(m_registry->Acquire(nullptr, longName.c_str(), 0), resource) << "the full name still finds it";

    // The exception keeps its own copy of the name with a smaller limit of 259 characters, and
    // turns a null name into an empty one.
    const CExceptionResNotAdded cut(std::string(300, 'x').c_str());
    EXPECT_EQ(std::strlen(cut.GetName()), 259u);
    const CExceptionResNotAdded none(nullptr);
    EXPECT_EQ(none.GetName()[0], '\0');
    Shutdown();
}

TEST_F(NamedObjectRegistryTest, AnObjectUnderTwoNamesKeepsItsCountAndGoesOnce)
{
    SCalls calls;
    auto* resource = new CProbe(calls);
    ASSERT_EQ(m_registry->Acquire(resource, "fonts.ini", 0), resource);
    // Both names lead to one object with one shared count. The second registration adds a holder
    // but does not load again.
    ASSERT_EQ(m_registry->Acquire(resource, "./fonts.ini", 0), resource);
    EXPECT_EQ(resource->GetRefCount(), 2u) << "the second name does not reset the count";
    EXPECT_EQ(calls.loads, 1);
    EXPECT_EQ(m_registry->Acquire(nullptr, "./fonts.ini", 0), resource);
    EXPECT_EQ(m_registry->Release(resource), 2u);
    EXPECT_EQ(m_registry->Release(resource), 1u);
    // The last release has to drop both entries. If one stayed, a later lookup under that name
    // would return the object deleted below.
    EXPECT_EQ(m_registry->Release(resource), 0u);
    EXPECT_EQ(calls.unloads, 1);
    EXPECT_EQ(m_registry->Acquire(nullptr, "fonts.ini", 0), nullptr);
    EXPECT_EQ(m_registry->Acquire(nullptr, "./fonts.ini", 0), nullptr);
    delete resource;
}

// Regression: a registered object passed for another registered name is not destroyed under its holders.
TEST_F(NamedObjectRegistryTest, ARegisteredObjectPassedForAnotherNameSurvives)
{
    SCalls a, b;
    auto* first = new CProbe(a);
    auto* second = new CProbe(b);
    ASSERT_EQ(m_registry->Acquire(first, "first", 0), first);
    ASSERT_EQ(m_registry->Acquire(second, "second", 0), second);
    // The name wins over the object: the caller gets second, whose count rises to 2. The passed
    // object is not deleted as a duplicate would be, because it is registered under a name of its
    // own.
    EXPECT_EQ(m_registry->Acquire(first, "second", 0), second);
    EXPECT_EQ(a.destroyed, 0);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(second->GetRefCount(), 2u);
    EXPECT_EQ(m_registry->Acquire(nullptr, "first", 0), first);
    Shutdown();
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
}

TEST_F(NamedObjectRegistryTest, TheRegistryDestroysWhatIsStillRegisteredOnce)
{
    SCalls a, b;
    auto* first = new CProbe(a);
    auto* second = new CProbe(b);
    m_registry->Acquire(first, "one", 0);
    // Two entries now point at the same object, so the registry must not unload or delete once per
    // entry when it goes.
    m_registry->Acquire(first, "one again", 0);
    m_registry->Acquire(second, "two", 0);
    Shutdown();
    EXPECT_EQ(a.unloads, 1);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.unloads, 1);
    EXPECT_EQ(b.destroyed, 1);
}

TEST_F(NamedObjectRegistryTest, HandlesHoldOneCountEach)
{
    SCalls calls, other;
    auto* resource = new CProbe(calls);
    auto* second = new CProbe(other);
    {
        // The handle takes over the count that Acquire added and does not add another, which is
        // why the count is 1 and not 2.
        CResourceRef held(m_registry->Acquire(resource, "partmap.007", 0));
        EXPECT_EQ(resource->GetRefCount(), 1u);
        {
            CResourceRef copy(held);
            EXPECT_EQ(resource->GetRefCount(), 2u);
            CResourceRef assigned;
            assigned = held;
            EXPECT_EQ(resource->GetRefCount(), 3u);
            assigned = assigned;
            EXPECT_EQ(resource->GetRefCount(), 3u) << "assigning the same resource changes nothing";
            CResourceRef other2(m_registry->Acquire(second, "other", 0));
            // The handle held the only count on second, so replacing it deletes that object at
            // once. The resource then has four holders: held, copy, assigned and other2.
            other2 = held;
            EXPECT_EQ(other.destroyed, 1) << "the old resource went at its last count";
            EXPECT_EQ(resource->GetRefCount(), 4u);
        }
        // The three inner handles have gone with their scope and each took one count with it,
        // leaving only held.
        EXPECT_EQ(resource->GetRefCount(), 1u);
        EXPECT_EQ(calls.destroyed, 0);
    }
    EXPECT_EQ(calls.unloads, 1);
    EXPECT_EQ(calls.destroyed, 1) << "the last handle destroyed it";
    EXPECT_EQ(m_registry->Acquire(nullptr, "partmap.007", 0), nullptr);
}

// The registry keeps every kind of resource under its file name: a name registered as one kind was handed out
// to a caller of another, which then used the object as what it is not.
TEST_F(NamedObjectRegistryTest, ANameRegisteredAsAnotherKindIsRefusedAndKeepsItsResource)
{
    // Reset at the start, so that the totals below hold even if the test is run repeatedly in one
    // process.
    SKindCalls::loads = 0;
    SKindCalls::destroyed = 0;
    SKindCalls::loadsWell = true;
    auto* font = m_registry->AcquireAs<CFontKind>("block.font", 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(SKindCalls::loads, 1);

    // The mismatch has to show before anything is counted or made. The checks that follow confirm
    // that the font's count, its name and the number of loads are untouched.
    EXPECT_THROW(m_registry->AcquireAs<CPageKind>("block.font", 0), CExceptionResNotAdded);
    EXPECT_EQ(SKindCalls::loads, 1) << "no page was made and loaded in the font's place";
    EXPECT_EQ(SKindCalls::destroyed, 0);
    EXPECT_EQ(font->GetRefCount(), 1u) << "the font keeps its count";
    EXPECT_EQ(m_registry->Acquire(nullptr, "block.font", 0), font) << "and its name";
    EXPECT_EQ(font->GetRefCount(), 2u);

    // Its own kind is shared as before, a kind made from it counts as it, and a fresh name still makes one.
    EXPECT_EQ(m_registry->AcquireAs<CFontKind>("block.font", 0), font);
    EXPECT_EQ(font->GetRefCount(), 3u);
    // Registered as the derived kind and then asked for as the base kind: the check is whether the
    // object can serve as the kind wanted, not whether the types are equal.
    auto* special = new CSpecialFontKind;
    ASSERT_EQ(m_registry->Acquire(special, "special.font", 0), special);
    EXPECT_EQ(m_registry->AcquireAs<CFontKind>("special.font", 0), special);
    EXPECT_EQ(special->GetRefCount(), 2u);
    auto* page = m_registry->AcquireAs<CPageKind>("panel.page", 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRefCount(), 1u);
    // One load each for the font, the special font and the page; shared requests add none.
    EXPECT_EQ(SKindCalls::loads, 3);

    // A made resource that does not load leaves nothing behind.
    SKindCalls::loadsWell = false;
    EXPECT_THROW(m_registry->AcquireAs<CPageKind>("missing.page", 0), CExceptionResNotAdded);
    EXPECT_EQ(SKindCalls::destroyed, 1);
    EXPECT_EQ(m_registry->Acquire(nullptr, "missing.page", 0), nullptr);
    Shutdown();
    // One for the page that failed to load, then the font, the special font and the page as the
    // registry goes.
    EXPECT_EQ(SKindCalls::destroyed, 4);
}

TEST(ResourceFileNames, SoundTableStartsEmpty)
{
    CResourceFileNames names;
    // Filled beforehand to show that a failed lookup writes nothing into the caller's buffer.
    char out[260] = "untouched";
    for (std::uint32_t id : {0u, 1u, 0xFFFFFFFFu})
        EXPECT_FALSE(names.GetSoundFileName(id, out));
    EXPECT_STREQ(out, "untouched");
    names.SetFontBaseName("scripts/fonts.ini");
    EXPECT_EQ(names.GetFontBaseName(), "scripts/fonts.ini");
    names.SetFontBaseName(nullptr);
    EXPECT_EQ(names.GetFontBaseName(), "");
    names.SetTextureBaseName("scripts/textures.ini");
    EXPECT_EQ(names.GetTextureBaseName(), "scripts/textures.ini");
}
