#include "Ships.h"

CSplash* CShips::Splash()
{
    return &m_splash;
}

void CShips::SetMatrices(const D3DXMATRIX* normal, const D3DXMATRIX* mirror)
{
    m_motion.normalGroup = *normal;
    m_motion.mirrorGroup = *mirror;
}

void CShips::SetAnimatorFloat(float value)
{
    m_motion.animatorFloat = value;
}

void CShips::SetPaused(std::uint8_t flag)
{
    m_paused = flag;
}
