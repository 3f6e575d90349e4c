/*
 * Compares against its own tracked copy and not the device: the state is read once at
 * construction, so Set and the destructor see only changes made through Set.
 */
#include "RenderStateSaver.h"

#include "RenderDevice.h"

CRenderStateSaver::CRenderStateSaver(D3DRENDERSTATETYPE state) : m_state(state), m_saved(0)
{
    RenderDevice()->GetRenderState(m_state, &m_saved);
    m_current = m_saved;
}

CRenderStateSaver::~CRenderStateSaver()
{
    if (m_current != m_saved)
        RenderDevice()->SetRenderState(m_state, m_saved);
}

void CRenderStateSaver::Set(unsigned long value)
{
    const DWORD wanted = static_cast<DWORD>(value);
    if (wanted == m_current)
        return;
    m_current = wanted;
    RenderDevice()->SetRenderState(m_state, wanted);
}
