/*
 * Exercises the object's lifetime and the refusals of DirectInput8Create, using the live count to
 * tell whether an object was left behind. The count and the forced failure are global to the
 * process. Each test therefore has to release what it created, and the second also resets the
 * failure.
 */
#include "dinput.h"

#include <gtest/gtest.h>

namespace
{
TEST(DirectInput8Test, TheObjectCountsItsReferencesAndGoesAtTheLastRelease)
{
    void* out = nullptr;
    ASSERT_EQ(S_OK, DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr));
    auto* input = static_cast<IDirectInput8A*>(out);
    EXPECT_EQ(1, NDInput::LiveObjects());
    EXPECT_EQ(2u, input->AddRef());
    void* unknown = nullptr;
    // Success adds a third reference, so the first Release below returns 2.
    ASSERT_EQ(S_OK, input->QueryInterface(IID_IUnknown, &unknown));
    EXPECT_EQ(input, unknown);
    EXPECT_EQ(2u, input->Release());
    EXPECT_EQ(1u, input->Release());
    EXPECT_EQ(1, NDInput::LiveObjects());
    EXPECT_EQ(0u, input->Release());
    EXPECT_EQ(0, NDInput::LiveObjects());
}

TEST(DirectInput8Test, RefusedCreationsLeaveNoObject)
{
    struct SCase
    {
        DWORD version;
        const IID* riid;
        bool outer;
        HRESULT expected;
    };
    // IID_IUnknown is refused here although QueryInterface accepts it on an existing object.
    const SCase cases[] = {
        {0x0700, &IID_IDirectInput8A, false, DIERR_OLDDIRECTINPUTVERSION},
        {0x0900, &IID_IDirectInput8A, false, DIERR_BETADIRECTINPUTVERSION},
        {0x0800, &IID_IUnknown, false, E_NOINTERFACE},
        {0x0800, &IID_IDirectInput8A, true, E_NOINTERFACE},
    };
    // This object serves as the outer one and stays alive through the loop, so a count of 1 there
    // means the refused call added nothing.
    void* outerObject = nullptr;
    ASSERT_EQ(S_OK, DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &outerObject, nullptr));
    auto* outer = static_cast<IUnknown*>(outerObject);
    for (const SCase& c : cases)
    {
        // A non-null start value proves that the refused call itself clears the pointer.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.expected, DirectInput8Create(nullptr, c.version, *c.riid, &out, c.outer ? outer : nullptr));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(1, NDInput::LiveObjects());
    }
    EXPECT_EQ(E_POINTER, DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, nullptr, nullptr));
    NDInput::SetCreateFailure(E_FAIL);
    void* out = nullptr;
    EXPECT_EQ(E_FAIL, DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr));
    NDInput::SetCreateFailure(S_OK);
    EXPECT_EQ(nullptr, out);
    outer->Release();
    EXPECT_EQ(0, NDInput::LiveObjects());
}
} // namespace
