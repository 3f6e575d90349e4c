#pragma once

// The coast's collision query over the battle area: a 128 x 128 grid of cells, each unknown, blocked or free.
// The header stands on nothing of the engine, so the game calls it through the ships scene as it is.

#include <cstdint>
#include <cstring>

class IShipsScene;

class CPatternCollider
{
public:
    static constexpr int kCells = 128;
    enum : std::uint8_t
    {
        UNKNOWN = 0,
        BLOCKED = 1,
        FREE = 2,
    };

    CPatternCollider() = default;
    CPatternCollider(const CPatternCollider&) = delete;
    CPatternCollider& operator=(const CPatternCollider&) = delete;

    // The area's bounds; every cell becomes unknown again.
    virtual void SetArea(float minX, float minZ, float maxX, float maxZ)
    {
        m_minX = minX;
        m_minZ = minZ;
        m_maxX = maxX;
        m_maxZ = maxZ;
        std::memset(m_cells, UNKNOWN, sizeof m_cells);
        m_queries = 0;
    }
    // 1 when the cell under the point is blocked; a point outside the area takes the nearest edge cell.
    virtual int IsBlocked(float x, float z)
    {
        ++m_queries;
        return m_cells[Cell(x, m_minX, m_maxX)][Cell(z, m_minZ, m_maxZ)] == BLOCKED ? 1 : 0;
    }
    virtual ~CPatternCollider() = default;

    // The ships scene that answers for the coast.
    IShipsScene* tester = nullptr;

    // Nothing of the scene marks cells: a coast test that knows the land may. Cells outside the grid are none.
    void SetCell(int column, int row, std::uint8_t state)
    {
        if (column >= 0 && column < kCells && row >= 0 && row < kCells)
            m_cells[column][row] = state;
    }
    std::uint8_t CellAt(int column, int row) const { return m_cells[column][row]; }
    unsigned Queries() const { return m_queries; }
    float MinX() const { return m_minX; }
    float MinZ() const { return m_minZ; }
    float MaxX() const { return m_maxX; }
    float MaxZ() const { return m_maxZ; }

private:
    // The cell's index along one axis, limited to the grid; where the area has no extent, an edge cell.
    static int Cell(float value, float low, float high)
    {
        const float index = (value - low) * float(kCells) / (high - low);
        if (!(index >= 0.0f))
            return 0;
        if (index >= float(kCells - 1))
            return kCells - 1;
        return int(index);
    }

    std::uint8_t m_cells[kCells][kCells] = {};
    float m_minX = 0.0f;
    float m_minZ = 0.0f;
    float m_maxX = 0.0f;
    float m_maxZ = 0.0f;
    unsigned m_queries = 0;
};
