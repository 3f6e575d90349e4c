#pragma once

// The counting device of the render tests, which also keeps the states, textures, primitive kind and vertex
// buffer in force at every draw, for the sea scene's tests of what its parts draw.

#include "RenderFixture.h"

#include <map>
#include <utility>
#include <vector>

// Every state written, folded up to a point: render states under stage 0xFFFFFFFF.
using CStateMap = std::map<std::pair<DWORD, DWORD>, DWORD>;
constexpr DWORD kRenderStateStage = 0xFFFFFFFF;

class CDrawRecorder : public CCountingDevice
{
public:
    using CCountingDevice::CCountingDevice;

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        textures[stage] = texture;
        return m_real->SetTexture(stage, texture);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        Keep(type, false);
        return CCountingDevice::DrawPrimitive(type, start, count);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                                 UINT count) override
    {
        Keep(type, true);
        return CCountingDevice::DrawIndexedPrimitive(type, minIndex, vertices, startIndex, count);
    }

    CStateMap State() const
    {
        CStateMap state;
        for (const SStateWrite& write : writes)
            state[{write.stage, write.type}] = write.value;
        return state;
    }

    struct SDrawState
    {
        CStateMap state;
        std::map<DWORD, IDirect3DBaseTexture8*> textures;
        D3DPRIMITIVETYPE type;
        bool indexed;
        IDirect3DVertexBuffer8* vertices;
    };
    std::map<DWORD, IDirect3DBaseTexture8*> textures;
    std::vector<SDrawState> atDraw;

private:
    void Keep(D3DPRIMITIVETYPE type, bool indexed)
    {
        atDraw.push_back(
            {State(), textures, type, indexed, streamBindings.empty() ? nullptr : streamBindings.back().buffer});
    }
};
