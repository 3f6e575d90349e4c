// The accessibility keys and the foreground-lock time-out, taken away for the run and given back.
#include "ShellWindowFixture.h"

#include <cstdint>

namespace
{
// The three accessibility records as the system holds them. Each is created with its own size in
// the first field, which SystemParametersInfo requires before it fills a record.
struct SAccessibility
{
    STICKYKEYS sticky{sizeof(STICKYKEYS), 0};
    TOGGLEKEYS toggle{sizeof(TOGGLEKEYS), 0};
    FILTERKEYS filter{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};

    // Reads the system's present state, not the globals in which the shell keeps its saved copies.
    // A failed read fails the test but still returns the record.
    static SAccessibility Current()
    {
        SAccessibility now;
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof now.sticky, &now.sticky, 0));
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof now.toggle, &now.toggle, 0));
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof now.filter, &now.filter, 0));
        return now;
    }
};

// For this query the value is written through the pointer, unlike the setting call in the tests
// below.
DWORD ForegroundLockTimeout()
{
    DWORD value = 0;
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &value, 0));
    return value;
}

class SystemSettingsTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        // A player's own settings: sticky keys on, the toggle keys' hot key, slow filter keys.
        STICKYKEYS sticky{sizeof sticky, SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE};
        // The hot key alone, with the keys themselves off, so that flags other than the "on" bit
        // are seen to survive.
        TOGGLEKEYS toggle{sizeof toggle, TKF_HOTKEYACTIVE};
        // After the flags come wait 300, delay 1000, repeat 500 and bounce 20, in milliseconds.
        FILTERKEYS filter{sizeof filter, FKF_FILTERKEYSON | FKF_AVAILABLE, 300, 1000, 500, 20};
        ASSERT_TRUE(SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sticky, &sticky, 0));
        ASSERT_TRUE(SystemParametersInfoA(SPI_SETTOGGLEKEYS, sizeof toggle, &toggle, 0));
        ASSERT_TRUE(SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof filter, &filter, 0));
    }
};

TEST_F(SystemSettingsTest, TheAccessibilityKeysAreSavedClearedAndGivenBack)
{
    // Saves the records in the globals first and clears the system's afterwards; the checks below
    // look at both sides.
    DisableAccessibilityKeys();
    EXPECT_TRUE(g_bStickyKeysRead);
    EXPECT_TRUE(g_bToggleKeysRead);
    EXPECT_TRUE(g_bFilterKeysRead);
    EXPECT_EQ(SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE, g_StickyKeys.dwFlags);
    EXPECT_EQ(TKF_HOTKEYACTIVE, g_ToggleKeys.dwFlags);
    EXPECT_EQ(300u, g_FilterKeys.iWaitMSec);

    const SAccessibility during = SAccessibility::Current();
    EXPECT_EQ(0u, during.sticky.dwFlags);
    EXPECT_EQ(0u, during.toggle.dwFlags);
    EXPECT_EQ(0u, during.filter.dwFlags);
    // The times are cleared along with the flags, so giving back the flags alone would not restore
    // the player's settings.
    EXPECT_EQ(0u, during.filter.iWaitMSec);
    EXPECT_EQ(0u, during.filter.iDelayMSec);
    EXPECT_EQ(0u, during.filter.iRepeatMSec);
    EXPECT_EQ(0u, during.filter.iBounceMSec);

    RestoreAccessibilityKeys();
    const SAccessibility after = SAccessibility::Current();
    EXPECT_EQ(SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE, after.sticky.dwFlags);
    EXPECT_EQ(TKF_HOTKEYACTIVE, after.toggle.dwFlags);
    EXPECT_EQ(FKF_FILTERKEYSON | FKF_AVAILABLE, after.filter.dwFlags);
    EXPECT_EQ(300u, after.filter.iWaitMSec);
    EXPECT_EQ(20u, after.filter.iBounceMSec);
}

TEST_F(SystemSettingsTest, ARecordThatCouldNotBeReadIsNotWrittenBack)
{
    for (UINT failing : {SPI_GETSTICKYKEYS, SPI_GETTOGGLEKEYS, SPI_GETFILTERKEYS})
    {
        // Each round needs the player's settings afresh, because the round before left its unread
        // record cleared.
        SetUp();
        // Only the reading of this one record fails; setting it still works, and so it is cleared
        // all the same.
        NWin32::SetSystemParameterFailure(failing, true);
        DisableAccessibilityKeys();
        // In each round exactly one of the three flags is false, the one whose read failed.
        EXPECT_EQ(failing != SPI_GETSTICKYKEYS, g_bStickyKeysRead) << failing;
        EXPECT_EQ(failing != SPI_GETTOGGLEKEYS, g_bToggleKeysRead) << failing;
        EXPECT_EQ(failing != SPI_GETFILTERKEYS, g_bFilterKeysRead) << failing;
        // Lifted before Current() reads the records, which would fail as well otherwise.
        NWin32::SetSystemParameterFailure(failing, false);
        RestoreAccessibilityKeys();
        const SAccessibility after = SAccessibility::Current();
        // The unread one stays cleared; the others are the player's again.
        EXPECT_EQ(failing == SPI_GETSTICKYKEYS ? 0u : SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE,
                  after.sticky.dwFlags);
        EXPECT_EQ(failing == SPI_GETTOGGLEKEYS ? 0u : TKF_HOTKEYACTIVE, after.toggle.dwFlags);
        EXPECT_EQ(failing == SPI_GETFILTERKEYS ? 0u : 300u, after.filter.iWaitMSec);
        TearDown();
    }
}

TEST_F(SystemSettingsTest, TheForegroundLockTimeoutIsSavedSetToZeroAndRestored)
{
    // When setting, the number itself travels in the pointer argument, so 5000 is cast to a
    // pointer and not passed by address.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(std::uintptr_t{5000}), 0));
    // The value the global holds before anything was read.
    EXPECT_EQ(0xFFFFFFFFu, g_dwForegroundLockTimeout);
    SaveAndClearForegroundLockTimeout();
    EXPECT_EQ(5000u, g_dwForegroundLockTimeout);
    EXPECT_EQ(0u, ForegroundLockTimeout());
    RestoreForegroundLockTimeout();
    EXPECT_EQ(5000u, ForegroundLockTimeout());
}

// Setting back the initial 0xFFFFFFFF of a failed read would lose the player's value.
TEST_F(SystemSettingsTest, AnUnreadForegroundLockTimeoutIsLeftAsItWas)
{
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(std::uintptr_t{5000}), 0));
    // Makes the read fail while setting would still work, so a time-out that remains at 5000 was
    // left alone on purpose.
    NWin32::SetSystemParameterFailure(SPI_GETFOREGROUNDLOCKTIMEOUT, true);
    SaveAndClearForegroundLockTimeout();
    // The helper that checks the value uses the same query, so the failure has to end here.
    NWin32::SetSystemParameterFailure(SPI_GETFOREGROUNDLOCKTIMEOUT, false);
    EXPECT_FALSE(g_bForegroundLockTimeoutRead);
    // Unlike an accessibility record, a time-out that couldn't be read isn't cleared either.
    EXPECT_EQ(5000u, ForegroundLockTimeout());
    RestoreForegroundLockTimeout();
    EXPECT_EQ(5000u, ForegroundLockTimeout());
}
} // namespace
