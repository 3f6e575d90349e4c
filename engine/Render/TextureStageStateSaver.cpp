/*
 * Reads a texture stage state on construction and calls the device later only when the wanted
 * value differs from the tracked one.
 */
#include "TextureStageStateSaver.h"

#include "RenderDevice.h"

CTextureStageStateSaver::CTextureStageStateSaver(unsigned stage, D3DTEXTURESTAGESTATETYPE type)
    : m_stage(stage), m_type(type), m_saved(0)
{
    RenderDevice()->GetTextureStageState(m_stage, m_type, &m_saved);
    m_current = m_saved;
}

CTextureStageStateSaver::~CTextureStageStateSaver()
{
    // With 1 saved, Set(2) followed by Set(1) leaves nothing to restore.
    if (m_current != m_saved)
        RenderDevice()->SetTextureStageState(m_stage, m_type, m_saved);
}

void CTextureStageStateSaver::Set(unsigned long value)
{
    const DWORD wanted = static_cast<DWORD>(value);
    if (wanted == m_current)
        return;
    m_current = wanted;
    RenderDevice()->SetTextureStageState(m_stage, m_type, wanted);
}
