/*
 * Gives the IDirect3D8 interface a concrete, reference-counted form whose answers come from SDL,
 * the format table and a fixed caps record. Whoever creates the object must ask VideoReady before
 * handing it out, because the constructor cannot report failure. From then on callers use the
 * interface and control the lifetime through AddRef and Release.
 */
#pragma once

// The Direct3D object: adapter, modes, format checks, caps and device creation. Internal to the layer.

#include "d3d8.h"

#include <vector>

class CDirect3D8 final : public IDirect3D8
{
public:
    CDirect3D8();
    ~CDirect3D8();
    bool VideoReady() const { return m_videoReady; }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT RegisterSoftwareDevice(void* initialize) override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

    // The caps record of what the layer does, the same for every device.
    static void FillCaps(D3DCAPS8* caps);

private:
    // Returns a separate list each time, so code that tests an index and then reads must do both
    // on one copy.
    std::vector<D3DDISPLAYMODE> Modes() const;
    // Starts at 1 for the creator's own reference, so no AddRef follows new.
    ULONG m_references = 1;
    // Also tells the destructor whether there is an SDL start to undo.
    bool m_videoReady = false;
};
