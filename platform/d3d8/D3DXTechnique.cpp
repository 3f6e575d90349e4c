#include "D3DXTechnique.h"

#include <cstring>

namespace
{
DWORD Bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A colour channel from 0 to 1 as a byte, the way Direct3D packs colour values.
DWORD Channel(float value)
{
    return value >= 1.0f ? 0xFF : value <= 0.0f ? 0x00 : static_cast<DWORD>(value * 255.0f + 0.5f);
}

// A state's value from a parameter: a float as its bits, a vector as a packed colour.
DWORD StateValue(const SEffectParameter& parameter)
{
    if (parameter.type == EEffectParameterType::Float)
        return Bits(parameter.value[0]);
    const float* v = parameter.value;
    return (Channel(v[3]) << 24) | (Channel(v[0]) << 16) | (Channel(v[1]) << 8) | Channel(v[2]);
}

D3DMATRIX MatrixOf(const SEffectParameter& parameter)
{
    D3DMATRIX m;
    std::memcpy(m.m, parameter.value, sizeof(m.m));
    return m;
}

DWORD Registers(const SEffectData& effect, const SEffectEntry& entry)
{
    return entry.parameter >= 0 && effect.parameters[entry.parameter].type == EEffectParameterType::Matrix ? 4 : 1;
}
} // namespace

CD3DXTechnique::CD3DXTechnique(CD3DXEffect* effect, size_t index)
    : CD3DXObject("ID3DXTechnique"), m_effect(effect), m_index(index)
{
    m_effect->AddRef();
}

CD3DXTechnique::~CD3DXTechnique()
{
    if (m_begun)
        End();
    m_effect->Release();
}

HRESULT CD3DXTechnique::Validate()
{
    const char* call = "ID3DXTechnique::Validate";
    D3DCAPS8 caps;
    const HRESULT got = m_effect->Device()->GetDeviceCaps(&caps);
    if (FAILED(got))
        return got;
    for (const SEffectPass& pass : Data().passes)
        for (const SEffectEntry& entry : pass.entries)
        {
            if (entry.kind == EEffectEntryKind::StageState && entry.stage >= caps.MaxTextureBlendStages)
                return ND3D8Log::Fail(D3DERR_TOOMANYOPERATIONS, call, "a pass sets more stages than the device has");
            if (entry.kind == EEffectEntryKind::Texture && entry.stage >= caps.MaxSimultaneousTextures)
                return ND3D8Log::Fail(D3DERR_TOOMANYOPERATIONS, call,
                                      "a pass binds more textures than the device takes");
            if (entry.kind == EEffectEntryKind::Constant &&
                entry.state + Registers(m_effect->Data(), entry) > caps.MaxVertexShaderConst)
                return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "a pass sets constants past the device's last");
            const bool colour = entry.state == D3DTSS_COLOROP;
            if (entry.kind == EEffectEntryKind::StageState && entry.parameter < 0 &&
                (colour || entry.state == D3DTSS_ALPHAOP) &&
                (entry.value == 0 || entry.value > 32 || !(caps.TextureOpCaps & (1u << (entry.value - 1)))))
                return ND3D8Log::Fail(colour ? D3DERR_UNSUPPORTEDCOLOROPERATION : D3DERR_UNSUPPORTEDALPHAOPERATION,
                                      call, "a pass uses a texture operation the device does not offer");
        }
    return D3D_OK;
}

void CD3DXTechnique::Save(EEffectEntryKind kind, DWORD stage, DWORD state)
{
    for (const SSaved& saved : m_saved)
        if (saved.kind == kind && saved.stage == stage && saved.state == state)
            return;
    IDirect3DDevice8* device = m_effect->Device();
    SSaved saved{kind, stage, state};
    switch (kind)
    {
    case EEffectEntryKind::RenderState:
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &saved.value);
        break;
    case EEffectEntryKind::StageState:
        device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), &saved.value);
        break;
    case EEffectEntryKind::Texture:
        device->GetTexture(stage, &saved.texture);
        break;
    case EEffectEntryKind::Transform:
        device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &saved.matrix);
        break;
    case EEffectEntryKind::Constant:
        device->GetVertexShaderConstant(state, saved.constant, 1);
        break;
    }
    m_saved.push_back(saved);
}

HRESULT CD3DXTechnique::Begin(UINT* passes)
{
    if (!passes)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXTechnique::Begin", "no output");
    if (m_begun)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXTechnique::Begin", "the technique has begun already");
    for (const SEffectPass& pass : Data().passes)
        for (const SEffectEntry& entry : pass.entries)
        {
            const DWORD count = entry.kind == EEffectEntryKind::Constant ? Registers(m_effect->Data(), entry) : 1;
            for (DWORD r = 0; r < count; ++r)
                Save(entry.kind, entry.stage, entry.state + r);
        }
    m_begun = true;
    *passes = static_cast<UINT>(Data().passes.size());
    return D3D_OK;
}

HRESULT CD3DXTechnique::Apply(const SEffectEntry& entry)
{
    IDirect3DDevice8* device = m_effect->Device();
    const SEffectParameter* parameter =
        entry.parameter >= 0 ? &m_effect->Data().parameters[static_cast<size_t>(entry.parameter)] : nullptr;
    switch (entry.kind)
    {
    case EEffectEntryKind::RenderState:
        return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(entry.state),
                                      parameter ? StateValue(*parameter) : entry.value);
    case EEffectEntryKind::StageState:
        return device->SetTextureStageState(entry.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(entry.state),
                                            parameter ? StateValue(*parameter) : entry.value);
    case EEffectEntryKind::Texture:
        return device->SetTexture(entry.stage, parameter ? m_effect->Texture(entry.parameter) : nullptr);
    case EEffectEntryKind::Transform:
    {
        const D3DMATRIX m = MatrixOf(*parameter);
        return device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(entry.state), &m);
    }
    case EEffectEntryKind::Constant:
        // A matrix goes in by rows, one register each.
        return device->SetVertexShaderConstant(entry.state, parameter ? parameter->value : entry.constant,
                                               Registers(m_effect->Data(), entry));
    }
    return D3DERR_INVALIDCALL;
}

HRESULT CD3DXTechnique::Pass(UINT index)
{
    const char* call = "ID3DXTechnique::Pass";
    if (!m_begun)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "Pass outside Begin and End");
    if (index >= Data().passes.size())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such pass");
    for (const SEffectEntry& entry : Data().passes[index].entries)
    {
        const HRESULT applied = Apply(entry);
        if (FAILED(applied))
            return applied;
    }
    return D3D_OK;
}

HRESULT CD3DXTechnique::GetPassDesc(UINT index, D3DXPASS_DESC* desc)
{
    if (!desc || index >= Data().passes.size())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXTechnique::GetPassDesc", "no such pass or no output");
    desc->Name = Data().passes[index].name;
    return D3D_OK;
}

HRESULT CD3DXTechnique::End()
{
    if (!m_begun)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "ID3DXTechnique::End", "the technique has not begun");
    IDirect3DDevice8* device = m_effect->Device();
    // Last saved first, so that whatever depends on an earlier state finds it restored after.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved)
    {
        switch (saved->kind)
        {
        case EEffectEntryKind::RenderState:
            device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(saved->state), saved->value);
            break;
        case EEffectEntryKind::StageState:
            device->SetTextureStageState(saved->stage, static_cast<D3DTEXTURESTAGESTATETYPE>(saved->state),
                                         saved->value);
            break;
        case EEffectEntryKind::Texture:
            device->SetTexture(saved->stage, saved->texture);
            if (saved->texture)
                saved->texture->Release();
            break;
        case EEffectEntryKind::Transform:
            device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(saved->state), &saved->matrix);
            break;
        case EEffectEntryKind::Constant:
            device->SetVertexShaderConstant(saved->state, saved->constant, 1);
            break;
        }
    }
    m_saved.clear();
    m_begun = false;
    return D3D_OK;
}
