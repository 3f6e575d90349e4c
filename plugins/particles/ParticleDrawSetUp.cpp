/*
 * Obtains and gives back a shader linker, and switches software vertex processing for the length
 * of a draw. AcquireLinker turns an engine exception into a null result and a text, while
 * ReleaseLinker accepts that null and clears the caller's two variables.
 */
#include "ParticleDrawSetUp.h"

#include "BaseException.h"
#include "Graphics.h"
#include "ParticlePlugIn.h"
#include "RenderDevice.h"

namespace NParticleDrawSetUp
{
INVLink* AcquireLinker(std::string& problem)
{
    CGraphics* graphics = NParticleSystem::EngineLinks().graphics;
    if (!graphics)
    {
        problem = "no graphics object to get the shader linker from";
        return nullptr;
    }
    try
    {
        return graphics->InitNVLinker(16);
    }
    catch (CBaseException* e)
    {
        std::string info = e->InfoText();
        // Trailing newlines go so that the text can end a message; newlines inside it stay.
        while (!info.empty() && info.back() == '\n')
            info.pop_back();
        problem = "no shader linker: " + info;
        // The exception came by pointer and stops here, so this handler frees it, after its text
        // was copied.
        e->Delete();
        return nullptr;
    }
}

void ReleaseLinker(INVLink*& linker, DWORD& linked)
{
    if (linker)
    {
        // The shader goes first because the linker itself releases it; without a device only the
        // linker is dropped.
        if (linked)
            if (IDirect3DDevice8* device = RenderDevice())
                linker->ReleaseShader(device, linked);
        linker->TearDown();
        linker->Release();
    }
    linker = nullptr;
    linked = 0;
}

CSoftwareProcessingState::CSoftwareProcessingState(IDirect3DDevice8* device, bool software) : m_device(device)
{
    m_device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &m_saved);
    m_changed = m_saved != DWORD(software);
    if (m_changed)
        m_device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, DWORD(software));
}

CSoftwareProcessingState::~CSoftwareProcessingState()
{
    if (m_changed)
        m_device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, m_saved);
}
} // namespace NParticleDrawSetUp
