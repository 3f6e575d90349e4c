// Keyframe curves decoded from track records written by the key writer: tangent resolution, segments, the rules
// before the first and after the last key, and the evaluation cache.
#include "KeyCurve.h"
#include "KeyWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using NKeyWriter::SKey;
using NKeyWriter::STrack;

CKeyCurve CurveOf(const STrack& track)
{
    NKeyWriter::SKeyFile file;
    file.tracks = {track};
    const NKeyWriter::Bytes bytes = NKeyWriter::Write(file);
    return CKeyCurve(bytes.data() + 12);
}

// A track of keys at these times and values, every key with both tangent types and both file tangents.
STrack TangentTrack(const std::vector<std::pair<float, float>>& points, std::uint32_t type,
                    std::uint16_t defaultType = 0)
{
    STrack track;
    track.flags = 0x333;
    track.defaultType = defaultType;
    for (const auto& [time, value] : points)
        track.keys.push_back(SKey{time, value, 0, type, 1, 1, type, 2, -1});
    return track;
}

struct SDirection
{
    double x, y;
};

// A tangent as the curve keeps it: no negative x, length 1, and a vertical one tilted to the steepest slope.
SDirection Resolved(double x, double y)
{
    if (x < 0)
        x = 0;
    const double length = std::hypot(x, y);
    if (length != 0)
        x /= length, y /= length;
    if (x == 0 && y != 0)
        x = 0.0001, y = y > 0 ? 572.9578 : -572.9578;
    return {x, y};
}

TEST(KeyCurveTest, TangentsResolveByTypeAtTheFirstAMiddleAndTheLastKey)
{
    // Keys (0, 0), (1, 2), (3, 3); file tangents in (1, 1), out (2, -1).
    const std::vector<std::pair<float, float>> keys = {{0, 0}, {1, 2}, {3, 3}};
    // Per key: in x, in y, out x, out y before they are resolved.
    struct SCase
    {
        std::uint32_t type;
        double tangents[3][4];
    };
    const SCase cases[] = {
        {1, {{1, 1, 2, -1}, {1, 1, 2, -1}, {1, 1, 2, -1}}},
        {2, {{1, 0, 1, 2}, {1, 2, 2, 1}, {2, 1, 1, 0}}},
        {3, {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 0, 0}}},
        {5, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        // As type 2: neither side of any key is smooth.
        {6, {{1, 0, 1, 2}, {1, 2, 2, 1}, {2, 1, 1, 0}}},
        {7, {{1, 0, 1, 2}, {1, 2, 2, 1}, {2, 1, 1, 0}}},
        // The first key takes the way to the next, the last the way from the previous, a middle one the slope
        // from its previous to its next key: (3 - 0) / (3 - 0).
        {9, {{1, 2, 1, 2}, {1, 1, 2, 2}, {2, 1, 2, 1}}},
        {10, {{1, 2, 1, 2}, {1, 1, 2, 2}, {2, 1, 2, 1}}},
    };
    for (const SCase& c : cases)
    {
        const CKeyCurve curve = CurveOf(TangentTrack(keys, c.type));
        ASSERT_EQ(3u, curve.KeyCount());
        for (unsigned k = 0; k < 3; ++k)
        {
            const SDirection in = Resolved(c.tangents[k][0], c.tangents[k][1]);
            const SDirection out = Resolved(c.tangents[k][2], c.tangents[k][3]);
            const SCurveKey& key = curve.Key(k);
            EXPECT_NEAR(in.x, key.inX, 1e-6) << "type " << c.type << " key " << k;
            EXPECT_NEAR(in.y, key.inY, 1e-6) << "type " << c.type << " key " << k;
            EXPECT_NEAR(out.x, key.outX, 1e-6) << "type " << c.type << " key " << k;
            EXPECT_NEAR(out.y, key.outY, 1e-6) << "type " << c.type << " key " << k;
        }
    }
}

TEST(KeyCurveTest, ASmoothKeyBesideANearlyEqualNeighbourLiesFlat)
{
    // The middle key lies within 0.05 of the first: its sides, and the first key's out side, become flat.
    const CKeyCurve curve = CurveOf(TangentTrack({{0, 0}, {1, 0.04f}, {3, 3}}, 10));
    const double expected[3][4] = {{1, 0.04, 1, 0}, {1, 0, 2, 0}, {2, 2.96, 2, 2.96}};
    for (unsigned k = 0; k < 3; ++k)
    {
        const SDirection in = Resolved(expected[k][0], expected[k][1]);
        const SDirection out = Resolved(expected[k][2], expected[k][3]);
        EXPECT_NEAR(in.x, curve.Key(k).inX, 1e-6) << k;
        EXPECT_NEAR(in.y, curve.Key(k).inY, 1e-6) << k;
        EXPECT_NEAR(out.x, curve.Key(k).outX, 1e-6) << k;
        EXPECT_NEAR(out.y, curve.Key(k).outY, 1e-6) << k;
    }
}

TEST(KeyCurveTest, TypeFourIsTheDefaultAndATypeWithoutARuleKeepsThePreviousTangent)
{
    STrack track = TangentTrack({{0, 0}, {1, 2}, {3, 3}}, 4, 2);
    const CKeyCurve byDefault = CurveOf(track);
    const CKeyCurve typeTwo = CurveOf(TangentTrack({{0, 0}, {1, 2}, {3, 3}}, 2));
    for (unsigned k = 0; k < 3; ++k)
    {
        EXPECT_EQ(typeTwo.Key(k).inY, byDefault.Key(k).inY) << k;
        EXPECT_EQ(typeTwo.Key(k).outY, byDefault.Key(k).outY) << k;
    }
    track.keys[1].inType = track.keys[1].outType = 0;
    track.keys[2].inType = 8;
    const CKeyCurve kept = CurveOf(track);
    EXPECT_EQ(typeTwo.Key(0).inX, kept.Key(1).inX);
    EXPECT_EQ(typeTwo.Key(0).inY, kept.Key(1).inY);
    EXPECT_EQ(typeTwo.Key(0).outY, kept.Key(1).outY);
    EXPECT_EQ(typeTwo.Key(0).inY, kept.Key(2).inY) << "kept along";
    // Without tangent types in the file every key has the default type.
    STrack plain;
    plain.flags = 0x1;
    plain.defaultType = 3;
    plain.keys = {{0, 1}, {2, 5}};
    const CKeyCurve flat = CurveOf(plain);
    EXPECT_EQ(1.0f, flat.Key(0).outX);
    EXPECT_EQ(0.0f, flat.Key(0).outY);
}

STrack LinearTrack(const std::vector<std::pair<float, float>>& points, std::uint32_t pre = 0, std::uint32_t post = 0)
{
    STrack track = TangentTrack(points, 2);
    track.preInfinity = pre;
    track.postInfinity = post;
    return track;
}

TEST(KeyCurveTest, SegmentsFollowTheirTangents)
{
    CKeyCurve line = CurveOf(LinearTrack({{0, 0}, {2, 4}}));
    for (float x : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f})
        EXPECT_NEAR(2 * x, line.Evaluate(x), 1e-5) << x;
    EXPECT_FALSE(line.IsStatic());

    // Smooth keys: the curve passes through each key exactly.
    CKeyCurve smooth = CurveOf(TangentTrack({{0, 0}, {1, 2}, {3, 3}}, 9));
    EXPECT_EQ(2.0f, smooth.Evaluate(1.0f));
    EXPECT_EQ(3.0f, smooth.Evaluate(3.0f));
    EXPECT_EQ(0.0f, smooth.Evaluate(0.0f));

    // A step key holds its value over the segment after it.
    STrack stepped = LinearTrack({{0, 1}, {1, 5}, {2, 3}});
    stepped.keys[0].outType = 5;
    CKeyCurve step = CurveOf(stepped);
    EXPECT_EQ(1.0f, step.Evaluate(0.5f));
    EXPECT_EQ(1.0f, step.Evaluate(0.99f));
    EXPECT_NEAR(4.0f, step.Evaluate(1.5f), 1e-5) << "the next segment is a line again";
    // A stepped curve holds every key.
    STrack all = LinearTrack({{0, 1}, {1, 5}, {2, 3}});
    all.stepped = 1;
    CKeyCurve held = CurveOf(all);
    EXPECT_TRUE(held.IsStepped());
    EXPECT_EQ(1.0f, held.Evaluate(0.5f));
    EXPECT_EQ(5.0f, held.Evaluate(1.5f));
    EXPECT_EQ(3.0f, held.Evaluate(2.0f));

    STrack same = LinearTrack({{0, 2}, {1, 2}, {4, 2}});
    CKeyCurve constant = CurveOf(same);
    EXPECT_TRUE(constant.IsStatic());
    EXPECT_EQ(2.0f, constant.Evaluate(-3.0f));

    CKeyCurve none = CurveOf(STrack{});
    EXPECT_EQ(0.0f, none.Evaluate(1.0f));
}

TEST(KeyCurveTest, ASingleKeyGivesItsValueInEveryInfinityMode)
{
    for (std::uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u})
    {
        STrack track = TangentTrack({{1, 7}}, 1);
        track.preInfinity = track.postInfinity = mode;
        CKeyCurve curve = CurveOf(track);
        for (float x : {-5.0f, 0.0f, 1.0f, 9.0f})
            EXPECT_EQ(7.0f, curve.Evaluate(x)) << "mode " << mode << " at " << x;
    }
}

TEST(KeyCurveTest, InfinityModesRepeatMirrorOffsetOrExtendTheCurve)
{
    // Keys at 0, 1 and 2 s, a line up to 3 and one down to 1: the curve is 1.5 at 0.5 s and 2 at 1.5 s.
    const std::vector<std::pair<float, float>> keys = {{0, 0}, {1, 3}, {2, 1}};
    struct SCase
    {
        std::uint32_t pre, post;
        float x, expected;
    };
    const SCase cases[] = {
        {0, 3, 2.5f, 1.5f},        // repeat: the curve at 0.5 s
        {0, 5, 2.5f, 2.0f},        // ping-pong: at 1.5 s
        {0, 4, 2.5f, 1.5f + 1.0f}, // repeat with offset: plus the last value minus the first
        {0, 4, 4.5f, 1.5f + 2.0f}, // two periods on
        {0, 0, 2.5f, 1.0f},        // constant
        {3, 0, -0.5f, 1.5f},       // each period before the first key mirrored about its time
        {3, 0, -2.5f, 1.5f},       {0, 0, -0.5f, 0.0f}, {0, 3, 2.0f, 1.0f}, // on the last key
        {1, 0, 0.0f, 0.0f},                                                 // on the first key with linear pre-infinity
    };
    for (const SCase& c : cases)
    {
        CKeyCurve curve = CurveOf(LinearTrack(keys, c.pre, c.post));
        EXPECT_NEAR(c.expected, curve.Evaluate(c.x), 1e-5) << c.pre << "/" << c.post << " at " << c.x;
    }
}

TEST(KeyCurveTest, LinearInfinityFollowsTheOuterTangents)
{
    STrack track = TangentTrack({{0, 0}, {2, 4}}, 1);
    track.keys[0].inX = 1, track.keys[0].inY = 0.5f;
    track.keys[1].outX = 1, track.keys[1].outY = 2;
    track.preInfinity = track.postInfinity = 1;
    CKeyCurve curve = CurveOf(track);
    EXPECT_NEAR(-1.0f, curve.Evaluate(-2.0f), 1e-5);
    EXPECT_NEAR(6.0f, curve.Evaluate(3.0f), 1e-5);
    // A vertical in-tangent (x 0 after resolution) would divide by 0: the first value stays.
    STrack flat = TangentTrack({{0, 0}, {2, 4}}, 5);
    flat.preInfinity = 1;
    EXPECT_EQ(0.0f, CurveOf(flat).Evaluate(-1.0f));
}

TEST(KeyCurveTest, SteadyAndRandomOrderGiveEqualResults)
{
    std::vector<std::pair<float, float>> keys;
    for (int k = 0; k < 20; ++k)
        keys.emplace_back(0.25f * k + (k % 3) * 0.05f, std::sin(k * 0.7f) * 3);
    STrack track = TangentTrack(keys, 9);
    track.preInfinity = 4;
    track.postInfinity = 5;
    CKeyCurve steady = CurveOf(track);
    CKeyCurve jumping = CurveOf(track);
    std::vector<float> inputs;
    for (int i = -40; i < 260; ++i)
        inputs.push_back(i * 0.021f);
    std::vector<float> inOrder;
    for (float x : inputs)
        inOrder.push_back(steady.Evaluate(x));
    std::vector<std::size_t> order(inputs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (std::size_t i : order)
        EXPECT_EQ(inOrder[i], jumping.Evaluate(inputs[i])) << inputs[i];
    // Backwards, one key at a time.
    for (std::size_t i = inputs.size(); i-- > 0;)
        EXPECT_EQ(inOrder[i], steady.Evaluate(inputs[i])) << inputs[i];
}
// Keys out of time order used to give values that depended on the order of the inputs.
TEST(KeyCurveTest, KeysOutOfTimeOrderArePutInOrder)
{
    CKeyCurve ordered = CurveOf(LinearTrack({{0, 0}, {1, 3}, {2, 1}}));
    CKeyCurve shuffled = CurveOf(LinearTrack({{2, 1}, {0, 0}, {1, 3}}));
    ASSERT_EQ(3u, shuffled.KeyCount());
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(ordered.Key(k).time, shuffled.Key(k).time) << k;
    for (float x : {1.5f, 0.5f, 1.75f, 0.25f, 2.0f, -1.0f})
        EXPECT_EQ(ordered.Evaluate(x), shuffled.Evaluate(x)) << x;
}
} // namespace
