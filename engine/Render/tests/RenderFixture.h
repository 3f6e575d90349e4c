/*
 * Wraps the real Direct3D object, its device and, on request, its vertex buffers in classes that
 * log a call and pass it on, or answer it themselves. CScriptedDirect3D::CreateDevice puts a
 * CCountingDevice around the real device and keeps it in lastDevice, from where RenderTest::Device
 * gives it to the tests. The logs are public vectors that grow until a test clears them, and a
 * failure counter goes down by one with each call it refuses. Device may be used only after
 * InitializeDevice has succeeded.
 */
#pragma once

// A window of the Win32 layer, a graphics object and decorators over the real Direct3D layer that script
// and count what the tests look at.

#include "../../tests/EngineCaught.h"
#include "BaseException.h"
#include "Forwarding.h"
#include "GenericException.h"
#include "Graphics.h"
#include "RenderDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <vector>

// Render states and texture stage states share this record and one list, so a test can check their
// order relative to each other.
struct SStateWrite
{
    DWORD stage; // 0xFFFFFFFF for a render state
    DWORD type;
    DWORD value;
    bool operator==(const SStateWrite&) const = default;
};

// Which buffer a lock asked for and what range of it (size 0: all from the offset on).
struct SVertexLock
{
    // This is the recording wrapper, not the real buffer, so it compares equal to the pointer that
    // CreateVertexBuffer handed out.
    IDirect3DVertexBuffer8* buffer;
    UINT offset;
    UINT size;
    bool operator==(const SVertexLock&) const = default;
};

// A vertex buffer that records the flags and the range of every lock into lists of its device.
class CRecordingVertexBuffer : public CForwardingVertexBuffer
{
public:
    // Both lists are held by reference and belong to the device, which must therefore still exist
    // whenever this buffer is locked.
    CRecordingVertexBuffer(IDirect3DVertexBuffer8* real, std::vector<DWORD>& locks, std::vector<SVertexLock>& ranges)
        : CForwardingVertexBuffer(real), m_locks(locks), m_ranges(ranges)
    {
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        // Both lists grow together and before the real lock, so entry i of each describes the same
        // attempt, even a refused one.
        m_locks.push_back(flags);
        m_ranges.push_back({this, offset, size});
        return m_real->Lock(offset, size, data, flags);
    }

private:
    std::vector<DWORD>& m_locks;
    std::vector<SVertexLock>& m_ranges;
};

// Logs are written before the call is forwarded, so calls the real device refuses are in them too.
// CreateVertexShader differs: it logs afterwards, because its entry holds the handle that came
// back.
class CCountingDevice : public CForwardingDevice
{
public:
    using CForwardingDevice::CForwardingDevice;

    HRESULT SetVertexShader(DWORD handle) override
    {
        vertexShaders.push_back(handle);
        return m_real->SetVertexShader(handle);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        streamStrides.push_back(stride);
        // The log keeps the pointer the caller passed, which may be a wrapper.
        streamBindings.push_back({stream, buffer, stride});
        // The real device can't use a wrapper made by this class, so it gets the buffer inside. A
        // null or plain buffer fails the cast and goes through unchanged.
        if (auto* recording = dynamic_cast<CRecordingVertexBuffer*>(buffer))
            buffer = recording->Real();
        return m_real->SetStreamSource(stream, buffer, stride);
    }

    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        const HRESULT result = m_real->GetDeviceCaps(caps);
        // Edits are laid over the real answer, and only after success, when the structure has been
        // filled in.
        if (result == D3D_OK && capsVertexShaderVersion)
            caps->VertexShaderVersion = *capsVertexShaderVersion;
        if (result == D3D_OK && capsMaxVertexShaderConst)
            caps->MaxVertexShaderConst = *capsMaxVertexShaderConst;
        if (result == D3D_OK && capsMaxSimultaneousTextures)
            caps->MaxSimultaneousTextures = *capsMaxSimultaneousTextures;
        return result;
    }
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override
    {
        const HRESULT result = m_real->CreateVertexShader(declaration, function, handle, usage);
        // The handle is read only after success. A null function means a declaration for the
        // fixed-function pipeline, which the last field records as false.
        shaderCreations.push_back({result == D3D_OK ? *handle : 0, usage, function != nullptr});
        return result;
    }
    HRESULT DeleteVertexShader(DWORD handle) override
    {
        shaderDeletions.push_back(handle);
        return m_real->DeleteVertexShader(handle);
    }
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override
    {
        // The count is in registers of four floats. With reg 10 and count 2, entry 10 takes values
        // 0 to 3 and entry 11 takes values 4 to 7.
        const auto* values = static_cast<const float*>(data);
        for (DWORD i = 0; i < count; ++i)
            constantWrites.push_back({reg + i, {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]}});
        return m_real->SetVertexShaderConstant(reg, data, count);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // The marker stage keeps a render state from being equal to a texture stage state with the
        // same type and value.
        writes.push_back({0xFFFFFFFFu, static_cast<DWORD>(state), value});
        return m_real->SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        writes.push_back({stage, static_cast<DWORD>(type), value});
        return m_real->SetTextureStageState(stage, type, value);
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        clearFlags.push_back(flags);
        return m_real->Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        draws.push_back({false, start, count});
        return m_real->DrawPrimitive(type, start, count);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                                 UINT count) override
    {
        // For an indexed draw the shared list stores minIndex where a plain draw stores its start
        // vertex; indexedDraws keeps the remaining numbers.
        draws.push_back({true, minIndex, count});
        indexedDraws.push_back({minIndex, vertices, startIndex, count});
        return m_real->DrawIndexedPrimitive(type, minIndex, vertices, startIndex, count);
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override
    {
        // The light is copied, so the caller may change its own afterwards. The pointer must not
        // be null.
        lightUploads.push_back({index, *light});
        return m_real->SetLight(index, light);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        // A null matrix is left out of the log but still reaches the real device.
        if (matrix && recordTransforms)
            transformWrites.push_back({static_cast<DWORD>(state), *matrix});
        return m_real->SetTransform(state, matrix);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        lightSwitches.push_back({index, enable != FALSE});
        return m_real->LightEnable(index, enable);
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override
    {
        ++targetChanges;
        return m_real->SetRenderTarget(target, depth);
    }
    void SetCursorPosition(int x, int y, DWORD flags) override
    {
        cursorMoves.push_back({x, y, static_cast<DWORD>(flags)});
        m_real->SetCursorPosition(x, y, flags);
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override
    {
        // Attempts are counted, including those refused just below.
        ++textureCreations;
        if (outOfVideoMemory > 0)
        {
            // The counter runs out by itself: set to 2, it refuses two calls and lets the third
            // reach the real device.
            --outOfVideoMemory;
            *texture = nullptr;
            return static_cast<HRESULT>(0x8876017C);
        }
        return m_real->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override
    {
        // The request is logged before a scripted refusal, so a caller that tries again leaves one
        // entry for each attempt.
        indexBufferCreations.push_back({length, usage, pool});
        if (failIndexBuffers > 0)
        {
            --failIndexBuffers;
            *buffer = nullptr;
            return static_cast<HRESULT>(0x8876017C);
        }
        return m_real->CreateIndexBuffer(length, usage, format, pool, buffer);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override
    {
        vertexBufferCreations.push_back({length, usage, pool});
        if (failVertexBuffers > 0)
        {
            // Works like the index buffer counter but is separate from it, so a test can refuse
            // one kind of buffer alone.
            --failVertexBuffers;
            *buffer = nullptr;
            return static_cast<HRESULT>(0x8876017C);
        }
        const HRESULT result = m_real->CreateVertexBuffer(length, usage, fvf, pool, buffer);
        // The wrapper takes the place of the real buffer in the caller's pointer, so later locks
        // pass through it. Buffers made before the switch was set stay unwrapped and unrecorded.
        if (result == D3D_OK && recordVertexLocks)
            *buffer = new CRecordingVertexBuffer(*buffer, vertexLockFlags, vertexLocks);
        return result;
    }
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override
    {
        // Only the first colour of the palette is kept, enough to tell uploads apart. The entries
        // must not be null.
        paletteUploads.push_back({palette, entries[0]});
        return m_real->SetPaletteEntries(palette, entries);
    }
    HRESULT SetCurrentTexturePalette(UINT palette) override
    {
        paletteSelections.push_back(palette);
        return m_real->SetCurrentTexturePalette(palette);
    }
    HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* bitmap) override
    {
        // The bare pointer is stored without a reference, so a test should compare it and not use
        // the surface through it.
        cursorImages.push_back(bitmap);
        return m_real->SetCursorProperties(hotX, hotY, bitmap);
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        ++resets;
        return m_real->Reset(parameters);
    }

    // Holds render states and texture stage states mixed, in the order they were set.
    std::vector<SStateWrite> writes;
    // Every SetVertexShader handle and SetStreamSource stride, in order.
    std::vector<DWORD> vertexShaders;
    std::vector<UINT> streamStrides;
    struct SStreamBinding
    {
        UINT stream;
        IDirect3DVertexBuffer8* buffer;
        UINT stride;
    };
    std::vector<SStreamBinding> streamBindings;
    // Caps fields a test edits; the others come from the real device.
    std::optional<DWORD> capsVertexShaderVersion;
    std::optional<DWORD> capsMaxVertexShaderConst;
    std::optional<DWORD> capsMaxSimultaneousTextures;
    struct SShaderCreation
    {
        DWORD handle; // 0 when refused
        DWORD usage;
        bool function;
    };
    std::vector<SShaderCreation> shaderCreations;
    std::vector<DWORD> shaderDeletions;
    // One entry a register, in the order written.
    struct SConstantWrite
    {
        DWORD reg;
        std::array<float, 4> value;
    };
    std::vector<SConstantWrite> constantWrites;
    // Vertex buffers made while this is set record the flags of their locks here.
    bool recordVertexLocks = false;
    // Runs parallel to vertexLocks: the same position in both belongs to the same lock.
    std::vector<DWORD> vertexLockFlags;
    std::vector<SVertexLock> vertexLocks;
    struct SDraw
    {
        bool indexed;
        // Means minIndex when the draw is indexed.
        UINT firstVertex;
        UINT primitives;
        bool operator==(const SDraw&) const = default;
    };
    std::vector<DWORD> clearFlags;
    std::vector<SDraw> draws;
    // Every indexed draw with all its numbers.
    struct SIndexedDraw
    {
        UINT minIndex;
        UINT vertices;
        UINT startIndex;
        UINT primitives;
        bool operator==(const SIndexedDraw&) const = default;
    };
    std::vector<SIndexedDraw> indexedDraws;
    struct SLightUpload
    {
        DWORD index;
        D3DLIGHT8 light;
    };
    std::vector<SLightUpload> lightUploads;
    struct SLightSwitch
    {
        DWORD index;
        bool on;
        bool operator==(const SLightSwitch&) const = default;
    };
    std::vector<SLightSwitch> lightSwitches;
    // Every SetTransform, in order, while this is set (off, so that a frame's draws allocate nothing).
    bool recordTransforms = false;
    struct STransformWrite
    {
        DWORD state;
        D3DMATRIX matrix;
    };
    std::vector<STransformWrite> transformWrites;
    int resets = 0;
    // Counts SetRenderTarget calls, whether or not the target differs and whether or not the
    // device accepts it.
    int targetChanges = 0;
    struct SCursorMove
    {
        int x, y;
        DWORD flags;
        bool operator==(const SCursorMove&) const = default;
    };
    std::vector<SCursorMove> cursorMoves;
    // CreateTexture answers "out of video memory" this many times.
    int outOfVideoMemory = 0;
    // So do CreateIndexBuffer and CreateVertexBuffer.
    int failIndexBuffers = 0;
    int failVertexBuffers = 0;
    struct SBufferCreation
    {
        UINT length;
        DWORD usage;
        D3DPOOL pool;
        bool operator==(const SBufferCreation&) const = default;
    };
    std::vector<SBufferCreation> indexBufferCreations;
    std::vector<SBufferCreation> vertexBufferCreations;
    int textureCreations = 0;
    struct SPaletteUpload
    {
        UINT palette;
        PALETTEENTRY first;
    };
    std::vector<SPaletteUpload> paletteUploads;
    std::vector<UINT> paletteSelections;
    std::vector<IDirect3DSurface8*> cursorImages;
};

// One depth format question as it was asked; candidate is the depth format in both kinds of check.
struct SCheck
{
    D3DDEVTYPE type;
    D3DFORMAT adapterFormat;
    D3DFORMAT candidate;
};

// Can answer the depth format questions from lists instead of asking the adapter, can refuse
// device creations, and wraps each device it does create.
class CScriptedDirect3D : public CForwardingDirect3D
{
public:
    using CForwardingDirect3D::CForwardingDirect3D;

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        // Only depth-stencil questions are scripted; texture and target formats always go to the
        // real layer.
        if (!(usage & D3DUSAGE_DEPTHSTENCIL) || !scriptDepth)
            return m_real->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
        formatChecks.push_back({type, adapterFormat, checkFormat});
        // An empty set refuses every depth format, so a test must name the ones it wants.
        return formatAccepted.count(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT target,
                                   D3DFORMAT depth) override
    {
        if (!scriptDepth)
            return m_real->CheckDepthStencilMatch(adapter, type, adapterFormat, target, depth);
        matchChecks.push_back({type, adapterFormat, depth});
        // The default is the reverse of formatAccepted: a format matches unless it is listed as
        // refused.
        return matchRefused.count(depth) ? D3DERR_NOTAVAILABLE : D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        creationFlags.push_back(behaviorFlags);
        // A copy is taken before the real call, which may change the structure, so the log shows
        // what was asked for.
        creationParams.push_back(*parameters);
        if (failCreations > 0)
        {
            --failCreations;
            // A scripted refusal leaves *device unwritten and lastDevice as it was, but the
            // attempt is already in both creation logs.
            return D3DERR_NOTAVAILABLE;
        }
        IDirect3DDevice8* real = nullptr;
        const HRESULT result = m_real->CreateDevice(adapter, type, focusWindow, behaviorFlags, parameters, &real);
        if (result != D3D_OK)
            return result;
        // The caller owns the wrapper through *device. The pointer kept here adds no reference and
        // follows the newest device only.
        lastDevice = new CCountingDevice(real);
        *device = lastDevice;
        return D3D_OK;
    }

    bool scriptDepth = false;
    std::set<D3DFORMAT> formatAccepted;
    std::set<D3DFORMAT> matchRefused;
    std::vector<SCheck> formatChecks;
    std::vector<SCheck> matchChecks;
    // Set to 1, it refuses the first creation and lets a second one through, so a test can follow
    // what the caller tries next in creationFlags and creationParams.
    int failCreations = 0;
    std::vector<DWORD> creationFlags;
    std::vector<D3DPRESENT_PARAMETERS> creationParams;
    CCountingDevice* lastDevice = nullptr;
};

// Opens up the parameter adjustment for the tests.
class CTestGraphics : public CGraphics
{
public:
    using CGraphics::PresentParams;
};

using SCaught = SEngineCaught;
inline SCaught Catch(const std::function<void()>& action)
{
    return CatchEngineException(action);
}

// SetUp leaves the test without a device, so that it can change the script, the size or the
// parameters first; InitializeDevice then creates one.
class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Windowed 320 × 240 parameters.
    static D3DPRESENT_PARAMETERS Windowed(D3DFORMAT depth = D3DFMT_D16);
    void InitializeDevice(D3DFORMAT depth = D3DFMT_D16);
    // Dereferences lastDevice without a check, so a device must have been created before.
    CCountingDevice& Device() { return *m_d3d->lastDevice; }
    // A pixel of the back buffer as the device holds it.
    static D3DCOLOR BackBufferPixel(int x, int y);
    // The whole back buffer in one copy, top row first, as 0x00RRGGBB words.
    static std::vector<D3DCOLOR> BackBufferPixels();

    HWND m_window = nullptr;
    CTestGraphics* m_graphics = nullptr;
    // Handed to the render layer by AdoptRenderDirect3D in SetUp; the fixture keeps the pointer
    // for scripting and doesn't delete it.
    CScriptedDirect3D* m_d3d = nullptr;
    // The back buffer InitializeDevice asks for; a fixture of another display size sets it before SetUp.
    UINT m_backBufferWidth = 320;
    UINT m_backBufferHeight = 240;
};
