/*
 * Lets a scope change one texture stage state through Set and puts back the value found at
 * construction when the object is destroyed.
 */
#pragma once

#include "d3d8.h"

// The texture-stage counterpart of CRenderStateSaver.
class CTextureStageStateSaver
{
public:
    CTextureStageStateSaver(unsigned stage, D3DTEXTURESTAGESTATETYPE type);
    ~CTextureStageStateSaver();
    CTextureStageStateSaver(const CTextureStageStateSaver&) = default;
    CTextureStageStateSaver& operator=(const CTextureStageStateSaver&) = default;

    void Set(unsigned long value);

private:
    DWORD m_stage;
    D3DTEXTURESTAGESTATETYPE m_type;
    DWORD m_saved;
    DWORD m_current;
};
