/*
 * Builds an effect from parsed data, then lets callers set its parameters and fetch its
 * techniques. D3DXCreateEffect checks the arguments, parses the data and moves the result into a
 * CD3DXEffect, which keeps it along with a device reference. The setters reach their parameter
 * through Find, by name and type; numbers are stored in the parameter itself, textures in
 * m_textures at the same index. Setting a value makes no device call. GetTechnique pairs this
 * effect with a technique's index in a new CD3DXTechnique.
 */
#include "D3DXEffect.h"

#include "D3DXTechnique.h"

#include <cstring>

// m_textures takes its size from m_data, because the argument has been moved from by then. Members
// are initialised in declaration order, so m_data must stay declared ahead of m_textures.
CD3DXEffect::CD3DXEffect(IDirect3DDevice8* device, SEffectData data)
    : CD3DXObject("ID3DXEffect"), m_device(device), m_data(std::move(data)),
      m_textures(m_data.parameters.size(), nullptr)
{
    m_device->AddRef();
}

CD3DXEffect::~CD3DXEffect()
{
    for (IDirect3DBaseTexture8* texture : m_textures)
        if (texture)
            texture->Release();
    m_device->Release();
}

HRESULT CD3DXEffect::GetDesc(D3DXEFFECT_DESC* desc)
{
    if (!desc)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXEffect::GetDesc", "no output");
    desc->Parameters = static_cast<UINT>(m_data.parameters.size());
    desc->Techniques = static_cast<UINT>(m_data.techniques.size());
    return D3D_OK;
}

HRESULT CD3DXEffect::GetTechniqueDesc(UINT index, D3DXTECHNIQUE_DESC* desc)
{
    if (!desc || index >= m_data.techniques.size())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXEffect::GetTechniqueDesc", "no such technique or no output");
    desc->Name = m_data.techniques[index].name;
    desc->Passes = static_cast<UINT>(m_data.techniques[index].passes.size());
    return D3D_OK;
}

// The first parameter of the name decides: a type mismatch ends the search. The pointer returned
// is into m_data.parameters, which lets SetTexture turn it back into an index.
SEffectParameter* CD3DXEffect::Find(DWORD name, EEffectParameterType type, const char* call)
{
    for (SEffectParameter& parameter : m_data.parameters)
        if (parameter.name == name)
        {
            if (parameter.type == type)
                return &parameter;
            ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the parameter is of another type");
            return nullptr;
        }
    ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no parameter of that name");
    return nullptr;
}

HRESULT CD3DXEffect::SetFloat(DWORD name, float value)
{
    SEffectParameter* parameter = Find(name, EEffectParameterType::Float, "ID3DXEffect::SetFloat");
    if (!parameter)
        return D3DERR_INVALIDCALL;
    parameter->value[0] = value;
    return D3D_OK;
}

HRESULT CD3DXEffect::SetVector(DWORD name, const D3DXVECTOR4* value)
{
    if (!value)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXEffect::SetVector", "no vector");
    SEffectParameter* parameter = Find(name, EEffectParameterType::Vector, "ID3DXEffect::SetVector");
    if (!parameter)
        return D3DERR_INVALIDCALL;
    const float v[4] = {value->x, value->y, value->z, value->w};
    std::memcpy(parameter->value, v, sizeof(v));
    return D3D_OK;
}

HRESULT CD3DXEffect::SetMatrix(DWORD name, const D3DXMATRIX* value)
{
    if (!value)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXEffect::SetMatrix", "no matrix");
    SEffectParameter* parameter = Find(name, EEffectParameterType::Matrix, "ID3DXEffect::SetMatrix");
    if (!parameter)
        return D3DERR_INVALIDCALL;
    // m is an array member, so sizeof gives the whole matrix, 16 floats or 64 bytes, and not the
    // size of a pointer.
    std::memcpy(parameter->value, value->m, sizeof(value->m));
    return D3D_OK;
}

HRESULT CD3DXEffect::SetTexture(DWORD name, IDirect3DBaseTexture8* texture)
{
    SEffectParameter* parameter = Find(name, EEffectParameterType::Texture, "ID3DXEffect::SetTexture");
    if (!parameter)
        return D3DERR_INVALIDCALL;
    // The parameter's offset in its vector is its slot in m_textures. AddRef has to precede
    // Release: when the same texture is set again and the slot holds its last reference, the other
    // order would destroy it. Null empties the slot.
    IDirect3DBaseTexture8*& held = m_textures[static_cast<size_t>(parameter - m_data.parameters.data())];
    if (texture)
        texture->AddRef();
    if (held)
        held->Release();
    held = texture;
    return D3D_OK;
}

HRESULT CD3DXEffect::GetTechnique(DWORD name, ID3DXTechnique** technique)
{
    if (!technique)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXEffect::GetTechnique", "no output");
    *technique = nullptr;
    for (size_t i = 0; i < m_data.techniques.size(); ++i)
        if (m_data.techniques[i].name == name)
        {
            *technique = new CD3DXTechnique(this, i);
            return D3D_OK;
        }
    return ND3D8Log::Fail(D3DERR_NOTFOUND, "ID3DXEffect::GetTechnique", "no technique of that name");
}

HRESULT D3DXCreateEffect(IDirect3DDevice8* device, const void* data, UINT length, DWORD usage, ID3DXEffect** effect)
{
    const char* call = "D3DXCreateEffect";
    if (!effect)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *effect = nullptr;
    if (!device || !data)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no device or no data");
    // Passes are applied the same way whichever vertex processing is asked for.
    if (usage & ~D3DUSAGE_SOFTWAREPROCESSING)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "usage other than software processing");
    // Parsing fills a local, so data that fails to parse leaves no object behind and *effect stays
    // null.
    SEffectData read;
    std::string why;
    if (!NEffectFormat::Parse(static_cast<const char*>(data), length, read, why))
        return ND3D8Log::Fail(D3DXERR_INVALIDDATA, call, why);
    *effect = new CD3DXEffect(device, std::move(read));
    return D3D_OK;
}
