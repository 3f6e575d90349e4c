#pragma once

#include "d3d8.h"

// Remembers one render state, writes new values only when they change and puts the remembered value
// back when it goes, again only when it changed.
class CRenderStateSaver
{
public:
    explicit CRenderStateSaver(D3DRENDERSTATETYPE state);
    ~CRenderStateSaver();
    CRenderStateSaver(const CRenderStateSaver&) = default;
    CRenderStateSaver& operator=(const CRenderStateSaver&) = default;

    void Set(unsigned long value);

private:
    D3DRENDERSTATETYPE m_state;
    DWORD m_saved;
    DWORD m_current;
};
