// The library's DirectInput device holders: the event notification they hand a device and the teardown that
// takes it back, through devices made for the test (the library itself opens none).
#include "Events.h"
#include "FileCalls.h"
#include "K2dDirectX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A device that writes down every call the holder makes, in order.
class CRecordingDevice final : public IDirectInputDevice8
{
public:
    CRecordingDevice(std::vector<std::string>& calls, bool acquired) : m_calls(calls), m_acquired(acquired) {}

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // Logged before the count drops, because the last release deletes the object; the value
        // returned is a local copy for the same reason.
        m_calls.push_back("Release");
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Acquire() override
    {
        m_calls.push_back("Acquire");
        m_acquired = true;
        return DI_OK;
    }
    // Answers DI_OK or DI_NOEFFECT by the state before the call, which is how a holder can tell
    // whether it has to acquire the device again afterwards.
    HRESULT Unacquire() override
    {
        m_calls.push_back("Unacquire");
        const bool was = m_acquired;
        m_acquired = false;
        return was ? DI_OK : DI_NOEFFECT;
    }
    HRESULT SetEventNotification(HANDLE event) override
    {
        m_calls.push_back(event ? "SetEventNotification(event)" : "SetEventNotification(none)");
        m_event = event;
        return DI_OK;
    }

    HANDLE Event() const { return m_event; }

private:
    // Belongs to the test and must outlive the device, since the holder's teardown still writes to
    // it.
    std::vector<std::string>& m_calls;
    bool m_acquired;
    HANDLE m_event = nullptr;
    ULONG m_references = 1;
};
} // namespace

TEST(DeviceHolderTest, TeardownTakesTheEventBackThenUnacquiresAndReleases)
{
    // Each row gives the start and the calls expected at teardown. In the first, taking the event
    // back needs an unacquired device, so the holder unacquires, clears and acquires again; the
    // final Unacquire and Release follow. The second row lacks the Acquire because the device was
    // not acquired before.
    const struct
    {
        const char* what;
        bool acquired;
        bool notified;
        std::vector<std::string> teardown;
    } cases[] = {
        {"acquired, with an event",
         true,
         true,
         {"Unacquire", "SetEventNotification(none)", "Acquire", "Unacquire", "Release"}},
        {"not acquired, with an event",
         false,
         true,
         {"Unacquire", "SetEventNotification(none)", "Unacquire", "Release"}},
        {"acquired, without an event", true, false, {"Unacquire", "Release"}},
    };
    // Counted before the holders exist, so that events left open elsewhere in the process do not
    // disturb the comparison.
    const int eventsBefore = NWin32::LiveEvents();
    for (const auto& c : cases)
    {
        std::vector<std::string> calls;
        {
            CDXAutoPtrDID8Keyboard holder(new CRecordingDevice(calls, c.acquired));
            if (c.notified)
            {
                ASSERT_NE(nullptr, holder.EnableEventNotification()) << c.what;
                EXPECT_EQ(eventsBefore + 1, NWin32::LiveEvents()) << c.what;
            }
            // Forgets the calls made while enabling, so the log holds just what the destructor
            // does at the end of this block.
            calls.clear();
        }
        EXPECT_EQ(c.teardown, calls) << c.what;
        EXPECT_EQ(eventsBefore, NWin32::LiveEvents()) << c.what << ": the event is closed";
    }
    EXPECT_TRUE(NK2dLib::NDirectX::dxapDID8Keyboard.IsEmpty()) << "the library's own holder was never filled";
}

TEST(DeviceHolderTest, NotificationIsHandedOverUnacquiredAndTheAcquisitionComesBack)
{
    std::vector<std::string> calls;
    auto* device = new CRecordingDevice(calls, true);
    CDXAutoPtrDID8Mouse holder(device);
    const HANDLE event = holder.EnableEventNotification();
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(event, holder.GetEventHandle());
    EXPECT_EQ(event, device->Event());
    // DirectInput refuses a new event while the device is acquired, hence the Unacquire in front;
    // the Acquire restores the state the device started with.
    EXPECT_EQ((std::vector<std::string>{"Unacquire", "SetEventNotification(event)", "Acquire"}), calls);
    calls.clear();
    EXPECT_EQ(event, holder.EnableEventNotification()) << "one event a holder";
    EXPECT_TRUE(calls.empty());

    holder.DisableEventNotification();
    EXPECT_EQ(nullptr, holder.GetEventHandle());
    EXPECT_EQ(nullptr, device->Event());
    // The handle was saved before the teardown; closing it a second time must fail.
    EXPECT_EQ(FALSE, CloseHandle(event)) << "the holder closed it";
    EXPECT_EQ((std::vector<std::string>{"Unacquire", "SetEventNotification(none)", "Acquire"}), calls);
    calls.clear();
    holder.DisableEventNotification();
    EXPECT_TRUE(calls.empty()) << "nothing to take back";
}

TEST(DeviceHolderTest, ACopySharesTheDeviceButOnlyTheHolderThatAskedClosesTheEvent)
{
    // Both logs outlive both devices.
    std::vector<std::string> calls;
    std::vector<std::string> otherCalls;
    const int eventsBefore = NWin32::LiveEvents();
    CDXAutoPtrDirectInputDevice8 holder(new CRecordingDevice(calls, false));
    const HANDLE event = holder.EnableEventNotification();
    ASSERT_NE(nullptr, event);
    {
        // The copy shares the device pointer but starts without an event handle, so its end cannot
        // close the event the first holder made.
        CDXAutoPtrDirectInputDevice8 copy = holder;
        EXPECT_EQ(holder.Get(), copy.Get());
        EXPECT_EQ(nullptr, copy.GetEventHandle());
        calls.clear();
    }
    // The shared device is unacquired here too, though the first holder lives on.
    EXPECT_EQ((std::vector<std::string>{"Unacquire", "Release"}), calls) << "the copy's own teardown";
    EXPECT_EQ(event, holder.GetEventHandle());
    EXPECT_EQ(eventsBefore + 1, NWin32::LiveEvents());

    // Assigning another device first takes the event back from the old one.
    CDXAutoPtrDirectInputDevice8 other(new CRecordingDevice(otherCalls, false));
    calls.clear();
    // The old device was not acquired, so no Acquire follows the clearing. The new device brings
    // no event along; one has to be asked for anew.
    holder = other;
    EXPECT_EQ((std::vector<std::string>{"Unacquire", "SetEventNotification(none)", "Release"}), calls);
    EXPECT_EQ(nullptr, holder.GetEventHandle());
    EXPECT_EQ(eventsBefore, NWin32::LiveEvents());
}
