#pragma once

// An effect read from the layer's effect format: its parameters' values and textures, on one device.
// Internal to the layer.

#include "D3DXObject.h"
#include "EffectData.h"

#include <vector>

class CD3DXEffect final : public CD3DXObject<ID3DXEffect>
{
public:
    CD3DXEffect(IDirect3DDevice8* device, SEffectData data);

    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override;
    HRESULT GetTechniqueDesc(UINT index, D3DXTECHNIQUE_DESC* desc) override;
    HRESULT SetFloat(DWORD name, float value) override;
    HRESULT SetVector(DWORD name, const D3DXVECTOR4* value) override;
    HRESULT SetMatrix(DWORD name, const D3DXMATRIX* value) override;
    HRESULT SetTexture(DWORD name, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTechnique(DWORD name, ID3DXTechnique** technique) override;

    IDirect3DDevice8* Device() const { return m_device; }
    const SEffectData& Data() const { return m_data; }
    IDirect3DBaseTexture8* Texture(int parameter) const { return m_textures[parameter]; }

private:
    ~CD3DXEffect() override;
    // The parameter of that name and type, or null after logging why under `call`.
    SEffectParameter* Find(DWORD name, EEffectParameterType type, const char* call);

    IDirect3DDevice8* m_device; // holds a reference
    SEffectData m_data;
    std::vector<IDirect3DBaseTexture8*> m_textures; // per parameter; each held one reference
};
