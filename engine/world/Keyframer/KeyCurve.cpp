/*
 * Unpacks an animation track into keys and evaluates the curve through them. The constructor reads
 * the keys, puts them in time order and hands them to Resolve, which settles an in and an out
 * tangent for each key from its types and neighbours. Evaluate then uses Inner within the keys'
 * range and Infinite outside it, which for repeating modes folds the input back and calls Inner
 * too. Segment and Inner remember the last segment and its cubic, so evaluation writes to the
 * object, and threads sharing one curve need a lock.
 */
#include "KeyCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Puts the word together byte by byte, lowest first, so neither the alignment of the address nor
// the host's byte order matters. The bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
std::uint32_t CurveWord(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

float CurveFloat(const std::uint8_t* at)
{
    const std::uint32_t word = CurveWord(at);
    float value;
    // Copies the bit pattern; a cast of the word would convert its number instead, and reading it
    // through a float pointer would break the aliasing rules.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

bool CurveSmooth(std::uint32_t type)
{
    return type == 9 || type == 10;
}

// One side of a key by its type, from the way to its neighbour on that side (dt, dv) or the file's tangent; the
// types 6 and 7 then count as 9. A type without a rule keeps what the side holds.
void CurveSide(std::uint32_t& type, bool hasNeighbour, double dt, double dv, float fileX, float fileY,
               double (&side)[2])
{
    // The tangent is a way in time and value, not yet of unit length. Type 2 points straight at
    // the neighbour, or lies flat as (1, 0) without one; type 3 is flat; type 5 is (0, 0), which
    // on the out side makes Inner hold the key's value up to the next key.
    switch (type)
    {
    case 1:
        side[0] = fileX, side[1] = fileY;
        break;
    case 2:
    case 6:
    case 7:
        side[0] = hasNeighbour ? dt : 1, side[1] = hasNeighbour ? dv : 0;
        // type is a reference, so the caller sees the 9 and its later smooth test accepts this
        // side.
        if (type != 2)
            type = 9;
        break;
    case 3:
        side[0] = hasNeighbour ? dt : 0, side[1] = 0;
        break;
    case 5:
        side[0] = 0, side[1] = 0;
        break;
    default:
        break;
    }
}
} // namespace

// The track carries no length, so the caller must supply a block that holds the 28 byte header and
// all the keys its count announces.
CKeyCurve::CKeyCurve(const std::uint8_t* track)
{
    const std::uint32_t flags = CurveWord(track + 8);
    m_preInfinity = CurveWord(track + 12);
    m_postInfinity = CurveWord(track + 16);
    // One word holds two fields: the low half is the stepped switch, the high half the default
    // tangent type. 0x00020001 means stepped with default type 2.
    m_stepped = (CurveWord(track + 20) & 0xFFFF) != 0;
    m_defaultType = CurveWord(track + 20) >> 16;
    const std::uint32_t count = CurveWord(track + 24);
    std::vector<SCurveKey> file(count, SCurveKey{0, 0, 0, 0, 0, 0});
    std::vector<std::uint32_t> inTypes(count, m_defaultType), outTypes(count, m_defaultType);
    const std::uint8_t* at = track + 28;
    // The flags apply to the whole track, so all its keys have the same size: 8 bytes with flag
    // 0x1 alone, 12 with 0x11, 36 with all six. The fields have to be read in this order, as each
    // moves the position for the next.
    for (std::uint32_t k = 0; k < count; ++k)
    {
        SCurveKey& key = file[k];
        if (flags & 0x1)
            key.time = CurveFloat(at), key.value = CurveFloat(at + 4), at += 8;
        // These four bytes are not used, but have to be stepped over to keep the later fields
        // aligned with the layout.
        if (flags & 0x2)
            at += 4;
        if (flags & 0x10)
            inTypes[k] = CurveWord(at), at += 4;
        if (flags & 0x20)
            key.inX = CurveFloat(at), key.inY = CurveFloat(at + 4), at += 8;
        if (flags & 0x100)
            outTypes[k] = CurveWord(at), at += 4;
        if (flags & 0x200)
            key.outX = CurveFloat(at), key.outY = CurveFloat(at + 4), at += 8;
        // Type 4 stands for the track's default type. If the default is 4 as well it stays 4, and
        // the side then takes over the previous key's tangent.
        if (inTypes[k] == 4)
            inTypes[k] = m_defaultType;
        if (outTypes[k] == 4)
            outTypes[k] = m_defaultType;
    }
    // Files hold their keys in time order; one that does not is put in order, so that every way of finding a
    // segment finds the same one. Keys without a time go last.
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t k = 0; k < count; ++k)
        order[k] = k;
    // Sorts indices so that the keys and both type lists can be rearranged alike. Keys of equal
    // time keep their file order. A plain less-than would not be a valid ordering once a NaN is
    // present, hence the extra test.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b)
                     {
                         const float ta = file[a].time, tb = file[b].time;
                         return std::isnan(tb) ? !std::isnan(ta) : ta < tb;
                     });
    std::vector<SCurveKey> sorted(count);
    std::vector<std::uint32_t> sortedIn(count), sortedOut(count);
    for (std::uint32_t k = 0; k < count; ++k)
        sorted[k] = file[order[k]], sortedIn[k] = inTypes[order[k]], sortedOut[k] = outTypes[order[k]];
    Resolve(sortedIn, sortedOut, sorted);
}

void CKeyCurve::Resolve(const std::vector<std::uint32_t>& inTypes, const std::vector<std::uint32_t>& outTypes,
                        const std::vector<SCurveKey>& file)
{
    const std::size_t count = file.size();
    m_keys = file;
    // The finished tangents of the previous key, which a side without a rule of its own inherits;
    // for the first key they are zero.
    double prevIn[2] = {0, 0}, prevOut[2] = {0, 0};
    for (std::size_t k = 0; k < count; ++k)
    {
        const bool hasPrev = k > 0, hasNext = k + 1 < count;
        const double tk = file[k].time, vk = file[k].value;
        const double tp = hasPrev ? file[k - 1].time : 0, vp = hasPrev ? file[k - 1].value : 0;
        const double tn = hasNext ? file[k + 1].time : 0, vn = hasNext ? file[k + 1].value : 0;
        std::uint32_t inType = inTypes[k], outType = outTypes[k];
        // A smooth key beside a neighbour of (nearly) the same value lies flat.
        const bool flatNeighbour = (hasPrev && std::fabs(vp - vk) <= 0.05) || (hasNext && std::fabs(vn - vk) <= 0.05);
        // Only type 10 gives way like this, type 9 does not. A close neighbour on either side is
        // enough: with values 1.0 and 1.03 the difference 0.03 is within 0.05. The side must have
        // a neighbour itself, or it stays smooth.
        if (inType == 10 && hasPrev && flatNeighbour)
            inType = 3;
        if (outType == 10 && hasNext && flatNeighbour)
            outType = 3;
        // Settled before CurveSide turns 6 and 7 into 9, so a side of type 6 or 7 becomes smooth
        // only if the key's other side is 9 or 10 in its own right.
        const bool smooth = CurveSmooth(inType) || CurveSmooth(outType);

        double in[2] = {prevIn[0], prevIn[1]}, out[2] = {prevOut[0], prevOut[1]};
        CurveSide(inType, hasPrev, tk - tp, vk - vp, file[k].inX, file[k].inY, in);
        CurveSide(outType, hasNext, tn - tk, vn - vk, file[k].outX, file[k].outY, out);
        if (smooth)
        {
            double smoothIn[2], smoothOut[2];
            if (!hasPrev && hasNext)
                smoothIn[0] = smoothOut[0] = tn - tk, smoothIn[1] = smoothOut[1] = vn - vk;
            else if (!hasPrev)
                smoothIn[0] = smoothOut[0] = 1, smoothIn[1] = smoothOut[1] = 0;
            else if (!hasNext)
                smoothIn[0] = smoothOut[0] = tk - tp, smoothIn[1] = smoothOut[1] = vk - vp;
            else
            {
                // The slope between the two neighbours serves both sides, so the curve passes the
                // key without a kink. For keys (0, 0), (1, 2) and (3, 6) it is 6 / 3 = 2, giving
                // in (1, 2) and out (2, 4). Neighbours almost at the same time would make the
                // quotient blow up, so the fixed limit replaces it.
                const double slope = tn - tp < 0.0001 ? kMaxSlope : (vn - vp) / (tn - tp);
                smoothIn[0] = tk - tp, smoothIn[1] = slope * (tk - tp);
                smoothOut[0] = tn - tk, smoothOut[1] = slope * (tn - tk);
            }
            if (CurveSmooth(inType))
                in[0] = smoothIn[0], in[1] = smoothIn[1];
            if (CurveSmooth(outType))
                out[0] = smoothOut[0], out[1] = smoothOut[1];
        }
        for (double* tangent : {in, out})
        {
            // A tangent must not run backwards in time.
            if (tangent[0] < 0)
                tangent[0] = 0;
            if (m_stepped)
                continue;
            // Only the ratio of the two parts counts later, so scaling to unit length keeps the
            // slope. A zero tangent is left alone, as it marks a step.
            const double length = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1]);
            if (length != 0)
                tangent[0] /= length, tangent[1] /= length;
            // An upright tangent gets a tiny time part, so that it has a finite, very steep slope
            // of its sign and later divisions by the time part work.
            if (tangent[0] == 0 && tangent[1] != 0)
                tangent[0] = 0.0001, tangent[1] = tangent[1] > 0 ? 572.9578 : -572.9578;
        }
        SCurveKey& key = m_keys[k];
        key.inX = static_cast<float>(in[0]), key.inY = static_cast<float>(in[1]);
        key.outX = static_cast<float>(out[0]), key.outY = static_cast<float>(out[1]);
        // Once the value changes or a tangent rises or falls, Evaluate can no longer answer with
        // the first value alone.
        if ((hasPrev && file[k].value != file[k - 1].value) || key.inY != 0 || key.outY != 0)
            m_static = false;
        prevIn[0] = key.inX, prevIn[1] = key.inY;
        prevOut[0] = key.outX, prevOut[1] = key.outY;
    }
}

// The tests go from cheap to costly. A NaN input fails both range comparisons and reaches Inner,
// which gives the first key's value.
float CKeyCurve::Evaluate(float x)
{
    if (m_keys.empty())
        return 0;
    const SCurveKey& first = m_keys.front();
    const SCurveKey& last = m_keys.back();
    if (m_static)
        return first.value;
    if (x < first.time)
        return m_preInfinity == 0 ? first.value : static_cast<float>(Infinite(x, true));
    if (x > last.time)
        return m_postInfinity == 0 ? last.value : static_cast<float>(Infinite(x, false));
    return static_cast<float>(Inner(x));
}

double CKeyCurve::Infinite(double x, bool before)
{
    const SCurveKey& first = m_keys.front();
    const SCurveKey& last = m_keys.back();
    const double tF = first.time, tL = last.time, yF = first.value, yL = last.value;
    const double range = tL - tF;
    // Keys that span no time cannot be repeated, and the divisions by range below would fail.
    if (range == 0)
        return yF;
    const std::uint32_t mode = before ? m_preInfinity : m_postInfinity;
    if (mode == 1)
    {
        // Mode 1 continues in a straight line along the outer tangent. With last.outY / last.outX
        // = 2, an input 3 past the end gives yL + 6. A zero time part has no slope, so the end
        // value holds.
        if (before)
            return first.inX == 0 ? yF : yF - first.inY * (tF - x) / first.inX;
        return last.outX == 0 ? yL : yL + last.outY * (x - tL) / last.outX;
    }
    // Counts whole ranges from the nearer end. With keys from 0 to 10, x 23 gives u 1.3, f 1, r 3
    // and cycles 2.
    const double u = x <= tL ? (x - tF) / range : (x - tL) / range;
    const double f = std::floor(u);
    const double r = (u - f) * range;
    const double cycles = std::fabs(f + 1);
    const bool odd = std::fmod(cycles, 2.0) == 1.0;
    double at = r;
    // Mode 5 swings to and fro. With keys from 0 to 10, x 13 is in an odd cycle and reads 10 - 3 =
    // 7, while x 23 is in an even one and reads 3.
    if (mode == 5)
        at = before ? (odd ? tF + r : tL - r) : (odd ? tL - r : tF + r);
    else if (mode == 3 || mode == 4)
        at = before ? tL - r : tF + r;
    // Rules of their own aside, the input falls back into the keys' range rather than past it again.
    double result = Inner(std::clamp(at, tF, tL));
    // Mode 4 shifts each repeat by the curve's total rise, so past the end it carries on from
    // where the last cycle stopped: in the first cycle after the keys yL - yF is added once.
    if (mode == 4)
        result += (before ? -cycles : cycles) * (yL - yF);
    return result;
}

// Needs an x inside the keys' range, which Inner ensures; otherwise the index could leave the
// keys. Time usually moves in small steps, so the last segment and its two neighbours are tried
// before the binary search.
unsigned CKeyCurve::Segment(double x)
{
    const unsigned segments = static_cast<unsigned>(m_keys.size()) - 1;
    // The bound is tested first, so m_keys[i + 1] exists when it is read. A segment between two
    // keys of equal time never holds x.
    const auto holds = [&](unsigned i) { return i < segments && m_keys[i].time <= x && x < m_keys[i + 1].time; };
    if (holds(m_lastSegment))
        return m_lastSegment;
    if (holds(m_lastSegment + 1))
        return ++m_lastSegment;
    if (m_lastSegment > 0 && holds(m_lastSegment - 1))
        return --m_lastSegment;
    // The last key whose time is at or before x.
    const auto after = std::upper_bound(m_keys.begin(), m_keys.end(), x,
                                        [](double value, const SCurveKey& key) { return value < key.time; });
    // For key times 0, 10, 20, 30 and x 25 the search stops at key 3, so the segment is 2.
    m_lastSegment = static_cast<unsigned>(after - m_keys.begin()) - 1;
    return m_lastSegment;
}

double CKeyCurve::Inner(double x)
{
    // A NaN input gives the first key's value rather than an index past the keys.
    if (!(x > m_keys.front().time))
        return m_keys.front().value;
    if (!(x < m_keys.back().time))
        return m_keys.back().value;
    const unsigned i = Segment(x);
    const SCurveKey& left = m_keys[i];
    if (x == left.time)
        return left.value;
    // The cubic is worked out once per segment and reused. Code that changes m_keys after an
    // evaluation must also reset m_cachedSegment, or the old coefficients stay in use.
    if (i != m_cachedSegment)
    {
        const SCurveKey& right = m_keys[i + 1];
        m_cachedSegment = i;
        m_segmentStart = left.time;
        // The left key's out tangent alone decides on a step; the right key's in tangent has no
        // say.
        m_stepSegment = m_stepped || (left.outX == 0 && left.outY == 0);
        const double x0 = left.time, y0 = left.value, x3 = right.time, y3 = right.value;
        const double x1 = x0 + left.outX / 3.0, y1 = y0 + left.outY / 3.0;
        const double x2 = x3 - right.inX / 3.0, y2 = y3 - right.inY / 3.0;
        // A tangent without a time part would divide by zero here, so the steepest slope stands
        // in.
        const double m1 = x1 - x0 == 0 ? kMaxSlope : (y1 - y0) / (x1 - x0);
        const double m2 = x3 - x2 == 0 ? kMaxSlope : (y3 - y2) / (x3 - x2);
        const double dx = x3 - x0, dy = y3 - y0;
        // Coefficients in d, the time since the left key, chosen so that the cubic meets both
        // values with slopes m1 and m2. With dx 2, dy 4 and both slopes 0, m_c[2] is 12 / 4 = 3
        // and m_c[3] is -8 / 8 = -1, so d 1 gives 2 and d 2 gives 4 above y0.
        m_c[0] = y0;
        m_c[1] = m1;
        m_c[2] = (3 * dy - (2 * m1 + m2) * dx) / (dx * dx);
        m_c[3] = ((m1 + m2) * dx - 2 * dy) / (dx * dx * dx);
    }
    if (m_stepSegment)
        return m_c[0];
    const double d = x - m_segmentStart;
    return ((m_c[3] * d + m_c[2]) * d + m_c[1]) * d + m_c[0];
}
