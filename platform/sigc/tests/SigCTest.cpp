/*
 * Exercises signals, slots and connections, and checks which slots ran and in what order. Slots
 * append text to one shared log, which a test compares with the expected sequence; the fixture
 * empties it first, so tests don't depend on each other. Most cases are about lifetime: a
 * receiver, a signal, a connection or its holder goes away before or during an emission. The
 * others cover argument passing, return values, and copying.
 */
#include "SigC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Kept outside the receivers, so that what a receiver logged can still be read after its deletion.
std::vector<std::string> g_calls;

// A receiver with one slot for each way of disturbing an emission. A test sets signal or
// connection before the slot that uses it runs.
class CReceiver : public SigC::Object
{
public:
    explicit CReceiver(std::string name) : m_name(std::move(name)) {}

    void OnValue(unsigned value) { g_calls.push_back(m_name + ":" + std::to_string(value)); }
    void OnNothing() { g_calls.push_back(m_name); }
    int Twice(int value) { return 2 * value; }

    // Deletes another receiver from inside the emission.
    void DeleteVictim(unsigned)
    {
        // Logged before the deletion, so the entry marks the call itself even when victim is
        // already null.
        g_calls.push_back(m_name + ":delete");
        delete victim;
        // The same slot runs again in a later emission; with null the second delete does nothing.
        victim = nullptr;
    }
    void DeleteSelf(unsigned)
    {
        // The name has to be read before the object, and m_name with it, is gone.
        g_calls.push_back(m_name + ":self");
        // The receiver must come from new, and no member may be touched after this statement.
        delete this;
    }
    void ClearSignal(unsigned)
    {
        g_calls.push_back(m_name + ":clear");
        signal->clear();
    }
    void Disconnect(unsigned)
    {
        g_calls.push_back(m_name + ":disconnect");
        connection.disconnect();
    }

    CReceiver* victim = nullptr;
    SigC::Signal1<void, unsigned>* signal = nullptr;
    // Filled in after connect() returns, so a slot can hold the connection of one that was
    // connected after it.
    SigC::Connection connection;

private:
    std::string m_name;
};

// A second libsigc++ object base, to check that the two share one ObjectScoped.
class CListener : public virtual SigC::ObjectScoped
{
public:
    void OnListen() { g_calls.push_back("listener"); }
};

// Reaches ObjectScoped through both bases. Converting a CBoth* to ObjectScoped*, as a test below
// does, would be ambiguous if the object held two of them.
class CBoth : public SigC::Object, public CListener
{
};

void FreeFunction(unsigned value)
{
    g_calls.push_back("free:" + std::to_string(value));
}

class SigCTest : public ::testing::Test
{
protected:
    SigCTest() { g_calls.clear(); }
};
} // namespace

TEST_F(SigCTest, SlotsRunInConnectionOrder)
{
    CReceiver a("a"), b("b");
    SigC::Signal1<void, unsigned> changed;
    changed.connect(SigC::slot(a, &CReceiver::OnValue));
    // The pointer overload of slot(); the line above uses the reference overload. Both bind to the
    // object itself, not to a copy.
    changed.connect(SigC::slot(&b, &CReceiver::OnValue));
    changed.connect(SigC::slot(&FreeFunction));
    changed.emit(3);
    changed(4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:3", "b:3", "free:3", "a:4", "b:4", "free:4"}));

    SigC::Signal_ hideAll;
    hideAll.connect(SigC::slot(a, &CReceiver::OnNothing));
    SigC::Signal0<void> none;
    none.connect(SigC::slot(b, &CReceiver::OnNothing));
    hideAll.emit();
    none();
    // The log still holds the six entries checked above, so only the newest one is compared.
    EXPECT_EQ(g_calls.back(), "b");

    SigC::Signal<int, int> twice;
    twice.connect(SigC::slot(a, &CReceiver::Twice));
    // An emission returns the result of the last slot called, here 2 * 21.
    EXPECT_EQ(twice.emit(21), 42);
}

TEST_F(SigCTest, DestroyedReceiverIsDisconnected)
{
    SigC::Signal1<void, unsigned> changed;
    auto* gone = new CReceiver("gone");
    CReceiver stays("stays");
    SigC::Connection connection = changed.connect(SigC::slot(*gone, &CReceiver::OnValue));
    changed.connect(SigC::slot(stays, &CReceiver::OnValue));
    EXPECT_TRUE(connection.connected());
    delete gone;
    // The connection was copied out before the deletion and still learns that its slot is gone.
    EXPECT_FALSE(connection.connected());
    changed.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stays:1"}));
    // The dead slot is removed from the list, not just skipped: one of two remains.
    EXPECT_EQ(changed.size(), 1u);
}

TEST_F(SigCTest, SharedObjectBaseDisconnectsThroughAnyBase)
{
    SigC::Signal0<void> signal;
    CBoth* both = new CBoth;
    // Bound through CListener but deleted below as ObjectScoped, so the slot has to be tracked by
    // the base that both sides share.
    signal.connect(SigC::slot(*both, &CListener::OnListen));
    signal.emit();
    // Deleting through the virtual base destroys the whole object and its connections.
    SigC::ObjectScoped* base = both;
    delete base;
    signal.emit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"listener"}));
    EXPECT_TRUE(signal.empty());
}

TEST_F(SigCTest, ReceiverDeletedBySlotDuringEmission)
{
    SigC::Signal1<void, unsigned> changed;
    CReceiver killer("killer"), last("last");
    // Allocated with new because the killer's slot deletes it.
    killer.victim = new CReceiver("victim");
    changed.connect(SigC::slot(killer, &CReceiver::DeleteVictim));
    changed.connect(SigC::slot(*killer.victim, &CReceiver::OnValue));
    changed.connect(SigC::slot(last, &CReceiver::OnValue));
    changed.emit(5);
    // The victim's slot, still to come when it died, is skipped; the rest run.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"killer:delete", "last:5"}));

    // Second round on the same signal: victim is now null, so the killer only logs.
    g_calls.clear();
    auto* self = new CReceiver("self");
    changed.connect(SigC::slot(*self, &CReceiver::DeleteSelf));
    // A second slot on the same object. It must vanish when the first one deletes the receiver, so
    // "self:6" is never logged.
    changed.connect(SigC::slot(*self, &CReceiver::OnValue));
    changed.emit(6);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"killer:delete", "last:6", "self:self"}));
}

TEST_F(SigCTest, SignalClearedDuringItsOwnEmission)
{
    SigC::Signal1<void, unsigned> changed;
    CReceiver first("first"), clearer("clearer"), after("after");
    clearer.signal = &changed;
    changed.connect(SigC::slot(first, &CReceiver::OnValue));
    changed.connect(SigC::slot(clearer, &CReceiver::ClearSignal));
    changed.connect(SigC::slot(after, &CReceiver::OnValue));
    changed.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:1", "clearer:clear"}));
    EXPECT_TRUE(changed.empty());

    // The signal stays usable.
    changed.connect(SigC::slot(after, &CReceiver::OnValue));
    changed.emit(2);
    EXPECT_EQ(g_calls.back(), "after:2");
}

TEST_F(SigCTest, SlotDisconnectingALaterSlotDuringEmission)
{
    SigC::Signal1<void, unsigned> changed;
    CReceiver cutter("cutter"), cut("cut");
    changed.connect(SigC::slot(cutter, &CReceiver::Disconnect));
    // The cutter's own slot was connected first, so it runs first and cuts this one before its
    // turn.
    cutter.connection = changed.connect(SigC::slot(cut, &CReceiver::OnValue));
    changed.emit(1);
    changed.emit(2);
    // The cut slot runs in neither emission, and the second disconnect() on the dead connection
    // does nothing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"cutter:disconnect", "cutter:disconnect"}));
}

TEST_F(SigCTest, SignalOwnerDeletedDuringEmission)
{
    // The signal is a member, so deleting the owner destroys it while its emit() is still running.
    struct SOwner : public SigC::Object
    {
        SigC::Signal1<void, unsigned> changed;
    };
    auto* owner = new SOwner;
    CReceiver first("first");
    struct SDeleter
    {
        // A reference, because the slot stores a copy of this functor: the null assigned below
        // must reach the test's own variable.
        SOwner*& owner;
        void operator()(unsigned)
        {
            g_calls.push_back("deleter");
            // The running emission holds one reference beside the owner's, so ~Signal sees 2 - 1
            // == 1, takes itself for the last owner and clears the slots still to come.
            delete owner;
            owner = nullptr;
        }
    };
    owner->changed.connect(SigC::slot(first, &CReceiver::OnValue));
    CReceiver later("later");
    // SigC::slot() accepts member and free functions; a functor is wrapped in the slot type
    // directly.
    owner->changed.connect(sigc::slot<void, unsigned>(SDeleter{owner}));
    owner->changed.connect(SigC::slot(later, &CReceiver::OnValue));
    owner->changed.emit(9);
    EXPECT_EQ(owner, nullptr);
    // Nothing runs for a signal that is gone; the emission unwinds without touching freed memory.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:9", "deleter"}));
}

TEST_F(SigCTest, CopiesShareSlotsAndOutliveEachOther)
{
    CReceiver a("a");
    auto* original = new SigC::Signal1<void, unsigned>;
    original->connect(SigC::slot(a, &CReceiver::OnValue));
    SigC::Signal1<void, unsigned> copy(*original);
    // No emission is running here, so ~Signal clears nothing and the copy keeps the shared slot.
    delete original;
    copy.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:1"}));
}

TEST_F(SigCTest, ConnectionDisconnect)
{
    SigC::Signal1<void, unsigned> changed;
    CReceiver a("a");
    SigC::Connection connection = changed.connect(SigC::slot(a, &CReceiver::OnValue));
    changed.emit(1);
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
    changed.emit(2);
    // Disconnecting twice is allowed.
    connection.disconnect();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:1"}));
}

TEST_F(SigCTest, ScopedConnectionEndsWithItsHolder)
{
    SigC::Signal1<void, unsigned> changed;
    {
        // A free function has no receiver whose death could end the connection; only the holder
        // does that, at the closing brace.
        SigC::ScopedConnection held = changed.connect(SigC::slot(&FreeFunction));
        EXPECT_TRUE(held.connected());
        changed.emit(1);
    }
    changed.emit(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"free:1"}));
    EXPECT_TRUE(changed.empty());
}

TEST_F(SigCTest, ScopedConnectionMovesAndReplaces)
{
    SigC::Signal1<void, unsigned> changed;
    CReceiver a("a"), b("b");
    SigC::ScopedConnection outer;
    {
        SigC::ScopedConnection inner = changed.connect(SigC::slot(a, &CReceiver::OnValue));
        // The move leaves inner without the connection, so its destruction at the brace must not
        // cut the slot.
        outer = std::move(inner);
    }
    EXPECT_TRUE(outer.connected());
    changed.emit(1);
    // Replacing the held connection cuts the old one.
    outer = changed.connect(SigC::slot(b, &CReceiver::OnValue));
    changed.emit(2);
    outer.disconnect();
    changed.emit(3);
    // Emission 1 reaches a, emission 2 reaches b alone, and emission 3 reaches nobody.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:1", "b:2"}));
    EXPECT_TRUE(changed.empty());
}

TEST_F(SigCTest, CopiedObjectsKeepTheirOwnConnections)
{
    SigC::Signal1<void, unsigned> changed;
    auto* original = new CReceiver("original");
    changed.connect(SigC::slot(*original, &CReceiver::OnValue));
    CReceiver copy(*original);
    delete original;
    // The copy was never connected; the original's slot died with it.
    changed.emit(1);
    EXPECT_TRUE(g_calls.empty());

    CReceiver target("target");
    changed.connect(SigC::slot(target, &CReceiver::OnValue));
    // The target stays alive and still loses its slot, so a receiver that is assigned to must be
    // connected again.
    target = copy;
    changed.emit(2);
    EXPECT_TRUE(g_calls.empty()) << "assigning to an object disconnects the slots bound to it";
}
