/*
 * Answers a Direct3D 8 program's questions about the one adapter this layer presents, then passes
 * device creation on to CDirect3DDevice8. Direct3DCreate8 builds the object, whose constructor
 * starts SDL's video subsystem and whose destructor ends it, so mode queries run while SDL video
 * is up. Modes come from SDL display 0 unless ND3D8Test::SetAdapterModes has set the file-wide
 * replacements. Format questions are settled by the flags in the NFormat table, and only the HAL
 * device type gets a positive answer. Callers hold counted references, and the last Release
 * deletes the object.
 */
#include "Direct3D8.h"

#include "D3D8Log.h"
#include "D3D8Testing.h"
#include "Device8.h"
#include "FormatInfo.h"

#include <SDL.h>

#include <cstring>
#include <optional>

// QueryInterface compares a caller's riid with these values, so one changed digit would make a
// program's request end in E_NOINTERFACE. The DirectDraw objects test against IID_IUnknown as
// well.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDirect3D8 = {0x1DD9E8DA, 0x1C77, 0x4D40, {0xB0, 0xCF, 0x98, 0xFE, 0xFD, 0xFF, 0x95, 0x12}};
const IID IID_IDirect3DDevice8 = {0x7385E5DF, 0x8FE8, 0x41D5, {0x86, 0xB6, 0xD7, 0xB4, 0x85, 0x47, 0xB6, 0xCF}};
const IID IID_IDirect3DResource8 = {0x1B36BB7B, 0x09B7, 0x410A, {0xB4, 0x45, 0x7D, 0x14, 0x30, 0xD7, 0xB3, 0x3F}};
const IID IID_IDirect3DBaseTexture8 = {0xB4211CFA, 0x51B9, 0x4A9F, {0xAB, 0x78, 0xDB, 0x99, 0xB2, 0xBB, 0x67, 0x8E}};
const IID IID_IDirect3DTexture8 = {0xE4CDD575, 0x2866, 0x4F01, {0xB1, 0x2E, 0x7E, 0xEC, 0xE1, 0xEC, 0x93, 0x58}};
const IID IID_IDirect3DCubeTexture8 = {0x3EE5B968, 0x2ACA, 0x4C34, {0x8B, 0xB5, 0x7E, 0x0C, 0x3D, 0x19, 0xB7, 0x50}};
const IID IID_IDirect3DSurface8 = {0xB96EEBCA, 0xB326, 0x4EA5, {0x88, 0x2F, 0x2F, 0xF5, 0xBA, 0xE0, 0x21, 0xDD}};
const IID IID_IDirect3DVertexBuffer8 = {0x8AEEEAC7, 0x05F9, 0x44D4, {0xB5, 0x91, 0x00, 0x0B, 0x0D, 0xF1, 0xCB, 0x95}};
const IID IID_IDirect3DIndexBuffer8 = {0x0E689C9A, 0x053D, 0x44A0, {0x9D, 0x92, 0xDB, 0x0E, 0x3D, 0x75, 0x0F, 0x86}};

namespace
{
// An empty optional means SDL is asked. A present but empty list is a different state: the adapter
// then reports zero modes.
std::optional<std::vector<D3DDISPLAYMODE>> g_testModes;
std::optional<D3DDISPLAYMODE> g_testDesktop;

// Only the bit depth decides; the channel order of the SDL format is not looked at. SDL counts 24
// bits for XRGB8888 and 32 for ARGB8888, so both reach the default and become D3DFMT_X8R8G8B8.
D3DFORMAT FormatOfSdl(Uint32 format)
{
    switch (SDL_BITSPERPIXEL(format))
    {
    case 16:
        return D3DFMT_R5G6B5;
    case 15:
        return D3DFMT_X1R5G5B5;
    default:
        return D3DFMT_X8R8G8B8;
    }
}

// A format without a table entry counts as not displayable, so callers may pass any value.
bool IsDisplayFormat(D3DFORMAT format)
{
    const SFormatInfo* info = NFormat::Find(format);
    return info && info->display;
}
} // namespace

// Both replacements are cleared before either is set, so a null argument removes an earlier one
// and two nulls bring SDL's answers back. The values are copied; the caller's list may go away
// afterwards.
void ND3D8Test::SetAdapterModes(const std::vector<D3DDISPLAYMODE>* modes, const D3DDISPLAYMODE* desktop)
{
    g_testModes.reset();
    g_testDesktop.reset();
    if (modes)
        g_testModes = *modes;
    if (desktop)
        g_testDesktop = *desktop;
}

// The caller receives the reference the object is born with and must Release it. Null comes back
// for an unknown version, such as 200, and when SDL video does not start.
IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    // 120 is the first release of version 8, 220 the last; both speak the same interfaces.
    if (sdkVersion != 120 && sdkVersion != D3D_SDK_VERSION)
    {
        ND3D8Log::Fail(D3DERR_INVALIDCALL, "Direct3DCreate8", "unknown SDK version " + std::to_string(sdkVersion));
        return nullptr;
    }
    auto* d3d = new CDirect3D8();
    if (!d3d->VideoReady())
    {
        ND3D8Log::Fail(D3DERR_NOTAVAILABLE, "Direct3DCreate8", std::string("no video: ") + SDL_GetError());
        // Drops the sole reference, which deletes the object. The destructor then finds
        // m_videoReady false and leaves SDL's video count alone.
        d3d->Release();
        return nullptr;
    }
    return d3d;
}

// A constructor cannot return an error, so the outcome is kept in m_videoReady for Direct3DCreate8
// to test. SDL counts the starts of a subsystem, which lets several of these objects use video at
// once.
CDirect3D8::CDirect3D8()
{
    m_videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Undoes only a start that succeeded. An unmatched quit would lower SDL's count and could close
// video for another user.
CDirect3D8::~CDirect3D8()
{
    if (m_videoReady)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The output is cleared before the interface test, so a refused request leaves null behind.
// Success adds a reference that the caller must Release.
HRESULT CDirect3D8::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDirect3D8))
        return ND3D8Log::Fail(E_NOINTERFACE, "IDirect3D8::QueryInterface", "interface not offered");
    *object = static_cast<IDirect3D8*>(this);
    AddRef();
    return S_OK;
}

ULONG CDirect3D8::AddRef()
{
    return ++m_references;
}

ULONG CDirect3D8::Release()
{
    // Kept in a local because m_references no longer exists once the object has deleted itself.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirect3D8::RegisterSoftwareDevice(void*)
{
    return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, "IDirect3D8::RegisterSoftwareDevice",
                          "pluggable software devices are not offered");
}

UINT CDirect3D8::GetAdapterCount()
{
    // The single adapter is number 0, which is why the checks below compare with 0.
    return 1;
}

HRESULT CDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier)
{
    if (adapter != 0 || !identifier)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::GetAdapterIdentifier", "no such adapter or no output");
    // Zeroing the record first also ends the strings: strncpy copies at most
    // MAX_DEVICE_IDENTIFIER_STRING - 1 characters, so the last byte stays 0.
    std::memset(identifier, 0, sizeof(*identifier));
    std::strncpy(identifier->Driver, "vendral-d3d8-gl", MAX_DEVICE_IDENTIFIER_STRING - 1);
    std::strncpy(identifier->Description, "Direct3D 8 over OpenGL", MAX_DEVICE_IDENTIFIER_STRING - 1);
    // Four 16-bit words, highest first: 8, 1, 0 and 0.
    identifier->DriverVersion.QuadPart = 0x0008000100000000LL;
    identifier->WHQLLevel = 0;
    return D3D_OK;
}

// Builds the list anew on each call. A failed count from SDL is negative; the loop then does not
// run and the list is empty.
std::vector<D3DDISPLAYMODE> CDirect3D8::Modes() const
{
    if (g_testModes)
        return *g_testModes;
    std::vector<D3DDISPLAYMODE> modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        // A mode SDL cannot describe is left out, so positions here can differ from SDL's own: if
        // SDL's mode 1 fails, its mode 2 becomes entry 1.
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        modes.push_back({static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), static_cast<UINT>(mode.refresh_rate),
                         FormatOfSdl(mode.format)});
    }
    return modes;
}

UINT CDirect3D8::GetAdapterModeCount(UINT adapter)
{
    // The return type has no room for an error, so a wrong adapter simply has zero modes.
    if (adapter != 0)
        return 0;
    return static_cast<UINT>(Modes().size());
}

HRESULT CDirect3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out)
{
    // The bound is tested on the same list that is read, so the index is valid even if the modes
    // changed since GetAdapterModeCount. With 3 modes, 0 to 2 are accepted and 3 is refused.
    const std::vector<D3DDISPLAYMODE> modes = Modes();
    if (adapter != 0 || !out || mode >= modes.size())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::EnumAdapterModes", "no such adapter or mode");
    *out = modes[mode];
    return D3D_OK;
}

HRESULT CDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    if (adapter != 0 || !out)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::GetAdapterDisplayMode", "no such adapter or no output");
    if (g_testDesktop)
    {
        *out = *g_testDesktop;
        return D3D_OK;
    }
    SDL_DisplayMode mode;
    // SDL's desktop mode is the one set outside the program, even while a fullscreen window has
    // switched the display to another.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, "IDirect3D8::GetAdapterDisplayMode", SDL_GetError());
    *out = {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), static_cast<UINT>(mode.refresh_rate),
            FormatOfSdl(mode.format)};
    return D3D_OK;
}

// Each format is tested by itself: a 16-bit display with a 32-bit back buffer passes if the table
// marks both as display formats. The windowed flag has no influence.
HRESULT CDirect3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    BOOL)
{
    if (adapter != 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::CheckDeviceType", "no such adapter");
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (!IsDisplayFormat(displayFormat) || !IsDisplayFormat(backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// A wrong adapter or adapter format is an invalid call, while an unsupported combination gets a
// plain D3DERR_NOTAVAILABLE, an ordinary answer for a program probing formats. The tests run in a
// fixed order: depth usage, depth formats in other roles, render target, then resource type.
HRESULT CDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    if (adapter != 0 || !IsDisplayFormat(adapterFormat))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::CheckDeviceFormat", "no such adapter or adapter format");
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const SFormatInfo* info = NFormat::Find(checkFormat);
    // RefusedFormat lets a test make a format that the table knows look unsupported.
    if (!info || checkFormat == ND3D8Test::RefusedFormat())
        return D3DERR_NOTAVAILABLE;
    // Depth usage is answered in full here, so the texture and renderTarget flags do not apply to
    // it. Only a plain surface can be a depth buffer; the same format asked for as
    // D3DRTYPE_TEXTURE is refused.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return info->depth && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Without the depth usage flag a depth format has no role, so it is turned down before its
    // texture flag could let it through.
    if (info->depth)
        return D3DERR_NOTAVAILABLE;
    // Passing this test is not enough: a render target goes on to the switch, where a surface or
    // texture needs the texture flag too.
    if ((usage & D3DUSAGE_RENDERTARGET) && !info->renderTarget)
        return D3DERR_NOTAVAILABLE;
    switch (resourceType)
    {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
        return info->texture ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Index formats get this far only with an entry in the table, since Find has already had to
    // succeed.
    case D3DRTYPE_INDEXBUFFER:
        return checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
        return D3DERR_NOTAVAILABLE;
    }
}

HRESULT CDirect3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                               D3DMULTISAMPLE_TYPE multiSample)
{
    if (adapter != 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::CheckDeviceMultiSampleType", "no such adapter");
    // D3DMULTISAMPLE_NONE is the one sample type accepted, whatever the surface format or window
    // mode.
    return type == D3DDEVTYPE_HAL && multiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    if (adapter != 0 || !IsDisplayFormat(adapterFormat))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::CheckDepthStencilMatch",
                              "no such adapter or adapter format");
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const SFormatInfo* target = NFormat::Find(renderTargetFormat);
    const SFormatInfo* depth = NFormat::Find(depthStencilFormat);
    // Any render-target format pairs with any depth format; the two are not compared with each
    // other or with the adapter format.
    return target && target->renderTarget && depth && depth->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Writes through caps without a null test, so the caller checks first, as GetDeviceCaps does.
void CDirect3D8::FillCaps(D3DCAPS8* caps)
{
    // Fields not set below stay 0, which reports the feature as absent. VolumeTextureFilterCaps is
    // one, in line with CheckDeviceFormat refusing volume textures.
    std::memset(caps, 0, sizeof(*caps));
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = 0;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                    D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWRASTERIZATION;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                              D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
    // Table fog follows the distance from the eye (w), not the depth buffer's z.
    caps->RasterCaps = D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                       D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_MIPMAPLODBIAS;
    caps->ZCmpCaps = D3DPCMPCAPS_ALL;
    caps->AlphaCmpCaps = D3DPCMPCAPS_ALL;
    caps->SrcBlendCaps = D3DPBLENDCAPS_ALL;
    caps->DestBlendCaps = D3DPBLENDCAPS_ALL;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                      D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // D3DPTEXTURECAPS_POW2 and D3DPTEXTURECAPS_SQUAREONLY are left out, which a program reads as
    // leave to use sizes such as 640 by 480.
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_ALPHAPALETTE |
                        D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP |
                        D3DPTEXTURECAPS_MIPCUBEMAP;
    // No anisotropic filter is listed, which agrees with MaxAnisotropy being 1 below.
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureFilterCaps = filters;
    caps->CubeTextureFilterCaps = filters;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                               D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->MaxTextureRepeat = 8192;
    // Equal to the largest side, so a 4096 by 1 texture is within the limit.
    caps->MaxTextureAspectRatio = 4096;
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1e10f;
    caps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                        D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // The low 16 bits hold the number of texture coordinate sets, 8 here; the flag above them says
    // that vertices can carry a point size.
    caps->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    caps->TextureOpCaps =
        D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
        D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
        D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
        D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
        D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA |
        D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_DOTPRODUCT3 |
        D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP | D3DTEXOPCAPS_BUMPENVMAP;
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxActiveLights = 8;
    caps->MaxUserClipPlanes = 0;
    caps->MaxVertexBlendMatrices = 0;
    caps->MaxPointSize = kMaxPointSize;
    caps->MaxPrimitiveCount = 0xFFFFF;
    // 16,777,215 lies beyond the 65,535 that a 16-bit index can reach, so it tells programs that
    // D3DFMT_INDEX32 is usable. Keep it in step with the index formats in CheckDeviceFormat.
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = kMaxStreams;
    caps->MaxStreamStride = 255;
    // Vertex shaders are translated into ARB vertex programs; pixel shaders are not offered.
    caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
    // Uses the translator's own constant, so the advertised count follows it when it changes.
    caps->MaxVertexShaderConst = NShaderTranslator::kConstants;
    caps->PixelShaderVersion = 0;
}

HRESULT CDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps)
{
    if (adapter != 0 || !caps)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3D8::GetDeviceCaps", "no such adapter or no output");
    if (type != D3DDEVTYPE_HAL)
        return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, "IDirect3D8::GetDeviceCaps", "only the HAL device type exists");
    FillCaps(caps);
    return D3D_OK;
}

HMONITOR CDirect3D8::GetAdapterMonitor(UINT)
{
    // An HMONITOR cannot carry an error code, so the result of Fail is dropped and null returned.
    ND3D8Log::Fail(E_NOTIMPL, "IDirect3D8::GetAdapterMonitor", "monitor handles do not exist here");
    return nullptr;
}

// Checks the adapter, device type and vertex-processing flags; the presentation parameters are
// only tested for null here before they go to CDirect3DDevice8::Create. If the first test fails,
// the output is left as it was; the later refusals in this method leave it null.
HRESULT CDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    const char* call = "IDirect3D8::CreateDevice";
    if (!device || !parameters || adapter != 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such adapter, no parameters or no output");
    *device = nullptr;
    if (type != D3DDEVTYPE_HAL)
        return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, call, "only the HAL device type exists");
    // Masks out unrelated flags so that an exact comparison can prove a single choice. No flag
    // gives 0, and two give a mix such as 0x20 | 0x40 = 0x60; neither equals one of the three
    // values.
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "exactly one vertex-processing flag is required");
    return CDirect3DDevice8::Create(this, type, focusWindow, behaviorFlags, parameters, device);
}
