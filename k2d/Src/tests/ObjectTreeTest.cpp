/*
 * Follows messages through a tree of objects by logging whatever reaches a node or a filter, then
 * comparing the whole log, so order counts as much as content. Nodes record added and removed
 * children, their own destruction and other messages; filters record what they were shown and for
 * whom. The tests cover how parents own and announce their children, how filter lists change while
 * they are being run, and how the application delivers messages. Log and application are shared
 * through globals, which the fixture sets afresh for each test.
 */
#include "Application.h"
#include "LibraryGlobals.h"
#include "TestApplication.h"
#include "TimerManager.h"
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Every message that reaches an object, with the object's name, in order.
std::vector<std::string> g_log;

class CNode : public CObject
{
public:
    CNode(const std::string& name, CObject* parent) : CObject(name, parent) {}
    // Logged before the CObject destructor runs, so "~a" stands ahead of anything the base class
    // sends while it takes the object out of the tree.
    ~CNode() override { g_log.push_back("~" + GetName()); }

    bool HandleMessage(CMessage& message) override
    {
        std::string entry = GetName() + " " + std::to_string(message.GetType());
        if (message.GetType() == MSG_CHILD_ADDED || message.GetType() == MSG_CHILD_REMOVED)
        {
            // On removal the child is already past its CNode destructor. Only its address and what
            // CObject still holds, such as the name, may be used here.
            CObject* child = static_cast<CChildMessage&>(message).GetChild();
            entry += " " + child->GetName();
            // The child is listed before the parent hears of it, and unlisted before it hears it went.
            bool listed = false;
            if (GetChildren())
                for (CObject* c : *GetChildren())
                    listed = listed || c == child;
            entry += listed ? " listed" : " unlisted";
        }
        // Logged before the base class handles the message, so the node's line comes ahead of
        // those from filters run by that handling.
        g_log.push_back(entry);
        return CObject::HandleMessage(message);
    }
};

class CFilter : public CObject
{
public:
    explicit CFilter(const std::string& name) : CObject(name, nullptr) {}
    bool FilterMessage(CObject* target, CMessage& message) override
    {
        g_log.push_back(GetName() + " filters " + std::to_string(message.GetType()) + " for " +
                        (target ? target->GetName() : std::string("null")));
        // The action runs in the middle of a filter run, which lets a test change the list while
        // it is being walked.
        if (action)
            action(*this);
        return consumes;
    }
    bool consumes = false;
    std::function<void(CFilter&)> action;
};

class ObjectTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_pApplication = &m_application;
    }
    void TearDown() override { g_pApplication = nullptr; }

    // A member of the fixture, so it outlives the objects created in a test body and is still
    // there when they are destroyed.
    CTestApplication m_application;
};
} // namespace

TEST_F(ObjectTreeTest, EachAddedChildIsAnnouncedOnceAfterItIsListed)
{
    CNode parent("parent", nullptr);
    EXPECT_EQ(parent.GetChildren(), nullptr) << "no list before the first child";
    auto* a = new CNode("a", &parent);
    // Not deleted here: a child belongs to its parent and goes when the parent is destroyed.
    new CNode("b", &parent);
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent 29 a listed", "parent 29 b listed"}));
    ASSERT_NE(parent.GetChildren(), nullptr);
    EXPECT_EQ(parent.GetChildren()->size(), 2u);
    EXPECT_EQ(parent.GetChildren()->front(), a);
    EXPECT_EQ(a->GetParent(), &parent);
}

TEST_F(ObjectTreeTest, AParentWhoseFiltersConsumeTheAnnouncementStillListsTheChild)
{
    CNode parent("parent", nullptr);
    CFilter filter("f");
    filter.consumes = true;
    parent.AddMessageFilter(&filter);
    auto* child = new CNode("child", &parent);
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent 29 child listed", "f filters 29 for parent"}));
    ASSERT_NE(parent.GetChildren(), nullptr);
    EXPECT_EQ(parent.GetChildren()->front(), child);
    // The node keeps only a pointer to the filter, and the filter was declared later, so it is
    // destroyed first. Removing it leaves no pointer to a dead filter behind.
    parent.RemoveMessageFilter(&filter);
}

TEST_F(ObjectTreeTest, DeletingAParentDeletesItsSubtreeAndTellsOnlyItsOwnParent)
{
    CNode root("root", nullptr);
    auto* parent = new CNode("parent", &root);
    auto* child = new CNode("child", parent);
    new CNode("grandchild", child);
    new CNode("second", parent);
    // Drops the lines from building the tree, so that only the deletion is compared.
    g_log.clear();
    delete parent;
    // The parent's own line comes first, then its own parent hears of it, and only then do the
    // children go, in the order they were added and each with its subtree before the next one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"~parent", "root 30 parent unlisted", "~child", "~grandchild", "~second"}))
        << "the children hear nothing of each other's going, and the parent nothing of theirs";
    EXPECT_EQ(root.GetChildren(), nullptr) << "a parent that lost its last child has no list";
}

TEST_F(ObjectTreeTest, DeletingAChildTellsItsParent)
{
    CNode parent("parent", nullptr);
    auto* a = new CNode("a", &parent);
    auto* b = new CNode("b", &parent);
    g_log.clear();
    delete a;
    EXPECT_EQ(g_log, (std::vector<std::string>{"~a", "parent 30 a unlisted"}));
    ASSERT_NE(parent.GetChildren(), nullptr);
    EXPECT_EQ(parent.GetChildren()->size(), 1u);
    EXPECT_EQ(parent.GetChildren()->front(), b);
}

TEST_F(ObjectTreeTest, AFilterThatRemovesItselfIsPrunedInTheSameRun)
{
    CNode target("t", nullptr);
    CFilter self("self");
    CFilter later("later");
    // Removal only nulls the entry, so the walk in progress keeps a valid position and still
    // reaches the filter behind it. The empty entry is dropped before the run ends.
    self.action = [&](CFilter& f) { target.RemoveMessageFilter(&f); };
    target.AddMessageFilter(&self);
    target.AddMessageFilter(&later);
    CSimpleMessage message(MSG_SHOW);
    EXPECT_FALSE(target.RunMessageFilters(&target, message));
    EXPECT_EQ(g_log, (std::vector<std::string>{"self filters 21 for t", "later filters 21 for t"}));
    ASSERT_NE(target.GetMessageFilters(), nullptr);
    EXPECT_EQ(*target.GetMessageFilters(), (std::list<CObject*>{&later})) << "pruned in the run that nulled it";
    // Outside a run the entry is likewise just nulled. It takes the next run to drop it, and the
    // list, now empty, goes with it.
    target.RemoveMessageFilter(&later);
    EXPECT_FALSE(target.RunMessageFilters(&target, message));
    EXPECT_EQ(target.GetMessageFilters(), nullptr) << "an empty list is freed";
}

TEST_F(ObjectTreeTest, AConsumingFilterStopsTheRunAndPrunesOnlyWhatItPassed)
{
    CNode target("t", nullptr);
    CFilter before("before");
    CFilter consumer("consumer");
    CFilter after("after");
    consumer.consumes = true;
    target.AddMessageFilter(&before);
    target.AddMessageFilter(&consumer);
    target.AddMessageFilter(&after);
    target.AddMessageFilter(&consumer);
    // The entries are now null, consumer, null, consumer. The run drops the first null, stops at
    // the first consumer and so never gets to the second null.
    target.RemoveMessageFilter(&before);
    target.RemoveMessageFilter(&after);
    CSimpleMessage message(MSG_HIDE);
    EXPECT_TRUE(target.RunMessageFilters(&target, message));
    EXPECT_EQ(g_log, (std::vector<std::string>{"consumer filters 22 for t"}));
    EXPECT_EQ(*target.GetMessageFilters(), (std::list<CObject*>{&consumer, nullptr, &consumer}))
        << "the entry behind the consumer waits for a later run";
    // One call clears both entries of a filter that was added twice; otherwise the next run would
    // still be consumed.
    target.RemoveMessageFilter(&consumer);
    EXPECT_FALSE(target.RunMessageFilters(&target, message));
    EXPECT_EQ(target.GetMessageFilters(), nullptr);
}

TEST_F(ObjectTreeTest, BaseDispatchReportsTimersAndChildChangesAsHandled)
{
    CObject plain("plain", nullptr);
    const struct
    {
        // Raw numbers, so the table also covers types without a meaning in the base class and
        // those just past 1000.
        std::uint32_t type;
        bool handled;
    } cases[] = {{1, true}, {29, true}, {30, true}, {2, false}, {39, false}, {47, false}, {1000, false}, {1001, false}};
    for (const auto& c : cases)
    {
        CMessage message(c.type);
        EXPECT_EQ(plain.HandleMessage(message), c.handled) << c.type;
    }
    EXPECT_EQ(plain.GetClassName(), "CObject");
    EXPECT_FALSE(plain.IsDrawable());
}

TEST_F(ObjectTreeTest, AnObjectsOwnFiltersSeeOnlyItsMessages)
{
    CNode a("a", nullptr);
    CNode b("b", nullptr);
    CFilter filter("f");
    a.AddMessageFilter(&filter);
    CSimpleMessage message(MSG_SHOW);
    // The message to b comes first and shows no filter line, although the filter is in place on a.
    // For a, the object's line precedes its filter's, since its own filters run within its
    // handling.
    m_application.SendMessage(&b, message);
    m_application.SendMessage(&a, message);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b 21", "a 21", "f filters 21 for a"}));
    a.RemoveMessageFilter(&filter);
}

TEST_F(ObjectTreeTest, NoTimerReachesADeadObject)
{
    CTimerManager timers;
    g_pTimerManager = &timers;
    auto* node = new CNode("n", nullptr);
    ASSERT_NE(timers.AddTimer(node, 10, true, false, 0), nullptr);
    // Gives the timer a chance to come due while its object is alive, so the manager has already
    // dealt with it before the object goes.
    timers.Update(10);
    delete node;
    // Removes the "~n" line, so anything left in the log must come from the update below.
    g_log.clear();
    timers.Update(100);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(timers.GetActiveCount(), 0u) << "the dead object's timer is freed";
    // The manager is a local of this test, so the global must let go of it before it is destroyed.
    g_pTimerManager = nullptr;
}

TEST_F(ObjectTreeTest, ApplicationFiltersSeeEveryMessageButTheApplicationsOwn)
{
    CNode target("t", nullptr);
    CFilter filter("appfilter");
    // Unlike an object's own filters, these run before the target gets the message, and so can
    // keep it from arriving.
    m_application.AddMessageFilter(&filter);
    CSimpleMessage message(MSG_SHOW);
    m_application.SendMessage(&target, message);
    m_application.SendMessage(&m_application, message);
    m_application.SendMessage(nullptr, message);
    EXPECT_EQ(g_log, (std::vector<std::string>{"appfilter filters 21 for t", "t 21", "appfilter filters 21 for ",
                                               "appfilter filters 21 for null"}))
        << "a message to the application reaches its filters once, through its own handling, not twice; one "
           "without a target is only filtered";
    filter.consumes = true;
    g_log.clear();
    m_application.SendMessage(&target, message);
    EXPECT_EQ(g_log, (std::vector<std::string>{"appfilter filters 21 for t"})) << "consumed: the target sees nothing";
    // The application outlives the local filter, so the filter has to be taken off before this
    // scope ends.
    m_application.RemoveMessageFilter(&filter);
}
