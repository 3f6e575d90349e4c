/*
 * Checks the counted device and its loopback variant through the public functions of NOpenAl, with
 * no stream involved. Each test starts from a closed device and gives back the counts it takes,
 * since the device, its count and a pending loopback choice belong to the whole process and would
 * carry over into the next test.
 */
#include "OpenAl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// Never a real sound device, however the program is started.
const bool kNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

TEST(OpenAlTest, TheDeviceOpensAtTheFirstUserAndClosesAtTheLast)
{
    ASSERT_TRUE(kNullDriver);
    ASSERT_EQ(0, NOpenAl::Users());
    ASSERT_TRUE(NOpenAl::Acquire());
    ASSERT_TRUE(NOpenAl::Acquire());
    EXPECT_EQ(2, NOpenAl::Users());
    EXPECT_FALSE(NOpenAl::UseLoopbackForTests(44100, 2)) << "the device is open already";
    NOpenAl::Release();
    EXPECT_EQ(1, NOpenAl::Users());
    NOpenAl::Release();
    EXPECT_EQ(0, NOpenAl::Users());
    NOpenAl::Release();
    EXPECT_EQ(0, NOpenAl::Users()) << "a release without a count changes nothing";
    float sample = 0.0f;
    EXPECT_FALSE(NOpenAl::RenderLoopback(&sample, 1)) << "the default device is no loopback device";
}

TEST(OpenAlTest, TheDescriptionIsReadOnTheSharedDeviceAndLeavesItAsItWas)
{
    ASSERT_TRUE(kNullDriver);
    ASSERT_EQ(0, NOpenAl::Users());
    // DescribeDevice takes a count of its own and releases it, so here it opens the device and
    // closes it again.
    const NOpenAl::SDeviceDescription closed = NOpenAl::DescribeDevice();
    EXPECT_EQ(closed.unavailable, "");
    EXPECT_NE(closed.device, "");
    EXPECT_NE(closed.version.find("ALSOFT"), std::string::npos) << closed.version;
    EXPECT_EQ(0, NOpenAl::Users()) << "a closed device is closed again";

    ASSERT_TRUE(NOpenAl::Acquire());
    EXPECT_EQ(NOpenAl::DescribeDevice().device, closed.device);
    EXPECT_EQ(1, NOpenAl::Users()) << "an open device stays open for its user";
    NOpenAl::Release();
}

TEST(OpenAlTest, TheLoopbackDeviceRendersForOneOpening)
{
    ASSERT_TRUE(NOpenAl::UseLoopbackForTests(22050, 2));
    ASSERT_TRUE(NOpenAl::Acquire());
    // NaN never equals 0, so a sample the render left unwritten fails the check below.
    std::vector<float> samples(2 * 64, std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(NOpenAl::RenderLoopback(samples.data(), 64));
    for (float s : samples)
        EXPECT_EQ(0.0f, s) << "nothing plays";
    NOpenAl::Release();
    EXPECT_FALSE(NOpenAl::RenderLoopback(samples.data(), 64));
    ASSERT_TRUE(NOpenAl::Acquire());
    EXPECT_FALSE(NOpenAl::RenderLoopback(samples.data(), 64)) << "the next opening is the default device";
    NOpenAl::Release();
}

TEST(OpenAlTest, LoopbackFormatsItCannotTakeAreRefused)
{
    const struct
    {
        int rate;
        int channels;
    } cases[] = {{0, 2}, {44100, 0}, {44100, 3}, {-44100, 1}};
    // A refusal comes before anything is stored, so the Acquire below still finds a loopback rate
    // of 0 and opens the default device.
    for (const auto& c : cases)
        EXPECT_FALSE(NOpenAl::UseLoopbackForTests(c.rate, c.channels)) << c.rate << " Hz, " << c.channels;
    ASSERT_TRUE(NOpenAl::Acquire());
    float sample = 0.0f;
    EXPECT_FALSE(NOpenAl::RenderLoopback(&sample, 1)) << "a refused choice leaves the default device";
    NOpenAl::Release();
    // 8000 Hz is the lowest rate accepted.
    ASSERT_TRUE(NOpenAl::UseLoopbackForTests(8000, 1));
    ASSERT_TRUE(NOpenAl::Acquire());
    // Filled with ones, so that the 0 expected below must come from the render.
    std::vector<float> mono(16, 1.0f);
    EXPECT_TRUE(NOpenAl::RenderLoopback(mono.data(), 16));
    EXPECT_EQ(0.0f, mono[15]);
    NOpenAl::Release();
}
} // namespace
