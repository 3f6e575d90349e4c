#include "LODSelector.h"

#include "Renderer3D.h"

CLODSelector::CLODSelector(const char* name, CTransformationNode* parent) : CBaseObject(name, parent, 0)
{
    if (CRenderer3D* renderer = CRenderer3D::Current())
        renderer->_AddLODSelector(this);
}

CLODSelector::~CLODSelector()
{
    if (CRenderer3D* renderer = CRenderer3D::Current())
        renderer->_RemoveLODSelector(this);
}

void CLODSelector::Automatic(bool on)
{
    m_flags = on ? m_flags | FLAG_AUTOMATIC_LOD : m_flags & ~FLAG_AUTOMATIC_LOD;
}

void CLODSelector::LOD(unsigned level)
{
    if ((m_flags & FLAG_AUTOMATIC_LOD) || level == m_current || level >= m_levels.size())
        return;
    ChangeTo(level);
}

void CLODSelector::Select(CFloat distance)
{
    if (!(m_flags & FLAG_AUTOMATIC_LOD) || m_levels.empty())
        return;
    unsigned level = 0;
    // A distance that does not compare stops the scan like a larger one.
    for (unsigned i = 0; i < m_levels.size() && float(m_levels[i].Distance()) <= float(distance); ++i)
        level = i;
    ChangeTo(level);
}
