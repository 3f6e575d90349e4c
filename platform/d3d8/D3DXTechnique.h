#pragma once

// One technique of an effect: Begin saves every state, texture, transform and constant its passes set,
// Pass applies one pass with the effect's current parameter values, End puts back what Begin saved.
// Internal to the layer.

#include "D3DXEffect.h"

#include <vector>

class CD3DXTechnique final : public CD3DXObject<ID3DXTechnique>
{
public:
    CD3DXTechnique(CD3DXEffect* effect, size_t index);

    HRESULT Validate() override;
    HRESULT Begin(UINT* passes) override;
    HRESULT Pass(UINT index) override;
    HRESULT GetPassDesc(UINT index, D3DXPASS_DESC* desc) override;
    HRESULT End() override;

private:
    // What one entry (for constants: one register) had before Begin.
    struct SSaved
    {
        EEffectEntryKind kind;
        DWORD stage;
        DWORD state;
        DWORD value = 0;
        D3DMATRIX matrix = {};
        float constant[4] = {};
        IDirect3DBaseTexture8* texture = nullptr; // holds a reference
    };

    ~CD3DXTechnique() override;
    const SEffectTechnique& Data() const { return m_effect->Data().techniques[m_index]; }
    HRESULT Apply(const SEffectEntry& entry);
    void Save(EEffectEntryKind kind, DWORD stage, DWORD state);

    CD3DXEffect* m_effect; // holds a reference
    size_t m_index;
    bool m_begun = false;
    std::vector<SSaved> m_saved;
};
