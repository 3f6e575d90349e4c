/*
 * Works out on plain arrays which faces meet, which vertices merge, which faces survive a
 * reduction and in what order faces and vertices should stand. Close positions are found through a
 * map sorted by x, so only a narrow band is compared. CSimplifier keeps a heap of possible edge
 * collapses and applies the cheapest, dropping entries that earlier collapses have outdated.
 * Simplify reads a table of the form Adjacency returns to tell outline edges from inner ones. No
 * state stays between calls, and indices must lie below the vertex count.
 */
#include "MeshTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace
{
using NMeshTools::kNoFace;
using NMeshTools::SPoint;

SPoint Sub(const SPoint& a, const SPoint& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SPoint Cross(const SPoint& a, const SPoint& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const SPoint& a, const SPoint& b)
{
    // Widened before multiplying, so that products of very large or very small floats neither
    // overflow nor vanish.
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

bool Near(float a, float b, float epsilon)
{
    return std::fabs(a - b) <= epsilon;
}

// For each vertex the lowest-numbered vertex at the same place (within epsilon in every coordinate).
std::vector<DWORD> PointRepresentatives(const std::vector<SPoint>& positions, float epsilon)
{
    std::vector<DWORD> rep(positions.size());
    std::multimap<float, DWORD> byX;
    for (DWORD v = 0; v < positions.size(); ++v)
    {
        const SPoint& p = positions[v];
        rep[v] = v;
        for (auto it = byX.lower_bound(p.x - epsilon); it != byX.end() && it->first <= p.x + epsilon; ++it)
        {
            const SPoint& q = positions[it->second];
            if (Near(p.y, q.y, epsilon) && Near(p.z, q.z, epsilon) && it->second < rep[v])
                rep[v] = it->second;
        }
        // Only representatives enter the map, so closeness does not chain. With epsilon 1 and x at
        // 0, 0.8 and 1.6, the second joins the first, but the third finds nothing from 0.6 upwards
        // and stands for itself.
        if (rep[v] == v)
            byX.emplace(p.x, v);
    }
    return rep;
}

// A symmetric 4x4 matrix summing planes (a, b, c, d) as p p^T, so that v^T Q v is the sum of squared
// distances of v from them.
struct SQuadric
{
    // The upper triangle row by row: aa, ab, ac, ad, bb, bc, bd, cc, cd, dd. AddPlane and Error
    // must walk it in the same order.
    double q[10] = {};

    void AddPlane(double a, double b, double c, double d, double weight)
    {
        const double p[4] = {a, b, c, d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                q[k++] += weight * p[i] * p[j];
    }
    void Add(const SQuadric& other)
    {
        for (int i = 0; i < 10; ++i)
            q[i] += other.q[i];
    }
    double Error(const SPoint& v) const
    {
        const double p[4] = {v.x, v.y, v.z, 1.0};
        double sum = 0.0;
        int k = 0;
        // Entries off the diagonal are stored once but occur twice in the full matrix, hence the
        // factor 2. For the plane z = 0 with weight 0.5 only cc is set, and the point (3, 1, 2)
        // gives 0.5 * 2 * 2 = 2.
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                sum += (i == j ? 1.0 : 2.0) * q[k++] * p[i] * p[j];
        return sum;
    }
};

// How much an edge of the outline counts against moving across it, against the faces' own planes.
constexpr double kOutlineWeight = 1000.0;

// A possible move of one end of an edge onto the other, with the versions both ends had when it
// was queued. A version that no longer matches means the cost was worked out from an older
// quadric.
struct SCandidate
{
    double cost;
    DWORD from;
    DWORD to;
    DWORD fromVersion;
    DWORD toVersion;
    bool operator>(const SCandidate& other) const { return cost > other.cost; }
};

// Holds references to the caller's positions and indices, so both must outlive it, and it rewrites
// the indices as it goes. Two rules hold between collapses: m_live is the number of true entries
// in m_alive, and the list in m_around of a vertex not yet dead names every live face using it.
// Dead faces stay in those lists, so each walk checks m_alive.
class CSimplifier
{
public:
    CSimplifier(const std::vector<SPoint>& positions, std::vector<DWORD>& indices, const DWORD* adjacency)
        : m_positions(positions), m_indices(indices), m_alive(indices.size() / 3, true), m_live(indices.size() / 3),
          m_around(positions.size()), m_quadrics(positions.size()), m_dead(positions.size(), false),
          m_version(positions.size(), 0)
    {
        for (DWORD f = 0; f < m_alive.size(); ++f)
        {
            for (int c = 0; c < 3; ++c)
                m_around[Corner(f, c)].push_back(f);
            const SPoint& p0 = m_positions[Corner(f, 0)];
            SPoint n = Cross(Sub(m_positions[Corner(f, 1)], p0), Sub(m_positions[Corner(f, 2)], p0));
            const double length = std::sqrt(Dot(n, n));
            // A face without area has no normal to divide by. It adds no plane but still counts as
            // live.
            if (length <= 0.0)
                continue;
            const double a = n.x / length, b = n.y / length, c = n.z / length;
            const double d = -(a * p0.x + b * p0.y + c * p0.z);
            // The cross product is twice as long as the face's area, so half of it weights each
            // plane by area. Large faces then resist change more than slivers do.
            for (int k = 0; k < 3; ++k)
                m_quadrics[Corner(f, k)].AddPlane(a, b, c, d, length / 2.0);
            for (int e = 0; e < 3; ++e)
            {
                if (adjacency[f * 3 + e] != kNoFace)
                    continue;
                // A plane through the outline edge, upright on the face.
                const SPoint& from = m_positions[Corner(f, e)];
                const SPoint edge = Sub(m_positions[Corner(f, (e + 1) % 3)], from);
                const SPoint unit = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
                // The cross product of edge and normal lies in the face and points across the
                // edge, which makes it the normal of the upright plane.
                const SPoint side = Cross(edge, unit);
                const double sideLength = std::sqrt(Dot(side, side));
                if (sideLength <= 0.0)
                    continue;
                const double sa = side.x / sideLength, sb = side.y / sideLength, sc = side.z / sideLength;
                const double sd = -(sa * from.x + sb * from.y + sc * from.z);
                // Only the two ends of the edge get this plane. The squared edge length scales it:
                // an edge of length 0.5 weighs 1000 * 0.25 = 250.
                for (int k : {e, (e + 1) % 3})
                    m_quadrics[Corner(f, k)].AddPlane(sa, sb, sc, sd, kOutlineWeight * Dot(edge, edge));
            }
        }
    }

    std::vector<DWORD> Run(size_t target)
    {
        bool strict = true;
        Refill();
        // One collapse can remove several faces, so the result may fall below the target: from 6
        // live faces with a target of 5, an edge between two faces leaves 4. It may also stay
        // above the target when no candidate is left in either pass.
        while (m_live > target)
        {
            if (m_heap.empty())
            {
                // Nothing left that keeps every face the right way round: take the others too.
                if (!strict)
                    break;
                // Candidates refused for turning a face over were popped and lost, so the heap
                // must be rebuilt before they can be taken.
                strict = false;
                Refill();
                continue;
            }
            const SCandidate c = m_heap.top();
            m_heap.pop();
            // Outdated entries are left in the heap and sorted out here, which is cheaper than
            // searching for them at each collapse. The tests for dead ends and versions come first
            // because they cost least.
            if (m_dead[c.from] || m_dead[c.to] || m_version[c.from] != c.fromVersion ||
                m_version[c.to] != c.toVersion || !Shared(c.from, c.to) || (strict && TurnsOver(c.from, c.to)))
                continue;
            Collapse(c.from, c.to);
        }
        // Face numbers are those of the original array, in rising order. Corners of dropped faces
        // are not kept up to date, so only the faces returned here should be read from the
        // indices.
        std::vector<DWORD> kept;
        for (DWORD f = 0; f < m_alive.size(); ++f)
            if (m_alive[f])
                kept.push_back(f);
        return kept;
    }

private:
    DWORD& Corner(DWORD face, int corner) { return m_indices[face * 3 + static_cast<size_t>(corner)]; }
    bool Has(DWORD face, DWORD v) const
    {
        return m_indices[face * 3] == v || m_indices[face * 3 + 1] == v || m_indices[face * 3 + 2] == v;
    }

    void Push(DWORD from, DWORD to)
    {
        // The cost is measured at `to`, because that is where the merged vertex will stand. The
        // two directions of an edge can therefore differ in cost, and both are queued.
        SQuadric sum = m_quadrics[from];
        sum.Add(m_quadrics[to]);
        m_heap.push({sum.Error(m_positions[to]), from, to, m_version[from], m_version[to]});
    }

    // Both ways along every edge of the live faces around v (all vertices when v is none).
    void PushAround(DWORD v)
    {
        for (DWORD f : m_around[v])
            if (m_alive[f])
                for (int c = 0; c < 3; ++c)
                    if (Corner(f, c) != v)
                    {
                        Push(v, Corner(f, c));
                        Push(Corner(f, c), v);
                    }
    }

    // Starts from an empty heap, so that no outdated entries are carried over. An edge is queued
    // more than once, as it is met from both ends; once one copy is applied, its dead end rules
    // out the others.
    void Refill()
    {
        m_heap = {};
        for (DWORD v = 0; v < m_around.size(); ++v)
            if (!m_dead[v])
                PushAround(v);
    }

    bool Shared(DWORD from, DWORD to) const
    {
        for (DWORD f : m_around[from])
            if (m_alive[f] && Has(f, to))
                return true;
        return false;
    }

    // Whether moving `from` onto `to` turns a face around `from` over or flattens it.
    bool TurnsOver(DWORD from, DWORD to)
    {
        for (DWORD f : m_around[from])
        {
            // A face that also holds `to` disappears in the collapse, so its direction does not
            // matter.
            if (!m_alive[f] || Has(f, to))
                continue;
            SPoint before[3];
            SPoint after[3];
            for (int c = 0; c < 3; ++c)
            {
                before[c] = m_positions[Corner(f, c)];
                after[c] = Corner(f, c) == from ? m_positions[to] : before[c];
            }
            const SPoint n0 = Cross(Sub(before[1], before[0]), Sub(before[2], before[0]));
            const SPoint n1 = Cross(Sub(after[1], after[0]), Sub(after[2], after[0]));
            // The limit is relative to both lengths, so it does not depend on the size of the
            // mesh. Normals (0, 0, 1) and (0, 0, -2) give -2 and are refused; a quarter turn gives
            // 0 and is refused too. The last test catches a face that has lost its area.
            if (Dot(n0, n1) <= 1e-12 * std::sqrt(Dot(n0, n0)) * std::sqrt(Dot(n1, n1)) || Dot(n1, n1) <= 0.0)
                return true;
        }
        return false;
    }

    void Collapse(DWORD from, DWORD to)
    {
        // The loop walks one list while appending to another, so `from` and `to` must differ.
        // PushAround queues no pair of equal vertices.
        for (DWORD f : m_around[from])
        {
            if (!m_alive[f])
                continue;
            if (Has(f, to))
            {
                // With both ends in one place this face would shrink to a line.
                m_alive[f] = false;
                --m_live;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                if (Corner(f, c) == from)
                    Corner(f, c) = to;
            m_around[to].push_back(f);
        }
        // The merged vertex keeps the planes of both, so error adds up over successive collapses
        // instead of starting afresh.
        m_quadrics[to].Add(m_quadrics[from]);
        m_dead[from] = true;
        // Raised after the quadric changes and before the new candidates are queued: older entries
        // for this vertex become outdated, while the new ones carry the current version and cost.
        ++m_version[to];
        PushAround(to);
    }

    const std::vector<SPoint>& m_positions;
    std::vector<DWORD>& m_indices;
    std::vector<bool> m_alive;
    size_t m_live;
    std::vector<std::vector<DWORD>> m_around;
    std::vector<SQuadric> m_quadrics;
    std::vector<bool> m_dead;
    std::vector<DWORD> m_version;
    // The comparison is reversed to put the lowest cost on top; the standard queue would otherwise
    // yield the highest.
    std::priority_queue<SCandidate, std::vector<SCandidate>, std::greater<SCandidate>> m_heap;
};
} // namespace

std::vector<DWORD> NMeshTools::Adjacency(const std::vector<SPoint>& positions, const std::vector<DWORD>& indices,
                                         float epsilon)
{
    const std::vector<DWORD> rep = PointRepresentatives(positions, epsilon);
    std::vector<DWORD> adjacency(indices.size(), kNoFace);
    // Each undirected edge between two places waits with the first face side that names it for a second;
    // an edge shared by more than two faces pairs the first two only.
    std::unordered_map<unsigned long long, DWORD> open;
    std::unordered_set<unsigned long long> paired;
    for (size_t side = 0; side < indices.size(); ++side)
    {
        const size_t face = side / 3;
        const DWORD a = rep[indices[side]];
        const DWORD b = rep[indices[face * 3 + (side + 1) % 3]];
        // The smaller vertex goes into the upper half, so both directions of an edge give the same
        // key: 5 to 2 and 2 to 5 both become 0x0000000200000005.
        const unsigned long long key = (static_cast<unsigned long long>(std::min(a, b)) << 32) | std::max(a, b);
        // Ends that fall on one place make no edge. An edge already paired is skipped, so a third
        // face cannot open it again for a fourth.
        if (a == b || paired.count(key))
            continue;
        auto found = open.find(key);
        if (found == open.end())
        {
            open.emplace(key, static_cast<DWORD>(side));
            continue;
        }
        const DWORD other = found->second;
        // A face can name one edge twice, as corners 4, 7, 4 do, and must not become its own
        // neighbour.
        if (other / 3 == face)
            continue;
        adjacency[side] = other / 3;
        adjacency[other] = static_cast<DWORD>(face);
        open.erase(found);
        paired.insert(key);
    }
    return adjacency;
}

std::vector<DWORD> NMeshTools::WeldTargets(const BYTE* vertices, size_t count, size_t stride,
                                           const std::vector<bool>& exact, float epsilon)
{
    // Bytes after the last whole word take no part in the comparison. `exact` needs an entry for
    // each word.
    const size_t words = stride / 4;
    auto word = [&](size_t v, size_t w)
    {
        DWORD bits;
        std::memcpy(&bits, vertices + v * stride + w * 4, 4);
        return bits;
    };
    auto same = [&](size_t a, size_t b)
    {
        for (size_t w = 0; w < words; ++w)
        {
            const DWORD x = word(a, w);
            const DWORD y = word(b, w);
            // Equal bits match without a float comparison, so words that are no valid number still
            // match their copies.
            if (x == y)
                continue;
            if (exact[w])
                return false;
            float fx, fy;
            std::memcpy(&fx, &x, 4);
            std::memcpy(&fy, &y, 4);
            if (!Near(fx, fy, epsilon))
                return false;
        }
        return true;
    };
    std::vector<DWORD> target(count);
    std::multimap<float, DWORD> byX;
    for (DWORD v = 0; v < count; ++v)
    {
        // The first word of a vertex serves as its x coordinate and narrows the search; same()
        // then compares the whole vertex.
        float x;
        const DWORD bits = word(v, 0);
        std::memcpy(&x, &bits, 4);
        target[v] = v;
        for (auto it = byX.lower_bound(x - epsilon); it != byX.end() && it->first <= x + epsilon; ++it)
            if (it->second < target[v] && same(v, it->second))
                target[v] = it->second;
        // A merged vertex stays out of the map, so each target is its own target and no chains
        // need following.
        if (target[v] == v)
            byX.emplace(x, v);
    }
    return target;
}

std::vector<DWORD> NMeshTools::Simplify(const std::vector<SPoint>& positions, std::vector<DWORD>& indices,
                                        const DWORD* adjacency, size_t target)
{
    CSimplifier simplifier(positions, indices, adjacency);
    return simplifier.Run(target);
}

std::vector<DWORD> NMeshTools::CacheOrder(const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes,
                                          size_t vertexCount)
{
    constexpr size_t kCache = 16;
    const DWORD faces = static_cast<DWORD>(indices.size() / 3);
    std::vector<std::vector<DWORD>> around(vertexCount);
    for (DWORD f = 0; f < faces; ++f)
        for (int c = 0; c < 3; ++c)
            around[indices[f * 3 + static_cast<size_t>(c)]].push_back(f);
    std::vector<DWORD> byAttribute(faces);
    for (DWORD f = 0; f < faces; ++f)
        byAttribute[f] = f;
    // A stable sort keeps faces of one attribute in their given order, which is the order the
    // fallback below takes them in.
    std::stable_sort(byAttribute.begin(), byAttribute.end(),
                     [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    std::vector<bool> emitted(faces, false);
    std::vector<DWORD> order;
    order.reserve(faces);
    std::vector<DWORD> cache;
    size_t next = 0;
    while (order.size() < faces)
    {
        // The face of the current attribute with most corners in the cache; the next one in order if none.
        const DWORD attribute = attributes[byAttribute[next]];
        DWORD best = kNoFace;
        int bestScore = 0;
        for (DWORD v : cache)
            for (DWORD f : around[v])
            {
                if (emitted[f] || attributes[f] != attribute)
                    continue;
                int score = 0;
                for (int c = 0; c < 3; ++c)
                    score += std::count(cache.begin(), cache.end(), indices[f * 3 + static_cast<size_t>(c)]) ? 1 : 0;
                // On a tie the lowest face number wins, so the result does not depend on the order
                // of the cache. A face met through several cached vertices scores the same each
                // time.
                if (score > bestScore || (score == bestScore && f < best))
                    best = f, bestScore = score;
            }
        if (best == kNoFace)
            best = byAttribute[next];
        emitted[best] = true;
        order.push_back(best);
        // Going from the last corner to the first leaves corner 0 at the front. Removing a vertex
        // before inserting it keeps the cache free of duplicates.
        for (int c = 2; c >= 0; --c)
        {
            const DWORD v = indices[best * 3 + static_cast<size_t>(c)];
            cache.erase(std::remove(cache.begin(), cache.end(), v), cache.end());
            cache.insert(cache.begin(), v);
        }
        // The oldest vertices drop off the back. Three new corners can raise 16 entries to 19
        // before this cut.
        if (cache.size() > kCache)
            cache.resize(kCache);
        // Keeps `next` on the first face not yet emitted, which the top of the loop relies on. It
        // passes to another attribute only when the current one has no faces left.
        while (next < faces && emitted[byAttribute[next]])
            ++next;
        // A new attribute starts with an empty cache of its own faces.
        if (next < faces && attributes[byAttribute[next]] != attribute)
            cache.clear();
    }
    return order;
}

std::vector<DWORD> NMeshTools::CompactVertices(std::vector<DWORD>& indices, size_t vertexCount)
{
    // kNoFace marks a vertex not yet met. Faces 7, 2, 5 and 2, 7, 9 become 0, 1, 2 and 1, 0, 3,
    // and the returned order is 7, 2, 5, 9.
    std::vector<DWORD> renumbered(vertexCount, kNoFace);
    std::vector<DWORD> order;
    for (DWORD& index : indices)
    {
        if (renumbered[index] == kNoFace)
        {
            renumbered[index] = static_cast<DWORD>(order.size());
            order.push_back(index);
        }
        index = renumbered[index];
    }
    return order;
}
