/*
 * Turns a land mask drawn in characters into the navigation data files under NavData. FromText
 * checks the text and fills the size, the land cells and the node list; Build only reads these and
 * returns the contents of each file as bytes; Write puts them on disk. Clear decides which nodes
 * see each other and Distance gives the length of such a link, and from these Build works out the
 * shortest route between every two nodes. A node's place in the reading order of the mask is its
 * number in the node list and the route table, so the two must come from the same Build.
 */
#include "NavWriter.h"

#include "ByteWriter.h"
#include "Paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace
{
// Four fine cells for each cell of the largest mask in each direction: 4 x 1216 = 4864 and 4 x 960
// = 3840.
constexpr std::int32_t FINE_WIDTH = 4864;
constexpr std::int32_t FINE_HEIGHT = 3840;
// Written as the cost of a pair of nodes with no route between them.
constexpr std::uint32_t UNREACHABLE = 0xFFFFFFFF;

// Bits run from the most significant down: i = 10 sets 0x20 in byte 1. The caller sizes the
// vector, as no bound is checked here.
void SetBit(std::vector<std::uint8_t>& bits, std::size_t i)
{
    bits[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
}

// The exact root rounded down. The floating-point root is only a first guess that may be slightly
// off; the two loops move it until r * r <= v < (r + 1) * (r + 1), so the result does not depend
// on the precision of long double.
std::uint64_t ISqrt(std::uint64_t v)
{
    std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r * r > v)
    {
        --r;
    }
    while ((r + 1) * (r + 1) <= v)
    {
        ++r;
    }
    return r;
}

void WriteFile(const std::vector<std::uint8_t>& data, const std::string& name)
{
    std::FILE* f = NWin32::OpenFile(name, "wb");
    if (!f)
    {
        throw std::runtime_error("navwriter: cannot create " + name);
    }
    // Empty data counts as written without calling fwrite, since data() may then be null.
    const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs before
    // either result is tested, so the file is closed on failure too.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed)
    {
        throw std::runtime_error("navwriter: cannot write " + name);
    }
}
} // namespace

// Each character becomes a square of scale x scale cells: '#' is land, '.' is water and 'N' is
// water with a node in the middle. Bad input throws std::invalid_argument, so no half-filled
// writer is returned.
CNavWriter CNavWriter::FromText(const std::string& text, std::int32_t scale)
{
    if (scale < 1)
    {
        throw std::invalid_argument("navwriter: the scale must be 1 or more");
    }
    CNavWriter w;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(in, line))
    {
        // Stripped before the test for an empty line, so a blank line with a Windows line end is
        // skipped as well.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (!line.empty())
        {
            // Blank lines are dropped wherever they stand, so the row numbers in the messages
            // below count only the rows kept.
            rows.push_back(line);
        }
    }
    if (rows.empty())
    {
        throw std::invalid_argument("navwriter: empty land mask");
    }
    // Also keeps the width, the height and the node positions within the 16 bits they are stored
    // in.
    if (rows.size() * scale > 960 || rows[0].size() * scale > 1216)
    {
        throw std::invalid_argument("navwriter: the mask of " + std::to_string(rows[0].size()) + " x " +
                                    std::to_string(rows.size()) + " characters at scale " + std::to_string(scale) +
                                    " is larger than the sea map of 1216 x 960 cells");
    }
    w.m_width = static_cast<std::int16_t>(rows[0].size() * scale);
    w.m_height = static_cast<std::int16_t>(rows.size() * scale);
    w.m_land.assign(static_cast<std::size_t>(w.m_width) * w.m_height, false);
    for (std::size_t y = 0; y < rows.size(); ++y)
    {
        // The cells lie in one flat array with a single width, so a row of another length would
        // not fit its place.
        if (rows[y].size() != rows[0].size())
        {
            throw std::invalid_argument("navwriter: row " + std::to_string(y) + " has " +
                                        std::to_string(rows[y].size()) + " cells, row 0 has " +
                                        std::to_string(rows[0].size()));
        }
        for (std::size_t x = 0; x < rows[y].size(); ++x)
        {
            const char c = rows[y][x];
            if (c != '#' && c != '.' && c != 'N')
            {
                throw std::invalid_argument(std::string("navwriter: unknown cell '") + c + "' in row " +
                                            std::to_string(y));
            }
            for (std::int32_t cy = 0; cy < scale; ++cy)
            {
                for (std::int32_t cx = 0; cx < scale; ++cx)
                {
                    // With 3 characters a row at scale 2 the width is 6; the character at x = 1, y
                    // = 1 starts at cell (2 + 0) * 6 + 2 + 0 = 14.
                    w.m_land[(y * scale + cy) * w.m_width + x * scale + cx] = c == '#';
                }
            }
            if (c == 'N')
            {
                // At scale 4 the character at x = 3 puts its node at 12 + 2 = 14; at scale 1 the
                // offset is 0.
                w.m_nodes.push_back(Node{static_cast<std::int16_t>(x * scale + scale / 2),
                                         static_cast<std::int16_t>(y * scale + scale / 2)});
            }
        }
    }
    return w;
}

// Conservative: every cell that the segment between the two cell centres comes within 0.45 cells of (in x
// and in y) must be water. The game walks its lines cell by cell and cuts the corners of a route next to the
// nodes, so a link that only grazes a coast would run aground there. The cells are visited column by column,
// so a long line costs its length, not a fine sampling of it.
bool CNavWriter::Clear(Node a, Node b) const
{
    constexpr double margin = 0.45;
    // Cell centres. As the margin is below half a cell, a level line at y = 2.5 reaches only from
    // 2.05 to 2.95 and stays in row 2, so a channel one cell wide is passable along its axis.
    double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
    // From here the segment runs left to right, which the column loop and the interpolation from
    // ax rely on.
    if (ax > bx)
    {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    // A vertical segment has no slope; returning ay avoids dividing by zero.
    const auto yAt = [&](double x) { return bx == ax ? ay : ay + (by - ay) * (x - ax) / (bx - ax); };
    const std::int32_t firstColumn = static_cast<std::int32_t>(std::floor(ax - margin));
    const std::int32_t lastColumn = static_cast<std::int32_t>(std::floor(bx + margin));
    for (std::int32_t cx = firstColumn; cx <= lastColumn; ++cx)
    {
        // The part of the segment whose widened band reaches into this column.
        const double x0 = std::max(ax, cx - margin);
        const double x1 = std::min(bx, cx + 1 + margin);
        // A vertical segment takes its whole height in each column it touches. For the others, a
        // step from cell (0, 0) to (1, 1) gives y from 0.5 to 1.45 in column 0, thus rows 0 and 1:
        // all four cells of the square must be water.
        double y0 = bx == ax ? std::min(ay, by) : yAt(x0);
        double y1 = bx == ax ? std::max(ay, by) : yAt(x1);
        // Only x was put in order, so a segment that falls towards smaller y still arrives
        // reversed.
        if (y0 > y1)
        {
            std::swap(y0, y1);
        }
        const std::int32_t firstRow = static_cast<std::int32_t>(std::floor(y0 - margin));
        const std::int32_t lastRow = static_cast<std::int32_t>(std::floor(y1 + margin));
        for (std::int32_t cy = firstRow; cy <= lastRow; ++cy)
        {
            // Whatever lies beyond the mask counts as land. The bounds come first because IsLand
            // is asked only for cells inside.
            if (cx < 0 || cy < 0 || cx >= m_width || cy >= m_height || IsLand(cx, cy))
            {
                return false;
            }
        }
    }
    return true;
}

// The straight distance in cells times 65536, rounded to the nearest whole number. Shifting the
// square by 32 bits shifts its root by 16: nodes 3 and 4 cells apart give 5 * 65536 = 327680.
std::uint32_t CNavWriter::Distance(Node a, Node b)
{
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    const std::uint64_t v = static_cast<std::uint64_t>(dx * dx + dy * dy) << 32;
    std::uint64_t r = ISqrt(v);
    // Rounds up when v lies above (r + 0.5) squared, which for whole numbers is the same as v - r
    // * r > r. One cell diagonally is 92681.9, so 92682.
    if (v - r * r > r)
    {
        ++r;
    }
    return static_cast<std::uint32_t>(r);
}

// With regionRows or regionCols at 0 the junction data stays empty, and Write then leaves that
// file out.
CNavWriter::Files CNavWriter::Build(std::uint8_t regionRows, std::uint8_t regionCols) const
{
    Files files;
    const std::size_t cells = static_cast<std::size_t>(m_width) * m_height;

    CByteWriter matrix;
    matrix.I16(m_width);
    matrix.I16(m_height);
    // One bit per cell, row after row with no padding between rows; only the last byte may have
    // spare bits, which stay 0. Ten cells take 2 bytes.
    std::vector<std::uint8_t> bits((cells + 7) / 8, 0);
    for (std::size_t i = 0; i < cells; ++i)
    {
        if (m_land[i])
        {
            SetBit(bits, i);
        }
    }
    matrix.Bytes(bits.data(), bits.size());
    files.navMatrix = matrix.Take();

    const std::size_t n = m_nodes.size();
    CByteWriter vec;
    vec.I16(static_cast<std::int16_t>(n));
    vec.I16(0);
    for (const Node& node : m_nodes)
    {
        vec.I16(node.x);
        vec.I16(node.y);
    }
    files.navVec = vec.Take();

    // All-pairs shortest paths (Floyd-Warshall); a strict improvement only, so ties keep the earlier path.
    std::vector<std::uint64_t> cost(n * n, std::numeric_limits<std::uint64_t>::max());
    // next[a * n + b] is the node to head for first when going from a to b. It holds a itself
    // while no route is known, and also for a node to itself.
    std::vector<std::uint16_t> next(n * n, 0);
    // A line of sight holds both ways, so each pair is tested once.
    for (std::size_t a = 0; a < n; ++a)
    {
        next[a * n + a] = static_cast<std::uint16_t>(a);
        cost[a * n + a] = 0;
        for (std::size_t b = a + 1; b < n; ++b)
        {
            next[a * n + b] = static_cast<std::uint16_t>(a);
            next[b * n + a] = static_cast<std::uint16_t>(b);
            if (Clear(m_nodes[a], m_nodes[b]))
            {
                cost[a * n + b] = cost[b * n + a] = Distance(m_nodes[a], m_nodes[b]);
                next[a * n + b] = static_cast<std::uint16_t>(b);
                next[b * n + a] = static_cast<std::uint16_t>(a);
            }
        }
    }
    const std::uint64_t inf = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t k = 0; k < n; ++k)
    {
        for (std::size_t a = 0; a < n; ++a)
        {
            // Without this test, adding to the largest 64-bit value would wrap round to a small
            // cost and invent a route.
            if (cost[a * n + k] == inf)
            {
                continue;
            }
            for (std::size_t b = 0; b < n; ++b)
            {
                if (cost[k * n + b] == inf)
                {
                    continue;
                }
                const std::uint64_t via = cost[a * n + k] + cost[k * n + b];
                if (via < cost[a * n + b])
                {
                    cost[a * n + b] = via;
                    // The route to b now starts like the route to k, so the first step is copied
                    // from there and not set to k, which may lie several links away.
                    next[a * n + b] = next[a * n + k];
                }
            }
        }
    }
    CByteWriter pairs;
    for (std::size_t i = 0; i < n * n; ++i)
    {
        // Covers both the pairs still at the 64-bit maximum and a cost too large for 32 bits.
        pairs.U32(cost[i] > UNREACHABLE ? UNREACHABLE : static_cast<std::uint32_t>(cost[i]));
        pairs.U16(next[i]);
    }
    files.matrixInt = pairs.Take();

    if (regionRows && regionCols)
    {
        // A pair of regions is open when the water of both belongs to one connected sea.
        std::vector<std::int32_t> component(cells, -1);
        std::int32_t components = 0;
        // An explicit stack instead of recursion: one sea may cover over a million cells, too deep
        // for nested calls.
        std::vector<std::size_t> stack;
        for (std::size_t start = 0; start < cells; ++start)
        {
            if (m_land[start] || component[start] >= 0)
            {
                continue;
            }
            // Cells are marked when pushed, not when popped, so each one enters the stack at most
            // once.
            component[start] = components;
            stack.push_back(start);
            while (!stack.empty())
            {
                const std::size_t c = stack.back();
                stack.pop_back();
                const std::int32_t cx = static_cast<std::int32_t>(c % m_width);
                const std::int32_t cy = static_cast<std::int32_t>(c / m_width);
                // Only the four direct neighbours connect, so waters that touch just at a corner
                // are different seas.
                for (auto [ox, oy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                {
                    const std::int32_t nx = cx + ox;
                    const std::int32_t ny = cy + oy;
                    if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    {
                        continue;
                    }
                    const std::size_t ni = static_cast<std::size_t>(ny) * m_width + nx;
                    if (!m_land[ni] && component[ni] < 0)
                    {
                        component[ni] = components;
                        stack.push_back(ni);
                    }
                }
            }
            ++components;
        }
        const std::size_t regions = static_cast<std::size_t>(regionRows) * regionCols;
        // For each region, which seas have at least one cell in it. A region entirely of land has
        // none and is open to no region, not even itself.
        std::vector<std::vector<bool>> seas(regions, std::vector<bool>(components, false));
        for (std::size_t c = 0; c < cells; ++c)
        {
            if (component[c] < 0)
            {
                continue;
            }
            const std::int32_t cx = static_cast<std::int32_t>(c % m_width);
            const std::int32_t cy = static_cast<std::int32_t>(c / m_width);
            // Regions are numbered row after row. With 4 region rows and a height of 960, cy = 500
            // gives 2000 / 960 = row 2; as cy is below the height, the result stays below
            // regionRows.
            const std::size_t region =
                static_cast<std::size_t>((regionRows * cy) / m_height) * regionCols + (regionCols * cx) / m_width;
            seas[region][component[c]] = true;
        }
        CByteWriter junction;
        junction.U8(regionCols);
        junction.U8(regionRows);
        std::vector<std::uint8_t> pairBits((regions * regions + 7) / 8, 0);
        for (std::size_t rb = 0; rb < regions; ++rb)
        {
            for (std::size_t ra = 0; ra < regions; ++ra)
            {
                for (std::int32_t s = 0; s < components; ++s)
                {
                    if (seas[ra][s] && seas[rb][s])
                    {
                        // One common sea is enough. The test treats both regions alike, so the
                        // bits of (ra, rb) and (rb, ra) agree.
                        SetBit(pairBits, rb * regions + ra);
                        break;
                    }
                }
            }
        }
        junction.Bytes(pairBits.data(), pairBits.size());
        files.junction = junction.Take();
    }

    // The fine grid repeats each coarse cell over its 4 x 4 fine cells; beyond the mask is land. A coarse cell
    // is half a byte of a fine row, so a row is made once per coarse row and copied four times.
    const std::size_t rowBytes = FINE_WIDTH / 8;
    files.playerNav.assign(rowBytes * FINE_HEIGHT, 0xFF);
    std::vector<std::uint8_t> row(rowBytes);
    for (std::int32_t cy = 0; cy < m_height && cy * 4 < FINE_HEIGHT; ++cy)
    {
        // The buffer is reused, so without this the water of the row before would remain.
        std::fill(row.begin(), row.end(), 0xFF);
        for (std::int32_t cx = 0; cx < m_width && cx * 4 < FINE_WIDTH; ++cx)
        {
            if (!IsLand(cx, cy))
            {
                // A 1 bit is land. An even cx owns the high half of the byte and an odd one the
                // low half: cx = 5 clears the low four bits of byte 2.
                row[cx / 2] &= static_cast<std::uint8_t>(cx % 2 ? 0xF0 : 0x0F);
            }
        }
        for (std::int32_t k = 0; k < 4; ++k)
        {
            // Coarse row 2 fills fine rows 8 to 11.
            std::copy(row.begin(), row.end(), files.playerNav.begin() + (cy * 4 + k) * rowBytes);
        }
    }
    return files;
}

void CNavWriter::Write(const Files& files, const std::string& folder)
{
    const std::string dir = folder + "/NavData";
    // The folder must exist before the first file is opened. std::filesystem knows nothing of the
    // path rules in NWin32, so the path is resolved by hand.
    std::filesystem::create_directories(NWin32::ResolvePath(dir));
    WriteFile(files.navMatrix, dir + "/nav_matrix.dat");
    WriteFile(files.navVec, dir + "/nav_vec.dat");
    WriteFile(files.matrixInt, dir + "/matrix_int.dat");
    // Empty means that no regions were asked for; a file of that name already in the folder is
    // left as it is.
    if (!files.junction.empty())
    {
        WriteFile(files.junction, dir + "/nac_junction.dat");
    }
    if (!files.playerNav.empty())
    {
        WriteFile(files.playerNav, dir + "/player_nav.dat");
    }
}
