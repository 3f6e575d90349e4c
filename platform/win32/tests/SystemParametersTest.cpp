// The system settings held in the process: the accessibility records and the foreground-lock time-out.
#include "DebugLines.h"
#include "LastError.h"
#include "SystemParameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// The settings are held for the whole process, so they are reset before each test and again after
// it; neither a changed record nor an injected failure reaches the next one.
class SystemParametersTest : public ::testing::Test
{
protected:
    void SetUp() override { NWin32::ResetSystemParameters(); }
    void TearDown() override
    {
        // A sink set by a test is a local of its body and already gone here, so it must not stay
        // installed.
        NWin32::SetMessageSink(nullptr);
        NWin32::ResetSystemParameters();
    }
};

// One record kind: what a fresh desktop reports, what a set changes, and the size it insists on.
template <class TRecord> void CheckRecord(UINT get, UINT set, DWORD freshFlags)
{
    TRecord record{};
    // The caller states the record's size before reading as well as before setting; the call
    // checks it.
    record.cbSize = sizeof record;
    ASSERT_TRUE(SystemParametersInfoA(get, sizeof record, &record, 0));
    EXPECT_EQ(sizeof record, record.cbSize);
    EXPECT_EQ(freshFlags, record.dwFlags);

    TRecord changed{};
    changed.cbSize = sizeof changed;
    changed.dwFlags = 0x5A;
    ASSERT_TRUE(SystemParametersInfoA(set, sizeof changed, &changed, SPIF_UPDATEINIFILE));
    TRecord read{};
    read.cbSize = sizeof read;
    // A size parameter of 0 is accepted here: the size inside the record is enough.
    ASSERT_TRUE(SystemParametersInfoA(get, 0, &read, 0));
    EXPECT_EQ(0x5Au, read.dwFlags);

    // A record whose size is not its kind's is refused and changes nothing.
    TRecord wrong{};
    // Only the size inside the record is wrong here, by 4 bytes, while the parameter is right.
    // Further down it is the other way round. Either mismatch alone must refuse the call.
    wrong.cbSize = sizeof wrong - 4;
    wrong.dwFlags = 1;
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoA(set, sizeof wrong, &wrong, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    wrong.cbSize = sizeof wrong;
    EXPECT_FALSE(SystemParametersInfoA(set, sizeof wrong + 4, &wrong, 0));
    EXPECT_FALSE(SystemParametersInfoA(get, sizeof wrong, nullptr, 0));
    // After the refusals the flags are still 0x5A, not the 1 that the refused records carried.
    ASSERT_TRUE(SystemParametersInfoA(get, sizeof read, &read, 0));
    EXPECT_EQ(0x5Au, read.dwFlags);
}

TEST_F(SystemParametersTest, EachAccessibilityRecordIsReadAndWrittenWithItsSize)
{
    // The records are made of 4-byte fields, two for the first two kinds and six for FILTERKEYS,
    // and the calls compare against these sizes.
    static_assert(sizeof(STICKYKEYS) == 8 && sizeof(TOGGLEKEYS) == 8 && sizeof(FILTERKEYS) == 24);
    CheckRecord<STICKYKEYS>(SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS, SKF_AVAILABLE | SKF_HOTKEYACTIVE);
    CheckRecord<TOGGLEKEYS>(SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS, TKF_AVAILABLE | TKF_HOTKEYACTIVE);
    CheckRecord<FILTERKEYS>(SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, FKF_AVAILABLE | FKF_HOTKEYACTIVE);
    // The four times get different values; reading back the first, 11, and the last, 44, shows
    // that the record is kept beyond its flags.
    FILTERKEYS filter{sizeof filter, 0, 11, 22, 33, 44};
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof filter, &filter, 0));
    FILTERKEYS read{sizeof read, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof read, &read, 0));
    EXPECT_EQ(11u, read.iWaitMSec);
    EXPECT_EQ(44u, read.iBounceMSec);
}

TEST_F(SystemParametersTest, TheForegroundLockTimeoutIsSetByValue)
{
    DWORD timeout = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0));
    EXPECT_EQ(200000u, timeout);
    // The new value travels in the pointer parameter itself: 1234 is the time-out, not an address.
    // Reading, in contrast, writes through the pointer, which is why null is refused there.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(std::uintptr_t{1234}),
                                      SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0));
    EXPECT_EQ(1234u, timeout);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0));
    // A reset brings back the fresh value of 200000 milliseconds.
    NWin32::ResetSystemParameters();
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0));
    EXPECT_EQ(200000u, timeout);
}

TEST_F(SystemParametersTest, AFailureSetForATestRefusesOnlyThatAction)
{
    NWin32::SetSystemParameterFailure(SPI_GETTOGGLEKEYS, true);
    // The 77 is a marker: a refused read must leave the caller's record as it was.
    TOGGLEKEYS toggle{sizeof toggle, 77};
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof toggle, &toggle, 0));
    EXPECT_EQ(77u, toggle.dwFlags);
    STICKYKEYS sticky{sizeof sticky, 0};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0));
    // The failure is tied to the reading action, so setting the same record still works and stores
    // 77. Had it not been stored, the last read would bring back the fresh flags instead.
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETTOGGLEKEYS, sizeof toggle, &toggle, 0));
    NWin32::SetSystemParameterFailure(SPI_GETTOGGLEKEYS, false);
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof toggle, &toggle, 0));
    EXPECT_EQ(77u, toggle.dwFlags);
}

TEST_F(SystemParametersTest, AnActionTheGameDoesNotUseFailsLoudly)
{
    CDebugLines sink;
    NWin32::SetMessageSink(&sink);
    UINT value = 0;
    SetLastError(0);
    // The message names the action in decimal: 0x30 is 48.
    EXPECT_FALSE(SystemParametersInfoA(0x0030 /* SPI_GETWORKAREA */, 0, &value, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    EXPECT_NE(std::string::npos, sink.lines.find("SystemParametersInfoA: action 48 is not provided"));
}
} // namespace
