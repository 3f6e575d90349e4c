#pragma once

#include <cstdint>
#include <vector>

// One key of a curve with its tangents resolved: each tangent a direction (x along time in seconds, y along the
// value).
struct SCurveKey
{
    float time;
    float value;
    float inX, inY;
    float outX, outY;
};

// A keyframe curve decoded once from a track record of a key data file: the keys in time order, cubic segments
// between them shaped by the tangents, and rules for inputs before the first and after the last key. Evaluation
// remembers where it was, so steadily advancing inputs find their segment without a search.
class CKeyCurve
{
public:
    // The slope of a vertical tangent: that of 89.99999 degrees.
    static constexpr double kMaxSlope = 5729578.0;

    // The record of 28 bytes followed by its keys, as the key data resource checked them: flags at 8, infinity
    // modes at 12 and 16, stepped flag at 20, default tangent type at 22, key count at 24.
    explicit CKeyCurve(const std::uint8_t* track);
    // A curve of keys already resolved, for the animator's own copies.
    CKeyCurve(const CKeyCurve&) = default;
    CKeyCurve& operator=(const CKeyCurve&) = default;

    float Evaluate(float x);

    unsigned KeyCount() const { return static_cast<unsigned>(m_keys.size()); }
    const SCurveKey& Key(unsigned index) const { return m_keys[index]; }
    bool IsStepped() const { return m_stepped; }
    bool IsStatic() const { return m_static; }
    std::uint32_t PreInfinity() const { return m_preInfinity; }
    std::uint32_t PostInfinity() const { return m_postInfinity; }

private:
    void Resolve(const std::vector<std::uint32_t>& inTypes, const std::vector<std::uint32_t>& outTypes,
                 const std::vector<SCurveKey>& file);
    // Within the keys' range.
    double Inner(double x);
    double Infinite(double x, bool before);
    // The index i of the segment with key i at or before x and key i + 1 after it.
    unsigned Segment(double x);

    std::vector<SCurveKey> m_keys;
    bool m_stepped = false;
    bool m_static = true;
    std::uint32_t m_preInfinity = 0;
    std::uint32_t m_postInfinity = 0;
    std::uint32_t m_defaultType = 0;

    // The last segment found, and the one whose polynomial is held.
    unsigned m_lastSegment = 0;
    unsigned m_cachedSegment = ~0u;
    bool m_stepSegment = false;
    double m_segmentStart = 0;
    double m_c[4] = {};
};
