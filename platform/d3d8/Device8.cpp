#include "Device8.h"

#include "CubeTexture8.h"
#include "D3D8Overlay.h"
#include "D3D8Testing.h"
#include "Direct3D8.h"
#include "GLFunctions.h"
#include "HwndAdapter.h"
#include "IndexBuffer8.h"
#include "PictureFit.h"
#include "Surface8.h"
#include "Texture8.h"
#include "VertexBuffer8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr GLenum kMirrorClampToEdge = 0x8743;
constexpr UINT kStreamBytes = 4u << 20;

float AsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

DWORD AsBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

void Colour(DWORD argb, float out[4])
{
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

void VertexEnv(int slot, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    g_gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(slot), v);
}

void VertexEnv(int slot, const D3DCOLORVALUE& c)
{
    VertexEnv(slot, c.r, c.g, c.b, c.a);
}

// The columns of a row-vector matrix, each one a DP4 row of the program.
void MatrixColumns(int slot, const D3DMATRIX& m, int columns = 4)
{
    for (int j = 0; j < columns; ++j)
        VertexEnv(slot + j, m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]);
}

GLenum Compare(DWORD func)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum BlendFactor(DWORD blend)
{
    switch (blend)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

GLenum StencilOp(DWORD op)
{
    switch (op)
    {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLenum Address(DWORD address)
{
    switch (address)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return kMirrorClampToEdge;
    default:
        return GL_REPEAT;
    }
}

// Every render state the layer keeps, with what it changes in OpenGL.
struct SRenderStateEntry
{
    D3DRENDERSTATETYPE state;
    std::uint32_t dirty;
};

constexpr std::uint32_t kKeys = (1u << 8) | (1u << 9);

const SRenderStateEntry kRenderStates[] = {
    {D3DRS_ZENABLE, 1u << 2},
    {D3DRS_FILLMODE, 1u << 6},
    {D3DRS_SHADEMODE, 1u << 6},
    {D3DRS_LINEPATTERN, 1u << 6},
    {D3DRS_ZWRITEENABLE, 1u << 2},
    {D3DRS_ALPHATESTENABLE, 1u << 4},
    {D3DRS_LASTPIXEL, 0},
    {D3DRS_SRCBLEND, 1u << 3},
    {D3DRS_DESTBLEND, 1u << 3},
    {D3DRS_CULLMODE, 1u << 6},
    {D3DRS_ZFUNC, 1u << 2},
    {D3DRS_ALPHAREF, 1u << 4},
    {D3DRS_ALPHAFUNC, 1u << 4},
    {D3DRS_DITHERENABLE, 1u << 6},
    {D3DRS_ALPHABLENDENABLE, 1u << 3},
    {D3DRS_FOGENABLE, (1u << 7) | kKeys},
    {D3DRS_SPECULARENABLE, kKeys},
    {D3DRS_ZVISIBLE, 0},
    {D3DRS_FOGCOLOR, 1u << 7},
    {D3DRS_FOGTABLEMODE, (1u << 7) | kKeys},
    {D3DRS_FOGSTART, 1u << 7},
    {D3DRS_FOGEND, 1u << 7},
    {D3DRS_FOGDENSITY, 1u << 7},
    {D3DRS_EDGEANTIALIAS, 1u << 6},
    {D3DRS_ZBIAS, 1u << 6},
    {D3DRS_RANGEFOGENABLE, kKeys},
    {D3DRS_STENCILENABLE, 1u << 5},
    {D3DRS_STENCILFAIL, 1u << 5},
    {D3DRS_STENCILZFAIL, 1u << 5},
    {D3DRS_STENCILPASS, 1u << 5},
    {D3DRS_STENCILFUNC, 1u << 5},
    {D3DRS_STENCILREF, 1u << 5},
    {D3DRS_STENCILMASK, 1u << 5},
    {D3DRS_STENCILWRITEMASK, 1u << 5},
    {D3DRS_TEXTUREFACTOR, 1u << 13},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, 0},
    {D3DRS_LIGHTING, kKeys},
    {D3DRS_AMBIENT, 1u << 12},
    {D3DRS_FOGVERTEXMODE, (1u << 7) | kKeys},
    {D3DRS_COLORVERTEX, kKeys},
    {D3DRS_LOCALVIEWER, kKeys},
    {D3DRS_NORMALIZENORMALS, kKeys},
    {D3DRS_DIFFUSEMATERIALSOURCE, kKeys},
    {D3DRS_SPECULARMATERIALSOURCE, kKeys},
    {D3DRS_AMBIENTMATERIALSOURCE, kKeys},
    {D3DRS_EMISSIVEMATERIALSOURCE, kKeys},
    {D3DRS_VERTEXBLEND, kKeys},
    {D3DRS_CLIPPLANEENABLE, kKeys},
    {D3DRS_SOFTWAREVERTEXPROCESSING, 0},
    {D3DRS_POINTSIZE, 1u << 16},
    {D3DRS_POINTSIZE_MIN, 1u << 16},
    {D3DRS_POINTSPRITEENABLE, 1u << 16},
    {D3DRS_POINTSCALEENABLE, kKeys},
    {D3DRS_POINTSCALE_A, 1u << 16},
    {D3DRS_POINTSCALE_B, 1u << 16},
    {D3DRS_POINTSCALE_C, 1u << 16},
    {D3DRS_MULTISAMPLEANTIALIAS, 0},
    {D3DRS_MULTISAMPLEMASK, 0},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_PATCHSEGMENTS, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, 1u << 16},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, kKeys},
    {D3DRS_COLORWRITEENABLE, 1u << 6},
    {D3DRS_TWEENFACTOR, 0},
    {D3DRS_BLENDOP, 1u << 3},
};

const SRenderStateEntry* FindRenderState(DWORD state)
{
    for (const SRenderStateEntry& entry : kRenderStates)
        if (entry.state == state)
            return &entry;
    return nullptr;
}

bool IsSamplerState(DWORD type)
{
    return (type >= D3DTSS_ADDRESSU && type <= D3DTSS_MAXANISOTROPY) || type == D3DTSS_ADDRESSW;
}

// What the generated and translated programs ask of OpenGL; null when it offers all of it, else what lacks.
const char* LackingProgramLimit()
{
    auto limit = [](GLenum target, GLenum name)
    {
        GLint value = 0;
        g_gl.glGetProgramivARB(target, name, &value);
        return value;
    };
    // A translated shader declares its 96 constants twice over (for relative offsets past 63) and a few more.
    constexpr GLint kParameters = NShaderTranslator::kConstants * 2 - NShaderTranslator::kHighBase + 8;
    if (limit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB) <
        NShaderTranslator::kEnvBase + NShaderTranslator::kConstants)
        return "vertex program environment slots for 96 shader constants";
    if (limit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_PARAMETERS_ARB) < kParameters)
        return "vertex program parameters";
    if (limit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_TEMPORARIES_ARB) < 24)
        return "vertex program temporaries";
    if (limit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ADDRESS_REGISTERS_ARB) < 1)
        return "vertex program address registers";
    if (limit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB) < NFragmentEnv::BumpMatrix + kMaxStages)
        return "fragment program environment slots";
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &attributes);
    if (attributes < 16)
        return "vertex attributes for 16 shader inputs";
    GLfloat points[2] = {};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, points);
    if (points[1] < kMaxPointSize)
        return "point sizes";
    return nullptr;
}
} // namespace

namespace
{
D3DFORMAT g_refusedFormat = D3DFMT_UNKNOWN;
} // namespace

void ND3D8Test::RefuseFormat(D3DFORMAT format)
{
    g_refusedFormat = format;
}

D3DFORMAT ND3D8Test::RefusedFormat()
{
    return g_refusedFormat;
}

bool ND3D8Test::InjectDeviceLost(IDirect3DDevice8* device)
{
    auto* d = dynamic_cast<CDirect3DDevice8*>(device);
    if (d)
        d->InjectLost();
    return d != nullptr;
}

bool ND3D8Test::EndDeviceLoss(IDirect3DDevice8* device)
{
    auto* d = dynamic_cast<CDirect3DDevice8*>(device);
    if (d)
        d->EndLoss();
    return d != nullptr;
}

bool ND3D8Test::KeepPresentedImage(IDirect3DDevice8* device, bool keep)
{
    auto* d = dynamic_cast<CDirect3DDevice8*>(device);
    if (d)
        d->KeepPresentedImage(keep);
    return d != nullptr;
}

D3DCOLOR ND3D8Test::PresentedPixel(IDirect3DDevice8* device, int x, int y)
{
    auto* d = dynamic_cast<CDirect3DDevice8*>(device);
    return d ? d->PresentedPixel(x, y) : 0;
}

size_t ND3D8Test::ProgramCount(IDirect3DDevice8* device)
{
    auto* d = dynamic_cast<CDirect3DDevice8*>(device);
    return d ? d->ProgramCount() : 0;
}

SDL_Window* ND3D8Test::CreateWindow(int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow("vendral", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return window;
}

HWND ND3D8Test::HandleOf(SDL_Window* window)
{
    return NHwndAdapter::HwndFromWindow(window);
}

void ND3D8Test::DestroyWindow(SDL_Window* window)
{
    if (!window)
        return;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- creation and lifetime ----

CDirect3DDevice8::CDirect3DDevice8(CDirect3D8* d3d) : m_d3d(d3d)
{
    m_d3d->AddRef();
}

HRESULT CDirect3DDevice8::Create(CDirect3D8* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    auto* created = new CDirect3DDevice8(d3d);
    const HRESULT result = created->Open(type, focusWindow, behaviorFlags, parameters);
    if (FAILED(result))
    {
        created->Release();
        return result;
    }
    *device = created;
    return D3D_OK;
}

bool CDirect3DDevice8::AdjustPresentParameters(D3DPRESENT_PARAMETERS& parameters, const char* call)
{
    if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "multisampling is not offered");
        return false;
    }
    if (parameters.BackBufferCount > 3)
    {
        ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "at most three back buffers");
        return false;
    }
    if (parameters.BackBufferCount == 0)
        parameters.BackBufferCount = 1;
    if (parameters.Windowed && (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0))
    {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        if (parameters.BackBufferWidth == 0)
            parameters.BackBufferWidth = static_cast<UINT>(w);
        if (parameters.BackBufferHeight == 0)
            parameters.BackBufferHeight = static_cast<UINT>(h);
    }
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN && parameters.Windowed)
    {
        D3DDISPLAYMODE mode;
        if (SUCCEEDED(m_d3d->GetAdapterDisplayMode(0, &mode)))
            parameters.BackBufferFormat = mode.Format;
    }
    const SFormatInfo* back = NFormat::Find(parameters.BackBufferFormat);
    if (!back || !back->display)
    {
        ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "back-buffer format refused");
        return false;
    }
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0)
    {
        ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "full-screen modes need a back-buffer size");
        return false;
    }
    if (parameters.EnableAutoDepthStencil)
    {
        const SFormatInfo* depth = NFormat::Find(parameters.AutoDepthStencilFormat);
        if (!depth || !depth->depth)
        {
            ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "depth-stencil format refused");
            return false;
        }
    }
    return true;
}

HRESULT CDirect3DDevice8::Open(D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters)
{
    const char* call = "IDirect3D8::CreateDevice";
    HWND handle = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    m_window = NHwndAdapter::WindowFromHwnd(handle);
    if (!m_window)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no window for the device");
    D3DPRESENT_PARAMETERS adjusted = *parameters;
    if (!AdjustPresentParameters(adjusted, call))
        return D3DERR_INVALIDCALL;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context)
        return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, call, std::string("no OpenGL context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(m_window, m_context);
    const char* missing = nullptr;
    if (!g_gl.Load(&missing))
        return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, call, std::string("OpenGL lacks ") + missing);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (const char* needed : {"GL_ARB_vertex_program", "GL_ARB_fragment_program", "GL_EXT_texture_compression_s3tc",
                               "GL_ARB_sampler_objects"})
        if (!extensions || !std::strstr(extensions, needed))
            return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, call, std::string("OpenGL lacks ") + needed);
    if (const char* lacking = LackingProgramLimit())
        return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, call, std::string("OpenGL offers too few ") + lacking);
    // A software rasterizer decodes a compressed texel at every read: held decoded, such textures draw several
    // times faster, at four to eight times their memory.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    CTextureCore::HoldCompressedDecoded(renderer &&
                                        (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe")));
    SDL_GL_SetSwapInterval(adjusted.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    m_creation = {0, type, focusWindow, behaviorFlags};
    m_parameters = adjusted;
    *parameters = adjusted;
    g_gl.glGenFramebuffers(1, &m_drawFbo);
    g_gl.glGenFramebuffers(1, &m_readFbo);
    g_gl.glGenFramebuffers(1, &m_writeFbo);
    g_gl.glGenBuffers(1, &m_streamVbo);
    g_gl.glGenBuffers(1, &m_streamIbo);
    g_gl.glBindBuffer(GL_ARRAY_BUFFER, m_streamVbo);
    g_gl.glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_streamIbo);
    g_gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // Every program writes its point size. Points are squares of that size, and sprite coordinates start
    // at the top row, which the layer keeps first.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
    glEnable(GL_POINT_SPRITE);
    g_gl.glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    // Direct3D keeps filters and addressing per stage, so one texture can be drawn two ways at once.
    g_gl.glGenSamplers(kMaxStages, m_samplers.data());
    for (int stage = 0; stage < kMaxStages; ++stage)
        g_gl.glBindSampler(static_cast<GLuint>(stage), m_samplers[stage]);
    glFrontFace(GL_CCW);
    // Flat shading takes the first vertex's colour in Direct3D.
    if (auto provoking = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glProvokingVertex")))
        provoking(GL_FIRST_VERTEX_CONVENTION);
    const HRESULT made = MakeSwapSurfaces(adjusted);
    if (FAILED(made))
        return made;
    SetDefaultState();
    return D3D_OK;
}

HRESULT CDirect3DDevice8::MakeSwapSurfaces(const D3DPRESENT_PARAMETERS& parameters)
{
    const SFormatInfo* back = NFormat::Find(parameters.BackBufferFormat);
    m_backBuffer = new CDirect3DSurface8(this, CDirect3DSurface8::EKind::RenderTarget, *back,
                                         parameters.BackBufferWidth, parameters.BackBufferHeight,
                                         (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, false);
    if (parameters.EnableAutoDepthStencil)
        m_autoDepth = new CDirect3DSurface8(this, CDirect3DSurface8::EKind::DepthStencil,
                                            *NFormat::Find(parameters.AutoDepthStencilFormat),
                                            parameters.BackBufferWidth, parameters.BackBufferHeight, false, false);
    m_renderTarget = m_backBuffer;
    m_renderTarget->AddRef();
    m_depthStencil = m_autoDepth;
    if (m_depthStencil)
        m_depthStencil->AddRef();
    glGenTextures(1, &m_frontBuffer);
    glBindTexture(GL_TEXTURE_2D, m_frontBuffer);
    // The back buffer's own format: the copy into it is then a plain copy of memory, not a drawn quad.
    const bool converted = back->glFormat == 0;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(back->glInternal),
                 static_cast<GLsizei>(parameters.BackBufferWidth), static_cast<GLsizei>(parameters.BackBufferHeight), 0,
                 converted ? GL_BGRA : back->glFormat, converted ? GL_UNSIGNED_BYTE : back->glType, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Present reads the back buffer through one framebuffer and writes the front-buffer copy through the
    // other; both stay attached until the swap surfaces change.
    g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    g_gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backBuffer->Core()->Name(),
                                0);
    g_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_writeFbo);
    g_gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontBuffer, 0);
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_dirty |= DirtyTarget;
    return D3D_OK;
}

void CDirect3DDevice8::ReleaseSwapSurfaces()
{
    if (m_renderTarget)
        m_renderTarget->Release();
    if (m_depthStencil)
        m_depthStencil->Release();
    m_renderTarget = m_depthStencil = nullptr;
    if (m_backBuffer)
        m_backBuffer->Release();
    if (m_autoDepth)
        m_autoDepth->Release();
    m_backBuffer = m_autoDepth = nullptr;
    if (m_frontBuffer)
        glDeleteTextures(1, &m_frontBuffer);
    m_frontBuffer = 0;
}

void CDirect3DDevice8::SetDefaultState()
{
    auto rs = [this](D3DRENDERSTATETYPE s, DWORD v) { m_renderStates[s] = v; };
    m_renderStates.fill(0);
    rs(D3DRS_ZENABLE, m_parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_FOGEND, AsBits(1.0f));
    rs(D3DRS_FOGDENSITY, AsBits(1.0f));
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_LOCALVIEWER, TRUE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_SOFTWAREVERTEXPROCESSING, (m_creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE);
    rs(D3DRS_POINTSIZE, AsBits(1.0f));
    rs(D3DRS_POINTSCALE_A, AsBits(1.0f));
    rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
    rs(D3DRS_PATCHSEGMENTS, AsBits(1.0f));
    rs(D3DRS_POINTSIZE_MAX, AsBits(64.0f));
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    for (int s = 0; s < kMaxStages; ++s)
    {
        std::array<DWORD, 32>& t = m_stageStates[s];
        t.fill(0);
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
        t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        m_textureMatrices[s] = Identity();
    }
    m_world = m_view = m_projection = Identity();
    m_viewport = {0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
    m_material = {};
    m_lights.clear();
    m_dirty = DirtyAll;
}

CDirect3DDevice8::~CDirect3DDevice8()
{
    if (m_window && SDL_GetWindowData(m_window, NWin32::kPictureSizeKey) == &m_pictureSize)
        SDL_SetWindowData(m_window, NWin32::kPictureSizeKey, nullptr);
    if (m_context)
        SDL_GL_MakeCurrent(m_window, m_context);
    for (IDirect3DBaseTexture8*& texture : m_textures)
        if (texture)
            texture->Release();
    m_textures = {};
    ReleaseStreams();
    if (m_indices)
        m_indices->Release();
    m_indices = nullptr;
    ReleaseSwapSurfaces();
    // Whatever the application still holds outlives the device without its OpenGL objects.
    for (CResourceLink* resource : std::set<CResourceLink*>(m_resources))
        resource->DetachFromDevice();
    m_resources.clear();
    if (m_context)
    {
        m_fixedFunction.FreeDeviceObjects();
        m_shaders.clear();
        if (m_samplers[0])
            g_gl.glDeleteSamplers(kMaxStages, m_samplers.data());
        g_gl.glDeleteFramebuffers(1, &m_drawFbo);
        g_gl.glDeleteFramebuffers(1, &m_readFbo);
        g_gl.glDeleteFramebuffers(1, &m_writeFbo);
        if (m_overlayTexture)
        {
            glDeleteTextures(1, &m_overlayTexture);
            g_gl.glDeleteFramebuffers(1, &m_overlayFbo);
        }
        g_gl.glDeleteBuffers(1, &m_streamVbo);
        g_gl.glDeleteBuffers(1, &m_streamIbo);
        SDL_GL_DeleteContext(m_context);
    }
    if (m_cursor)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(m_cursor));
    m_d3d->Release();
}

void CDirect3DDevice8::Register(CResourceLink* resource)
{
    m_resources.insert(resource);
}

void CDirect3DDevice8::Unregister(CResourceLink* resource)
{
    m_resources.erase(resource);
}

HRESULT CDirect3DDevice8::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDirect3DDevice8))
        return ND3D8Log::Fail(E_NOINTERFACE, "IDirect3DDevice8::QueryInterface", "interface not offered");
    *object = static_cast<IDirect3DDevice8*>(this);
    AddRef();
    return S_OK;
}

ULONG CDirect3DDevice8::AddRef()
{
    return ++m_references;
}

ULONG CDirect3DDevice8::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// ---- cooperation, reset and present ----

void CDirect3DDevice8::InjectLost()
{
    m_cooperation = ECooperation::Lost;
}

void CDirect3DDevice8::EndLoss()
{
    if (m_cooperation == ECooperation::Lost)
        m_cooperation = ECooperation::NotReset;
}

HRESULT CDirect3DDevice8::TestCooperativeLevel()
{
    switch (m_cooperation)
    {
    case ECooperation::Lost:
        return D3DERR_DEVICELOST;
    case ECooperation::NotReset:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

UINT CDirect3DDevice8::GetAvailableTextureMem()
{
    return 256u << 20;
}

HRESULT CDirect3DDevice8::ResourceManagerDiscardBytes(DWORD)
{
    // Managed textures keep their CPU copy anyway; there is no cache of device copies to evict.
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetDirect3D(IDirect3D8** d3d)
{
    if (!d3d)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetDirect3D", "no output");
    *d3d = m_d3d;
    m_d3d->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetDeviceCaps", "no output");
    CDirect3D8::FillCaps(caps);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetDisplayMode", "no output");
    if (!m_parameters.Windowed)
    {
        *mode = {m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, m_parameters.FullScreen_RefreshRateInHz,
                 m_parameters.BackBufferFormat};
        return D3D_OK;
    }
    return m_d3d->GetAdapterDisplayMode(0, mode);
}

HRESULT CDirect3DDevice8::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    if (!parameters)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetCreationParameters", "no output");
    *parameters = m_creation;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* bitmap)
{
    const char* call = "IDirect3DDevice8::SetCursorProperties";
    auto* surface = dynamic_cast<CDirect3DSurface8*>(bitmap);
    if (!surface || surface->Format().format != D3DFMT_A8R8G8B8)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the cursor is an A8R8G8B8 surface");
    if (hotX >= surface->Width() || hotY >= surface->Height())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "hot spot outside the cursor");
    std::vector<BYTE> pixels = surface->Read();
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(surface->Width()), static_cast<int>(surface->Height()), 32,
        static_cast<int>(NFormat::Pitch(surface->Format(), surface->Width())), SDL_PIXELFORMAT_ARGB8888);
    if (!image)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, SDL_GetError());
    SDL_Cursor* cursor = SDL_CreateColorCursor(image, static_cast<int>(hotX), static_cast<int>(hotY));
    SDL_FreeSurface(image);
    if (!cursor)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, SDL_GetError());
    SDL_Cursor* previous = static_cast<SDL_Cursor*>(m_cursor);
    m_cursor = cursor;
    if (m_cursorShown)
        SDL_SetCursor(cursor);
    if (previous)
        SDL_FreeCursor(previous);
    return D3D_OK;
}

// The position is on the desktop; SDL places the mouse within the window.
void CDirect3DDevice8::SetCursorPosition(int x, int y, DWORD)
{
    int left = 0;
    int top = 0;
    NHwndAdapter::ClientOrigin(m_window, left, top);
    SDL_WarpMouseInWindow(m_window, x - left, y - top);
}

BOOL CDirect3DDevice8::ShowCursor(BOOL show)
{
    const BOOL previous = m_cursorShown ? TRUE : FALSE;
    m_cursorShown = show != FALSE;
    if (m_cursorShown && m_cursor)
        SDL_SetCursor(static_cast<SDL_Cursor*>(m_cursor));
    SDL_ShowCursor(m_cursorShown ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

HRESULT CDirect3DDevice8::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8** chain)
{
    if (chain)
        *chain = nullptr;
    return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, "IDirect3DDevice8::CreateAdditionalSwapChain",
                          "additional swap chains are not offered");
}

HRESULT CDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    const char* call = "IDirect3DDevice8::Reset";
    if (!parameters)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no parameters");
    if (m_cooperation == ECooperation::Lost)
        return D3DERR_DEVICELOST;
    size_t live = 0;
    for (CResourceLink* resource : m_resources)
        if (resource->BlocksReset())
            ++live;
    if (live)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call,
                              std::to_string(live) + " default-pool objects still live; release them first");
    const ULONG backHeld = m_backBuffer->OwnReferences() - 1 - (m_renderTarget == m_backBuffer ? 1 : 0);
    const ULONG depthHeld =
        m_autoDepth ? m_autoDepth->OwnReferences() - 1 - (m_depthStencil == m_autoDepth ? 1 : 0) : 0;
    if (backHeld || depthHeld)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the back buffer or depth buffer is still held");
    D3DPRESENT_PARAMETERS adjusted = *parameters;
    if (!AdjustPresentParameters(adjusted, call))
        return D3DERR_INVALIDCALL;
    if (m_inScene)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "a scene is open");
    for (IDirect3DBaseTexture8*& texture : m_textures)
        if (texture)
            texture->Release();
    m_textures = {};
    ReleaseStreams();
    if (m_indices)
        m_indices->Release();
    m_indices = nullptr;
    ReleaseSwapSurfaces();
    m_parameters = adjusted;
    *parameters = adjusted;
    MakeSwapSurfaces(adjusted);
    SDL_GL_SetSwapInterval(adjusted.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    SetDefaultState();
    m_boundTexture = {};
    m_appliedStreams = {};
    m_cooperation = ECooperation::Ok;
    return D3D_OK;
}

void CDirect3DDevice8::BlitToFront()
{
    const GLsizei w = static_cast<GLsizei>(m_backBuffer->Width());
    const GLsizei h = static_cast<GLsizei>(m_backBuffer->Height());
    g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    g_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_writeFbo);
    g_gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

HRESULT CDirect3DDevice8::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty)
{
    if (m_cooperation != ECooperation::Ok)
        return D3DERR_DEVICELOST;
    if (window && NHwndAdapter::WindowFromHwnd(window) != m_window)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::Present",
                              "presenting into another window is not offered");
    if (dirty)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::Present", "dirty regions are not offered");
    if (m_inScene)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::Present", "a scene is open");
    BlitToFront();
    const LONG bw = static_cast<LONG>(m_backBuffer->Width());
    const LONG bh = static_cast<LONG>(m_backBuffer->Height());
    int ww = 0;
    int wh = 0;
    SDL_GL_GetDrawableSize(m_window, &ww, &wh);
    const RECT s = source ? *source : RECT{0, 0, bw, bh};
    const RECT d = dest ? *dest : FitIntoWindow(s, ww, wh);
    g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    g_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (!dest && (d.left > 0 || d.top > 0 || d.right < ww || d.bottom < wh))
    {
        // The bars: black, whatever the device's own clear state.
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
    }
    // One blit turns the rows over on the way: they are kept top first, the window's are bottom first. On one
    // software rasterizer thread it takes less time than a quad drawn upside down over the window. A picture
    // scaled into a window of another size is filtered.
    const bool sameSize = d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top;
    g_gl.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, wh - d.top, d.right, wh - d.bottom,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    DrawOverlays(s, d, ww, wh);
    if (m_keepPresented)
    {
        m_presentedWidth = ww;
        m_presentedHeight = wh;
        m_presented.assign(static_cast<size_t>(ww) * static_cast<size_t>(wh), 0);
        g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, m_presented.data());
    }
    SDL_GL_SwapWindow(m_window);
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    return D3D_OK;
}

// A window of another size than the picture (a full screen of another aspect) shows it at its own aspect between
// black bars, and the window layer learns the picture's size to map the mouse back into it.
RECT CDirect3DDevice8::FitIntoWindow(const RECT& source, int windowWidth, int windowHeight)
{
    m_pictureSize = {static_cast<int>(source.right - source.left), static_cast<int>(source.bottom - source.top)};
    SDL_SetWindowData(m_window, NWin32::kPictureSizeKey, &m_pictureSize);
    return NWin32::FitPicture(m_pictureSize.width, m_pictureSize.height, windowWidth, windowHeight);
}

void CDirect3DDevice8::DrawOverlays(const RECT& source, const RECT& dest, int windowWidth, int windowHeight)
{
    const double sx =
        source.right != source.left ? static_cast<double>(dest.right - dest.left) / (source.right - source.left) : 1.0;
    const double sy =
        source.bottom != source.top ? static_cast<double>(dest.bottom - dest.top) / (source.bottom - source.top) : 1.0;
    ND3D8Overlay::ForEach(
        NHwndAdapter::HwndFromWindow(m_window),
        [&](IOverlaySource& overlay)
        {
            RECT where{};
            int width = 0;
            int height = 0;
            const std::uint32_t* bgra = nullptr;
            if (!overlay.Frame(where, width, height, bgra) || !bgra || width <= 0 || height <= 0 || width > 4096 ||
                height > 4096)
                return;
            if (!m_overlayTexture)
            {
                glGenTextures(1, &m_overlayTexture);
                g_gl.glGenFramebuffers(1, &m_overlayFbo);
            }
            // The device caches the texture bound on each unit: the picture's upload leaves it as it was.
            GLint previous = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            glBindTexture(GL_TEXTURE_2D, m_overlayTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
            // The picture's place in window pixels, rows counted from the top.
            GLint left = 0, top = 0, right = 0, bottom = 0;
            if (overlay.CoversWindow())
            {
                const double scale =
                    std::min(static_cast<double>(windowWidth) / width, static_cast<double>(windowHeight) / height);
                const auto shownWidth = static_cast<GLint>(std::lround(width * scale));
                const auto shownHeight = static_cast<GLint>(std::lround(height * scale));
                left = (windowWidth - shownWidth) / 2;
                top = (windowHeight - shownHeight) / 2;
                right = left + shownWidth;
                bottom = top + shownHeight;
                // The bars: the window black, whatever the device's own clear state.
                glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
                glDisable(GL_SCISSOR_TEST);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                glPopAttrib();
            }
            else
            {
                left = dest.left + static_cast<GLint>(std::lround((where.left - source.left) * sx));
                right = dest.left + static_cast<GLint>(std::lround((where.right - source.left) * sx));
                top = dest.top + static_cast<GLint>(std::lround((where.top - source.top) * sy));
                bottom = dest.top + static_cast<GLint>(std::lround((where.bottom - source.top) * sy));
            }
            g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_overlayFbo);
            g_gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_overlayTexture, 0);
            // Rows come top first; the window's are bottom first.
            g_gl.glBlitFramebuffer(0, 0, width, height, left, windowHeight - top, right, windowHeight - bottom,
                                   GL_COLOR_BUFFER_BIT, GL_LINEAR);
        });
}

void CDirect3DDevice8::KeepPresentedImage(bool keep)
{
    m_keepPresented = keep;
    if (!keep)
        m_presented.clear();
}

D3DCOLOR CDirect3DDevice8::PresentedPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_presentedWidth || y >= m_presentedHeight || m_presented.empty())
        return 0;
    // Read bottom row first.
    return m_presented[static_cast<size_t>(m_presentedHeight - 1 - y) * static_cast<size_t>(m_presentedWidth) +
                       static_cast<size_t>(x)];
}

HRESULT CDirect3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    if (!surface || index >= m_parameters.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetBackBuffer", "no such back buffer");
    // The layer draws every back buffer into one surface; Present copies it out.
    *surface = m_backBuffer;
    m_backBuffer->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetRasterStatus(D3DRASTER_STATUS* status)
{
    if (status)
        *status = {};
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetRasterStatus", "the scan line is not readable");
}

void CDirect3DDevice8::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp)
{
    // Kept for GetGammaRamp; a window on the desktop does not change the screen's gamma.
    if (ramp)
        m_gamma = *ramp;
}

void CDirect3DDevice8::GetGammaRamp(D3DGAMMARAMP* ramp)
{
    if (ramp)
        *ramp = m_gamma;
}

// ---- resources ----

HRESULT CDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture)
{
    const char* call = "IDirect3DDevice8::CreateTexture";
    if (!texture)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *texture = nullptr;
    const SFormatInfo* info = NFormat::Find(format);
    if (!info || !info->texture || format == ND3D8Test::RefusedFormat())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "format " + std::to_string(format) + " refused for textures");
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "size outside 1 to 4096");
    if (pool > D3DPOOL_SYSTEMMEM)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such pool");
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "depth textures are not offered");
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call,
                              "render-target textures need the default pool and a "
                              "renderable format");
    const UINT chain = NFormat::FullChain(width, height);
    if (levels == 0)
        levels = chain;
    if (levels > chain)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "more levels than the chain has");
    *texture = new CDirect3DTexture8(this, *info, width, height, levels, usage, pool);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DVolumeTexture8** texture)
{
    if (texture)
        *texture = nullptr;
    return ND3D8Log::Fail(D3DERR_NOTAVAILABLE, "IDirect3DDevice8::CreateVolumeTexture",
                          "volume textures are not offered");
}

HRESULT CDirect3DDevice8::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DCubeTexture8** texture)
{
    const char* call = "IDirect3DDevice8::CreateCubeTexture";
    if (!texture)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *texture = nullptr;
    const SFormatInfo* info = NFormat::Find(format);
    if (!info || !info->texture || format == D3DFMT_P8 || format == ND3D8Test::RefusedFormat())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "format " + std::to_string(format) + " refused for cubes");
    if (edge == 0 || edge > 4096 || pool > D3DPOOL_SYSTEMMEM || (usage & D3DUSAGE_DEPTHSTENCIL))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "size, pool or usage refused");
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "render-target cubes need the default pool");
    const UINT chain = NFormat::FullChain(edge, edge);
    if (levels == 0)
        levels = chain;
    if (levels > chain)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "more levels than the chain has");
    *texture = new CDirect3DCubeTexture8(this, *info, edge, levels, usage, pool);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer8** buffer)
{
    const char* call = "IDirect3DDevice8::CreateVertexBuffer";
    if (!buffer)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *buffer = nullptr;
    if (length == 0 || pool > D3DPOOL_SYSTEMMEM)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "empty buffer or no such pool");
    if (fvf)
    {
        SVertexLayout layout;
        if (!DecodeFvf(fvf, layout))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "vertex format not known");
        if (length < layout.stride[0])
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "shorter than one vertex");
    }
    *buffer = new CDirect3DVertexBuffer8(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer8** buffer)
{
    const char* call = "IDirect3DDevice8::CreateIndexBuffer";
    if (!buffer)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *buffer = nullptr;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "indices are INDEX16 or INDEX32");
    if (length == 0 || pool > D3DPOOL_SYSTEMMEM)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "empty buffer or no such pool");
    *buffer = new CDirect3DIndexBuffer8(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                             BOOL lockable, IDirect3DSurface8** surface)
{
    const char* call = "IDirect3DDevice8::CreateRenderTarget";
    if (!surface)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *surface = nullptr;
    const SFormatInfo* info = NFormat::Find(format);
    if (!info || !info->renderTarget)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "format refused for render targets");
    if (multiSample != D3DMULTISAMPLE_NONE || width == 0 || height == 0 || width > 4096 || height > 4096)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "size or multisampling refused");
    *surface = new CDirect3DSurface8(this, CDirect3DSurface8::EKind::RenderTarget, *info, width, height,
                                     lockable != FALSE, true);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface)
{
    const char* call = "IDirect3DDevice8::CreateDepthStencilSurface";
    if (!surface)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *surface = nullptr;
    const SFormatInfo* info = NFormat::Find(format);
    if (!info || !info->depth)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "format refused for depth-stencil surfaces");
    if (multiSample != D3DMULTISAMPLE_NONE || width == 0 || height == 0 || width > 4096 || height > 4096)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "size or multisampling refused");
    *surface = new CDirect3DSurface8(this, CDirect3DSurface8::EKind::DepthStencil, *info, width, height, false, true);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    const char* call = "IDirect3DDevice8::CreateImageSurface";
    if (!surface)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *surface = nullptr;
    const SFormatInfo* info = NFormat::Find(format);
    if (!info || !info->texture)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "format refused for image surfaces");
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "size outside 1 to 4096");
    *surface = new CDirect3DSurface8(this, CDirect3DSurface8::EKind::Image, *info, width, height, true, false);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                                    IDirect3DSurface8* destination, const POINT* destPoints)
{
    const char* call = "IDirect3DDevice8::CopyRects";
    auto* from = dynamic_cast<CDirect3DSurface8*>(source);
    auto* to = dynamic_cast<CDirect3DSurface8*>(destination);
    if (!from || !to || from == to)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "two different surfaces are needed");
    if (from->Format().format != to->Format().format)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "formats differ");
    if (from->Kind() == CDirect3DSurface8::EKind::DepthStencil || to->Kind() == CDirect3DSurface8::EKind::DepthStencil)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "depth-stencil surfaces are not copied");
    const RECT whole = {0, 0, static_cast<LONG>(from->Width()), static_cast<LONG>(from->Height())};
    if (!sourceRects)
        count = 1;
    const std::vector<BYTE> bytes = from->Read();
    const SFormatInfo& format = from->Format();
    const UINT pitch = NFormat::Pitch(format, from->Width());
    const bool compressed = NFormat::IsCompressed(format);
    for (UINT i = 0; i < count; ++i)
    {
        const RECT r = sourceRects ? sourceRects[i] : whole;
        const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
        const LONG w = r.right - r.left;
        const LONG h = r.bottom - r.top;
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom ||
            p.x < 0 || p.y < 0 || p.x + w > static_cast<LONG>(to->Width()) || p.y + h > static_cast<LONG>(to->Height()))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "rectangle outside a surface");
        if (compressed && (r.left % 4 || r.top % 4 || p.x % 4 || p.y % 4))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "compressed rectangles start on a 4x4 block");
        const size_t offset = NFormat::Offset(format, pitch, static_cast<UINT>(r.left), static_cast<UINT>(r.top));
        to->Write(RECT{p.x, p.y, p.x + w, p.y + h}, bytes.data() + offset, pitch);
    }
    return D3D_OK;
}

CTextureCore* CDirect3DDevice8::CoreOf(IDirect3DBaseTexture8* texture, bool* cube) const
{
    if (auto* t = dynamic_cast<CDirect3DTexture8*>(texture))
    {
        if (cube)
            *cube = false;
        return &t->Core();
    }
    if (auto* c = dynamic_cast<CDirect3DCubeTexture8*>(texture))
    {
        if (cube)
            *cube = true;
        return &c->Core();
    }
    return nullptr;
}

HRESULT CDirect3DDevice8::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination)
{
    const char* call = "IDirect3DDevice8::UpdateTexture";
    bool sourceCube = false;
    bool destCube = false;
    CTextureCore* from = CoreOf(source, &sourceCube);
    CTextureCore* to = CoreOf(destination, &destCube);
    if (!from || !to || sourceCube != destCube || from->Format().format != to->Format().format)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "two textures of one kind and format are needed");
    if (from->Pool() != D3DPOOL_SYSTEMMEM || to->Pool() != D3DPOOL_DEFAULT)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "copies go from system memory to the default pool");
    if (from->Levels() < to->Levels())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the source has fewer levels");
    const UINT skip = from->Levels() - to->Levels();
    if (from->Width(skip) != to->Width(0) || from->Height(skip) != to->Height(0))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "sizes differ");
    for (UINT face = 0; face < to->Faces(); ++face)
        for (UINT level = 0; level < to->Levels(); ++level)
        {
            const std::vector<BYTE> bytes = from->ReadLevel(face, level + skip);
            const RECT all = {0, 0, static_cast<LONG>(to->Width(level)), static_cast<LONG>(to->Height(level))};
            to->WriteRect(face, level, all, bytes.data(), NFormat::Pitch(to->Format(), to->Width(level)));
        }
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetFrontBuffer(IDirect3DSurface8* destination)
{
    const char* call = "IDirect3DDevice8::GetFrontBuffer";
    // The destination is the whole screen: the window's client area lands where it lies on the desktop.
    // What other windows show is not this device's to read; it stays black.
    D3DDISPLAYMODE screen{};
    const HRESULT mode = GetDisplayMode(&screen);
    if (FAILED(mode))
        return mode;
    auto* to = dynamic_cast<CDirect3DSurface8*>(destination);
    if (!to || to->Kind() != CDirect3DSurface8::EKind::Image || to->Format().format != D3DFMT_A8R8G8B8 ||
        to->Width() < screen.Width || to->Height() < screen.Height)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "an A8R8G8B8 image surface of the screen's size is needed");
    const UINT w = m_backBuffer->Width();
    const UINT h = m_backBuffer->Height();
    std::vector<BYTE> front(static_cast<size_t>(w) * h * 4);
    g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_writeFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 front.data());
    int left = 0;
    int top = 0;
    if (m_parameters.Windowed)
        NHwndAdapter::ClientOrigin(m_window, left, top);
    const UINT width = to->Width();
    const UINT height = to->Height();
    std::vector<BYTE> bytes(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < bytes.size(); i += 4)
        bytes[i] = 0xFF;
    for (UINT row = 0; row < h; ++row)
    {
        const long y = top + static_cast<long>(row);
        if (y < 0 || y >= static_cast<long>(height))
            continue;
        for (UINT column = 0; column < w; ++column)
        {
            const long x = left + static_cast<long>(column);
            if (x < 0 || x >= static_cast<long>(width))
                continue;
            BYTE* pixel = &bytes[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
            std::memcpy(pixel, &front[(static_cast<size_t>(row) * w + column) * 4], 3);
        }
    }
    to->Write(RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}, bytes.data(), width * 4);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil)
{
    const char* call = "IDirect3DDevice8::SetRenderTarget";
    CDirect3DSurface8* target = m_renderTarget;
    if (renderTarget)
    {
        target = dynamic_cast<CDirect3DSurface8*>(renderTarget);
        if (!target || !target->Core() || !target->Core()->IsRenderTarget())
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "not a render target");
    }
    auto* depth = dynamic_cast<CDirect3DSurface8*>(depthStencil);
    if (depthStencil && (!depth || depth->Kind() != CDirect3DSurface8::EKind::DepthStencil))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "not a depth-stencil surface");
    if (depth && (depth->Width() < target->Width() || depth->Height() < target->Height()))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "depth-stencil surface smaller than the target");
    target->AddRef();
    if (depth)
        depth->AddRef();
    m_renderTarget->Release();
    if (m_depthStencil)
        m_depthStencil->Release();
    m_renderTarget = target;
    m_depthStencil = depth;
    m_viewport = {0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
    m_dirty |= DirtyTarget | DirtyViewport | DirtyMatrices | DirtyStencil | DirtyDepth;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** renderTarget)
{
    if (!renderTarget)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetRenderTarget", "no output");
    *renderTarget = m_renderTarget;
    m_renderTarget->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetDepthStencilSurface(IDirect3DSurface8** depthStencil)
{
    if (!depthStencil)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetDepthStencilSurface", "no output");
    *depthStencil = m_depthStencil;
    if (!m_depthStencil)
        return D3DERR_NOTFOUND;
    m_depthStencil->AddRef();
    return D3D_OK;
}

UINT CDirect3DDevice8::TargetWidth() const
{
    return m_renderTarget ? m_renderTarget->Width() : m_parameters.BackBufferWidth;
}

UINT CDirect3DDevice8::TargetHeight() const
{
    return m_renderTarget ? m_renderTarget->Height() : m_parameters.BackBufferHeight;
}

// ---- scene and clear ----

HRESULT CDirect3DDevice8::BeginScene()
{
    if (m_inScene)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::BeginScene", "a scene is open already");
    m_inScene = true;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::EndScene()
{
    if (!m_inScene)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::EndScene", "no scene is open");
    m_inScene = false;
    return D3D_OK;
}

void CDirect3DDevice8::ApplyTarget()
{
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    CTextureCore* core = m_renderTarget->Core();
    g_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, core->FaceTarget(m_renderTarget->Face()),
                                core->Name(), static_cast<GLint>(m_renderTarget->Level()));
    const GLuint depth = m_depthStencil ? m_depthStencil->Renderbuffer() : 0;
    const bool stencil = m_depthStencil && m_depthStencil->Format().stencil;
    g_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    g_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? depth : 0);
    const GLenum status = g_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ND3D8Log::Fail(D3DERR_DRIVERINTERNALERROR, "SetRenderTarget",
                       "OpenGL framebuffer incomplete: " + std::to_string(status));
}

HRESULT CDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    const char* call = "IDirect3DDevice8::Clear";
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no depth-stencil surface to clear");
    if ((flags & D3DCLEAR_STENCIL) && !m_depthStencil->Format().stencil)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "the depth buffer has no stencil");
    if (count && !rects)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "rectangle count without rectangles");
    if (m_cooperation != ECooperation::Ok)
        return D3D_OK;
    if (m_dirty & DirtyTarget)
    {
        ApplyTarget();
        m_dirty &= ~static_cast<std::uint32_t>(DirtyTarget);
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
    {
        float c[4];
        Colour(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER)
    {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL)
    {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glEnable(GL_SCISSOR_TEST);
    const LONG vx = static_cast<LONG>(m_viewport.X);
    const LONG vy = static_cast<LONG>(m_viewport.Y);
    const LONG vr = vx + static_cast<LONG>(m_viewport.Width);
    const LONG vb = vy + static_cast<LONG>(m_viewport.Height);
    const DWORD areas = count ? count : 1;
    for (DWORD i = 0; i < areas; ++i)
    {
        LONG x1 = vx, y1 = vy, x2 = vr, y2 = vb;
        if (count)
        {
            x1 = std::max(x1, rects[i].x1);
            y1 = std::max(y1, rects[i].y1);
            x2 = std::min(x2, rects[i].x2);
            y2 = std::min(y2, rects[i].y2);
        }
        if (x2 <= x1 || y2 <= y1)
            continue;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    m_dirty |= DirtyRaster | DirtyDepth | DirtyStencil;
    return D3D_OK;
}

// ---- transforms, viewport, material, lights ----

HRESULT CDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetTransform", "no matrix");
    if (state == D3DTS_WORLD)
        m_world = *matrix, m_dirty |= DirtyMatrices;
    else if (state == D3DTS_VIEW)
        m_view = *matrix, m_dirty |= DirtyMatrices | DirtyLights;
    else if (state == D3DTS_PROJECTION)
        m_projection = *matrix, m_dirty |= DirtyMatrices;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        m_textureMatrices[state - D3DTS_TEXTURE0] = *matrix, m_dirty |= DirtyTextureMatrices;
    else
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetTransform",
                              "transform " + std::to_string(state) + " not kept (vertex blending is not built)");
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetTransform", "no output");
    if (state == D3DTS_WORLD)
        *matrix = m_world;
    else if (state == D3DTS_VIEW)
        *matrix = m_view;
    else if (state == D3DTS_PROJECTION)
        *matrix = m_projection;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        *matrix = m_textureMatrices[state - D3DTS_TEXTURE0];
    else
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetTransform", "transform not kept");
    return D3D_OK;
}

HRESULT CDirect3DDevice8::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    D3DMATRIX current;
    if (!matrix)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::MultiplyTransform", "no matrix");
    const HRESULT got = GetTransform(state, &current);
    if (FAILED(got))
        return got;
    const D3DMATRIX product = Multiply(*matrix, current);
    return SetTransform(state, &product);
}

HRESULT CDirect3DDevice8::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > TargetWidth() ||
        viewport->Y + viewport->Height > TargetHeight() || viewport->MinZ < 0.0f || viewport->MaxZ > 1.0f ||
        viewport->MinZ > viewport->MaxZ)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetViewport", "viewport outside the target");
    m_viewport = *viewport;
    m_dirty |= DirtyViewport | DirtyMatrices;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetViewport", "no output");
    *viewport = m_viewport;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetMaterial(const D3DMATERIAL8* material)
{
    if (!material)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetMaterial", "no material");
    m_material = *material;
    m_dirty |= DirtyMaterial;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetMaterial(D3DMATERIAL8* material)
{
    if (!material)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetMaterial", "no output");
    *material = m_material;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetLight(DWORD index, const D3DLIGHT8* light)
{
    const char* call = "IDirect3DDevice8::SetLight";
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no light or no such light type");
    if (light->Type != D3DLIGHT_DIRECTIONAL && light->Range < 0.0f)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "negative range");
    if (light->Type == D3DLIGHT_SPOT && (light->Theta < 0.0f || light->Phi < light->Theta))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "spot cone angles out of order");
    m_lights[index].light = *light;
    m_dirty |= DirtyLights | DirtyVertexKey;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetLight(DWORD index, D3DLIGHT8* light)
{
    auto found = m_lights.find(index);
    if (!light || found == m_lights.end())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetLight", "no light of that index");
    *light = found->second.light;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::LightEnable(DWORD index, BOOL enable)
{
    auto found = m_lights.find(index);
    if (found == m_lights.end())
    {
        // A light enabled before it was set is the default: white, directional, along +z.
        D3DLIGHT8 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        found = m_lights.emplace(index, SLightSlot{light, false}).first;
    }
    if (enable && !found->second.enabled)
    {
        int enabled = 0;
        for (const auto& entry : m_lights)
            enabled += entry.second.enabled ? 1 : 0;
        if (enabled >= kMaxActiveLights)
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::LightEnable",
                                  "more than eight lights at once");
    }
    found->second.enabled = enable != FALSE;
    m_dirty |= DirtyLights | DirtyVertexKey;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetLightEnable(DWORD index, BOOL* enable)
{
    auto found = m_lights.find(index);
    if (!enable || found == m_lights.end())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetLightEnable", "no light of that index");
    *enable = found->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetClipPlane(DWORD, const float*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetClipPlane", "user clip planes are not offered");
}

HRESULT CDirect3DDevice8::GetClipPlane(DWORD, float*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetClipPlane", "user clip planes are not offered");
}

// ---- render and stage states ----

HRESULT CDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    const SRenderStateEntry* entry = FindRenderState(state);
    if (!entry)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetRenderState",
                              "render state " + std::to_string(state) + " not known");
    if (m_renderStates[state] != value)
    {
        m_renderStates[state] = value;
        m_dirty |= entry->dirty;
    }
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || !FindRenderState(state))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetRenderState", "render state not known");
    *value = m_renderStates[state];
    return D3D_OK;
}

HRESULT CDirect3DDevice8::BeginStateBlock()
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::BeginStateBlock", "state blocks are not offered");
}

HRESULT CDirect3DDevice8::EndStateBlock(DWORD*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::EndStateBlock", "state blocks are not offered");
}

HRESULT CDirect3DDevice8::ApplyStateBlock(DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::ApplyStateBlock", "state blocks are not offered");
}

HRESULT CDirect3DDevice8::CaptureStateBlock(DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::CaptureStateBlock", "state blocks are not offered");
}

HRESULT CDirect3DDevice8::DeleteStateBlock(DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::DeleteStateBlock", "state blocks are not offered");
}

HRESULT CDirect3DDevice8::CreateStateBlock(DWORD, DWORD*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::CreateStateBlock", "state blocks are not offered");
}

HRESULT CDirect3DDevice8::SetClipStatus(const D3DCLIPSTATUS8*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetClipStatus", "clip status is not tracked");
}

HRESULT CDirect3DDevice8::GetClipStatus(D3DCLIPSTATUS8*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetClipStatus", "clip status is not tracked");
}

HRESULT CDirect3DDevice8::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (!texture || stage >= kMaxStages)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetTexture", "no such stage or no output");
    *texture = m_textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= kMaxStages)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetTexture", "no such stage");
    if (texture && !CoreOf(texture, nullptr))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetTexture", "not a texture of this layer");
    if (m_textures[stage] == texture)
        return D3D_OK;
    bool wasCube = false;
    bool isCube = false;
    const bool had = m_textures[stage] && CoreOf(m_textures[stage], &wasCube);
    const bool has = texture && CoreOf(texture, &isCube);
    if (texture)
        texture->AddRef();
    if (m_textures[stage])
        m_textures[stage]->Release();
    m_textures[stage] = texture;
    m_dirty |= DirtyTextures;
    if (had != has || wasCube != isCube)
        m_dirty |= DirtyFragmentKey;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= kMaxStages || type < D3DTSS_COLOROP || type > D3DTSS_RESULTARG || type == 12)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetTextureStageState", "no such stage or state");
    *value = m_stageStates[stage][type];
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kMaxStages || type < D3DTSS_COLOROP || type > D3DTSS_RESULTARG || type == 12)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetTextureStageState", "no such stage or state");
    if (m_stageStates[stage][type] == value)
        return D3D_OK;
    m_stageStates[stage][type] = value;
    if (IsSamplerState(type))
        m_dirty |= DirtyTextures;
    else if (type >= D3DTSS_BUMPENVMAT00 && type <= D3DTSS_BUMPENVMAT11)
        m_dirty |= DirtyBump;
    else if (type == D3DTSS_BUMPENVLSCALE || type == D3DTSS_BUMPENVLOFFSET)
        ; // read only by luminance bump mapping, which is not offered
    else
        m_dirty |= DirtyVertexKey | DirtyFragmentKey | DirtyTextures;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::ValidateDevice(DWORD* passes)
{
    SFragmentKey key;
    const HRESULT result = BuildFragmentKey(key);
    if (passes)
        *passes = SUCCEEDED(result) ? 1 : 0;
    return result;
}

HRESULT CDirect3DDevice8::GetInfo(DWORD, void*, DWORD)
{
    return ND3D8Log::Fail(E_FAIL, "IDirect3DDevice8::GetInfo", "driver queries are not offered");
}

// ---- palettes ----

HRESULT CDirect3DDevice8::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    if (!entries || palette > 0xFFFF)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetPaletteEntries",
                              "no entries or no such palette");
    std::copy(entries, entries + 256, m_palettes[palette].begin());
    ++m_paletteGeneration;
    m_dirty |= DirtyTextures;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    auto found = m_palettes.find(palette);
    if (!entries || found == m_palettes.end())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetPaletteEntries", "palette was never set");
    std::copy(found->second.begin(), found->second.end(), entries);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetCurrentTexturePalette(UINT palette)
{
    if (m_palettes.find(palette) == m_palettes.end())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetCurrentTexturePalette",
                              "palette was never set");
    m_currentPalette = palette;
    m_dirty |= DirtyTextures;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetCurrentTexturePalette(UINT* palette)
{
    if (!palette)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetCurrentTexturePalette", "no output");
    *palette = m_currentPalette;
    return D3D_OK;
}

// ---- streams and shaders ----

HRESULT CDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    const char* call = "IDirect3DDevice8::SetStreamSource";
    if (stream >= kMaxStreams)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "streams 0 and 1 are offered");
    if (buffer && !dynamic_cast<CDirect3DVertexBuffer8*>(buffer))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "not a buffer of this layer");
    if (buffer)
        buffer->AddRef();
    if (m_streams[stream].buffer)
        m_streams[stream].buffer->Release();
    m_streams[stream] = {buffer, stride};
    // OpenGL may give a new buffer the name of a deleted one: the next draw points the attributes anew.
    m_appliedStreams[stream] = SStreamBinding{};
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride)
{
    if (stream >= kMaxStreams || !buffer || !stride)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetStreamSource", "no such stream or no output");
    *buffer = m_streams[stream].buffer;
    *stride = m_streams[stream].stride;
    if (*buffer)
        (*buffer)->AddRef();
    return D3D_OK;
}

void CDirect3DDevice8::ReleaseStreams()
{
    for (SStreamSource& stream : m_streams)
    {
        if (stream.buffer)
            stream.buffer->Release();
        stream = {};
    }
}

HRESULT CDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex)
{
    if (indices && !dynamic_cast<CDirect3DIndexBuffer8*>(indices))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetIndices", "not a buffer of this layer");
    if (indices)
        indices->AddRef();
    if (m_indices)
        m_indices->Release();
    m_indices = indices;
    m_baseVertexIndex = baseVertexIndex;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetIndices(IDirect3DIndexBuffer8** indices, UINT* baseVertexIndex)
{
    if (!indices || !baseVertexIndex)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetIndices", "no output");
    *indices = m_indices;
    *baseVertexIndex = m_baseVertexIndex;
    if (m_indices)
        m_indices->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DDevice8::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::ProcessVertices", "not offered");
}

CVertexShader8* CDirect3DDevice8::FindShader(DWORD handle) const
{
    auto found = m_shaders.find(handle);
    return found == m_shaders.end() ? nullptr : found->second.get();
}

HRESULT CDirect3DDevice8::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                             DWORD usage)
{
    const char* call = "IDirect3DDevice8::CreateVertexShader";
    if (!handle)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    *handle = 0;
    // Vertices are processed the same way whichever processing is asked for.
    if (usage & ~D3DUSAGE_SOFTWAREPROCESSING)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "usage other than software processing");
    auto shader = std::make_unique<CVertexShader8>();
    std::string why;
    if (!shader->Create(declaration, function, why))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, why);
    SVertexLayout layout;
    if (!function && !DecodeDeclaration(*shader, layout, why))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, why);
    // Shader handles are odd, FVF codes even: SetVertexShader tells them apart by the lowest bit.
    const DWORD made = (m_nextShader++ << 1) | 1;
    m_shaders.emplace(made, std::move(shader));
    *handle = made;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetVertexShader(DWORD handle)
{
    const char* call = "IDirect3DDevice8::SetVertexShader";
    SVertexLayout layout;
    if (handle & 1)
    {
        CVertexShader8* shader = FindShader(handle);
        std::string why;
        if (!shader)
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no vertex shader of that handle");
        if (!DecodeDeclaration(*shader, layout, why))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, why);
        layout.shader = handle;
    }
    else if (!DecodeFvf(handle, layout))
    {
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "vertex format not known");
    }
    // Fog takes another path through the fragment program when a shader's function draws.
    if ((layout.program != nullptr) != (m_layout.program != nullptr))
        m_dirty |= DirtyFragmentKey;
    m_layout = layout;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetVertexShader(DWORD* handle)
{
    if (!handle)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetVertexShader", "no output");
    *handle = m_layout.shader;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::DeleteVertexShader(DWORD handle)
{
    auto found = m_shaders.find(handle);
    if (found == m_shaders.end())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::DeleteVertexShader",
                              "no vertex shader of that handle");
    if (m_layout.shader == handle)
        m_layout = SVertexLayout{};
    // OpenGL may hand the program's names out again; nothing bound may be taken for them.
    m_appliedLayout = SVertexLayout{};
    m_vertexProgram = 0;
    m_dirty |= DirtyVertexKey | DirtyFragmentKey;
    m_shaders.erase(found);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count)
{
    if (!data || reg >= NShaderTranslator::kConstants || count > NShaderTranslator::kConstants - reg)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetVertexShaderConstant",
                              "no data, or registers past c95");
    std::memcpy(&m_constants[reg * 4], data, count * 4 * sizeof(float));
    const int low = static_cast<int>(reg);
    const int high = static_cast<int>(reg + count);
    if (m_constantsLow == m_constantsHigh)
        m_constantsLow = low, m_constantsHigh = high;
    else
        m_constantsLow = std::min(m_constantsLow, low), m_constantsHigh = std::max(m_constantsHigh, high);
    m_dirty |= DirtyShaderConstants;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::GetVertexShaderConstant(DWORD reg, void* data, DWORD count)
{
    if (!data || reg >= NShaderTranslator::kConstants || count > NShaderTranslator::kConstants - reg)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetVertexShaderConstant",
                              "no output, or registers past c95");
    std::memcpy(data, &m_constants[reg * 4], count * 4 * sizeof(float));
    return D3D_OK;
}

namespace
{
// Copies tokens out as Direct3D does: the size alone without a buffer, D3DERR_MOREDATA for a short one.
HRESULT CopyTokens(const std::vector<DWORD>& tokens, void* data, DWORD* size, const char* call)
{
    if (!size)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no size");
    const DWORD bytes = static_cast<DWORD>(tokens.size() * sizeof(DWORD));
    if (data && *size < bytes)
    {
        *size = bytes;
        return D3DERR_MOREDATA;
    }
    if (data && bytes)
        std::memcpy(data, tokens.data(), bytes);
    *size = bytes;
    return D3D_OK;
}
} // namespace

HRESULT CDirect3DDevice8::GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size)
{
    const char* call = "IDirect3DDevice8::GetVertexShaderDeclaration";
    const CVertexShader8* shader = FindShader(handle);
    if (!shader)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no vertex shader of that handle");
    return CopyTokens(shader->Declaration(), data, size, call);
}

HRESULT CDirect3DDevice8::GetVertexShaderFunction(DWORD handle, void* data, DWORD* size)
{
    const char* call = "IDirect3DDevice8::GetVertexShaderFunction";
    const CVertexShader8* shader = FindShader(handle);
    if (!shader)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no vertex shader of that handle");
    return CopyTokens(shader->Function(), data, size, call);
}

HRESULT CDirect3DDevice8::CreatePixelShader(const DWORD*, DWORD* handle)
{
    if (handle)
        *handle = 0;
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::CreatePixelShader", "pixel shaders are not offered");
}

HRESULT CDirect3DDevice8::SetPixelShader(DWORD handle)
{
    if (handle == 0)
        return D3D_OK;
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetPixelShader", "pixel shaders are not offered");
}

HRESULT CDirect3DDevice8::GetPixelShader(DWORD* handle)
{
    if (!handle)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetPixelShader", "no output");
    *handle = 0;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::DeletePixelShader(DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::DeletePixelShader", "no pixel shaders exist");
}

HRESULT CDirect3DDevice8::SetPixelShaderConstant(DWORD, const void*, DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::SetPixelShaderConstant", "no pixel shaders exist");
}

HRESULT CDirect3DDevice8::GetPixelShaderConstant(DWORD, void*, DWORD)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetPixelShaderConstant", "no pixel shaders exist");
}

HRESULT CDirect3DDevice8::GetPixelShaderFunction(DWORD, void*, DWORD*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::GetPixelShaderFunction", "no pixel shaders exist");
}

HRESULT CDirect3DDevice8::DrawRectPatch(UINT, const float*, const void*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::DrawRectPatch", "patches are not offered");
}

HRESULT CDirect3DDevice8::DrawTriPatch(UINT, const float*, const void*)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::DrawTriPatch", "patches are not offered");
}

HRESULT CDirect3DDevice8::DeletePatch(UINT)
{
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DDevice8::DeletePatch", "patches are not offered");
}

// ---- drawing ----

bool CDirect3DDevice8::DecodeFvf(DWORD fvf, SVertexLayout& layout)
{
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2 | 0xFF000000u))
        return false;
    layout = SVertexLayout{};
    layout.shader = fvf;
    UINT offset = 0;
    auto add = [&](int attribute, DWORD type, UINT bytes)
    {
        layout.attribute[attribute] = {true, 0, static_cast<BYTE>(type), offset};
        offset += bytes;
    };
    switch (fvf & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ:
        add(0, D3DVSDT_FLOAT3, 12);
        break;
    case D3DFVF_XYZRHW:
        add(0, D3DVSDT_FLOAT4, 16);
        layout.rhw = true;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        // Blend weights follow the position; nothing reads them while vertex blending is off.
        add(0, D3DVSDT_FLOAT3, 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1));
        break;
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL)
    {
        if (layout.rhw)
            return false;
        add(2, D3DVSDT_FLOAT3, 12);
    }
    if (fvf & D3DFVF_PSIZE)
        add(5, D3DVSDT_FLOAT1, 4);
    if (fvf & D3DFVF_DIFFUSE)
        add(3, D3DVSDT_D3DCOLOR, 4);
    if (fvf & D3DFVF_SPECULAR)
        add(4, D3DVSDT_D3DCOLOR, 4);
    layout.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (layout.texCount > 8)
        return false;
    for (int i = 0; i < layout.texCount; ++i)
    {
        static const int kSizes[4] = {2, 3, 4, 1};
        layout.texSize[i] = kSizes[(fvf >> (16 + i * 2)) & 3];
        add(8 + i, D3DVSDT_FLOAT1 + static_cast<DWORD>(layout.texSize[i]) - 1,
            static_cast<UINT>(layout.texSize[i]) * 4);
    }
    layout.stride[0] = offset;
    return true;
}

bool CDirect3DDevice8::DescribeFvf(DWORD fvf, UINT& stride, std::vector<bool>& colourWords)
{
    SVertexLayout layout;
    if (!DecodeFvf(fvf, layout))
        return false;
    stride = layout.stride[0];
    colourWords.assign(stride / 4, false);
    for (const SVertexAttribute& a : layout.attribute)
        if (a.present && a.type == D3DVSDT_D3DCOLOR)
            colourWords[a.offset / 4] = true;
    return true;
}

bool CDirect3DDevice8::DecodeDeclaration(CVertexShader8& shader, SVertexLayout& layout, std::string& why)
{
    layout = SVertexLayout{};
    for (int s = 0; s < kMaxStreams; ++s)
        layout.stride[s] = shader.StreamBytes(s);
    if (shader.HasFunction())
    {
        layout.program = &shader;
        for (const SDeclaredRegister& r : shader.Registers())
            layout.attribute[r.reg] = {true, r.stream, r.type, r.offset};
        return true;
    }
    // The fixed function reads the registers by their Direct3D meaning.
    bool position = false;
    for (const SDeclaredRegister& r : shader.Registers())
    {
        int attribute = -1;
        bool fits = false;
        switch (r.reg)
        {
        case D3DVSDE_POSITION:
            attribute = 0;
            fits = r.type == D3DVSDT_FLOAT3 || r.type == D3DVSDT_FLOAT4;
            position = true;
            break;
        case D3DVSDE_BLENDWEIGHT:
        case D3DVSDE_BLENDINDICES:
        case D3DVSDE_POSITION2:
            // Read by vertex blending and tweening only, which are not offered.
            continue;
        case D3DVSDE_NORMAL:
            attribute = 2;
            fits = r.type == D3DVSDT_FLOAT3;
            break;
        case D3DVSDE_PSIZE:
            attribute = 5;
            fits = r.type == D3DVSDT_FLOAT1;
            break;
        case D3DVSDE_DIFFUSE:
        case D3DVSDE_SPECULAR:
            attribute = r.reg == D3DVSDE_DIFFUSE ? 3 : 4;
            fits = r.type == D3DVSDT_D3DCOLOR;
            break;
        default:
        {
            const int set = r.reg - static_cast<int>(D3DVSDE_TEXCOORD0);
            attribute = 8 + set;
            fits = r.type <= D3DVSDT_FLOAT4;
            layout.texCount = std::max(layout.texCount, set + 1);
            layout.texSize[set] = static_cast<int>(r.type) + 1;
            break;
        }
        }
        if (!fits)
        {
            why = "the fixed-function pipeline cannot read register " + std::to_string(r.reg) + " with that type";
            return false;
        }
        layout.attribute[attribute] = {true, r.stream, r.type, r.offset};
    }
    if (!position)
    {
        why = "the declaration has no position for the fixed-function pipeline";
        return false;
    }
    return true;
}

bool CDirect3DDevice8::PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLenum& mode, GLsizei& vertices)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        vertices = static_cast<GLsizei>(count);
        mode = GL_POINTS;
        return true;
    case D3DPT_LINELIST:
        vertices = static_cast<GLsizei>(count * 2);
        mode = GL_LINES;
        return true;
    case D3DPT_LINESTRIP:
        vertices = static_cast<GLsizei>(count + 1);
        mode = GL_LINE_STRIP;
        return true;
    case D3DPT_TRIANGLELIST:
        vertices = static_cast<GLsizei>(count * 3);
        mode = GL_TRIANGLES;
        return true;
    case D3DPT_TRIANGLESTRIP:
        vertices = static_cast<GLsizei>(count + 2);
        mode = GL_TRIANGLE_STRIP;
        return true;
    case D3DPT_TRIANGLEFAN:
        vertices = static_cast<GLsizei>(count + 2);
        mode = GL_TRIANGLE_FAN;
        return true;
    default:
        vertices = 0;
        return false;
    }
}

void CDirect3DDevice8::ApplyFixedState(std::uint32_t dirty)
{
    const auto& rs = m_renderStates;
    if (dirty & DirtyViewport)
    {
        glViewport(static_cast<GLint>(m_viewport.X), static_cast<GLint>(m_viewport.Y),
                   static_cast<GLsizei>(m_viewport.Width), static_cast<GLsizei>(m_viewport.Height));
        glDepthRange(m_viewport.MinZ, m_viewport.MaxZ);
    }
    if (dirty & DirtyDepth)
    {
        if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_depthStencil)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(Compare(rs[D3DRS_ZFUNC]));
    }
    if (dirty & DirtyBlend)
    {
        if (rs[D3DRS_ALPHABLENDENABLE])
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        GLenum source = BlendFactor(rs[D3DRS_SRCBLEND]);
        GLenum dest = BlendFactor(rs[D3DRS_DESTBLEND]);
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA)
            source = GL_SRC_ALPHA, dest = GL_ONE_MINUS_SRC_ALPHA;
        else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
            source = GL_ONE_MINUS_SRC_ALPHA, dest = GL_SRC_ALPHA;
        glBlendFunc(source, dest);
        static const GLenum kOps[6] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                       GL_MIN,      GL_MAX};
        g_gl.glBlendEquation(kOps[rs[D3DRS_BLENDOP] <= 5 ? rs[D3DRS_BLENDOP] : 1]);
    }
    if (dirty & DirtyAlphaTest)
    {
        if (rs[D3DRS_ALPHATESTENABLE])
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        glAlphaFunc(Compare(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    }
    if (dirty & DirtyStencil)
    {
        if (rs[D3DRS_STENCILENABLE] && m_depthStencil && m_depthStencil->Format().stencil)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFunc(Compare(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    if (dirty & DirtyRaster)
    {
        // Rows are drawn flipped, which turns Direct3D's clockwise into OpenGL's counter-clockwise.
        switch (rs[D3DRS_CULLMODE])
        {
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
        }
        const DWORD fill = rs[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                         : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                     : GL_FILL);
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        if (rs[D3DRS_ZBIAS])
        {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glPolygonOffset(0.0f, -static_cast<float>(rs[D3DRS_ZBIAS]));
        }
        else
        {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
        }
        const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
        glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
        const DWORD pattern = rs[D3DRS_LINEPATTERN];
        if (pattern >> 16)
        {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(static_cast<GLint>(pattern & 0xFFFF), static_cast<GLushort>(pattern >> 16));
        }
        else
        {
            glDisable(GL_LINE_STIPPLE);
        }
        if (rs[D3DRS_DITHERENABLE])
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);
        if (rs[D3DRS_EDGEANTIALIAS])
            glEnable(GL_LINE_SMOOTH);
        else
            glDisable(GL_LINE_SMOOTH);
    }
    if (dirty & (DirtyFog | DirtyVertexKey))
    {
        float colour[4];
        Colour(rs[D3DRS_FOGCOLOR], colour);
        glFogfv(GL_FOG_COLOR, colour);
        // A factor made per vertex (vertex fog, the specular alpha, a shader's oFog) runs from 0 to 1; table
        // fog uses the render states.
        const bool factor = m_vertexKey.fog == 3 || m_vertexKey.vertexFog;
        const float start = AsFloat(rs[D3DRS_FOGSTART]);
        const float end = AsFloat(rs[D3DRS_FOGEND]);
        const float density = AsFloat(rs[D3DRS_FOGDENSITY]);
        glFogf(GL_FOG_START, factor ? 0.0f : start);
        glFogf(GL_FOG_END, factor ? 1.0f : end);
        glFogf(GL_FOG_DENSITY, density);
        VertexEnv(NVertexEnv::Fog, density, start, end, end != start ? 1.0f / (end - start) : 0.0f);
    }
}

void CDirect3DDevice8::BuildVertexKey(const SVertexLayout& layout, SVertexKey& key) const
{
    const auto& rs = m_renderStates;
    key = SVertexKey{};
    if (layout.program)
    {
        // The shader's program writes the fog coordinate: a factor from 0 to 1, or the depth for table fog.
        if (rs[D3DRS_FOGENABLE])
            key.fog = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? 1 : 3;
        return;
    }
    key.rhw = layout.rhw;
    key.hasNormal = layout.attribute[2].present;
    key.hasDiffuse = layout.attribute[3].present;
    key.hasSpecular = layout.attribute[4].present;
    key.hasPointSize = layout.attribute[5].present;
    key.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
    key.texCount = static_cast<BYTE>(layout.texCount);
    for (int i = 0; i < layout.texCount; ++i)
        key.texSize[i] = static_cast<BYTE>(layout.texSize[i]);
    key.lighting = !key.rhw && rs[D3DRS_LIGHTING];
    if (key.lighting)
    {
        key.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key.specular = rs[D3DRS_SPECULARENABLE] != 0;
        for (const auto& entry : m_lights)
            if (entry.second.enabled && key.lightCount < kMaxActiveLights)
                key.lightType[key.lightCount++] = static_cast<BYTE>(entry.second.light.Type);
        auto source = [&](DWORD state) -> BYTE
        {
            if (!rs[D3DRS_COLORVERTEX])
                return 0;
            const DWORD value = rs[state];
            if (value == D3DMCS_COLOR1 && key.hasDiffuse)
                return 1;
            if (value == D3DMCS_COLOR2 && key.hasSpecular)
                return 2;
            return 0;
        };
        key.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
        key.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
        key.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
        key.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
    }
    // Table fog is worked out per pixel from the view depth, vertex fog per vertex; transformed vertices,
    // which have no view depth, carry their fog factor in the specular alpha.
    if (rs[D3DRS_FOGENABLE])
    {
        const DWORD vertexMode = rs[D3DRS_FOGVERTEXMODE];
        if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE)
            key.fog = 1;
        else if (vertexMode != D3DFOG_NONE && !key.rhw)
        {
            key.vertexFog = vertexMode == D3DFOG_LINEAR ? 1 : vertexMode == D3DFOG_EXP ? 2 : 3;
            key.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
        }
        else
            key.fog = 3;
    }
    key.flat = layout.flat && key.lighting;
    for (int s = 0; s < kMaxStages && m_stageStates[s][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++s)
    {
        const DWORD index = m_stageStates[s][D3DTSS_TEXCOORDINDEX];
        const DWORD flags = m_stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS];
        key.stageCount = static_cast<BYTE>(s + 1);
        key.texGen[s] = static_cast<BYTE>((index >> 16) & 3);
        key.coordIndex[s] = static_cast<BYTE>(index & 7);
        key.transformCount[s] = static_cast<BYTE>(flags & 7) > 4 ? 4 : static_cast<BYTE>(flags & 7);
        key.projected[s] = key.transformCount[s] && (flags & D3DTTFF_PROJECTED);
    }
}

namespace
{
// Arguments as the stage keeps them: arg0, arg1, arg2.
bool ReadsMissingTexture(BYTE op, const BYTE* args)
{
    const auto texture = [&](int a) { return (args[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    // Disabled stages read nothing, and operations the layer refuses stay as they are to be refused.
    if (op == D3DTOP_DISABLE || op == 0 || op > D3DTOP_LERP || op == D3DTOP_PREMODULATE || op == D3DTOP_BUMPENVMAP ||
        op == D3DTOP_BUMPENVMAPLUMINANCE)
        return false;
    return (texture(1) && op != D3DTOP_SELECTARG2) || (texture(2) && op != D3DTOP_SELECTARG1) ||
           (texture(0) && (op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP));
}

void PassCurrent(BYTE& op, BYTE* args)
{
    op = D3DTOP_SELECTARG1;
    args[0] = D3DTA_CURRENT;
    args[1] = D3DTA_CURRENT;
    args[2] = D3DTA_CURRENT;
}
} // namespace

HRESULT CDirect3DDevice8::BuildFragmentKey(SFragmentKey& key) const
{
    const auto& rs = m_renderStates;
    key = SFragmentKey{};
    for (int s = 0; s < kMaxStages && m_stageStates[s][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++s)
    {
        const auto& t = m_stageStates[s];
        SFragmentStage& stage = key.stage[s];
        key.stageCount = static_cast<BYTE>(s + 1);
        stage.colorOp = static_cast<BYTE>(t[D3DTSS_COLOROP]);
        stage.colorArg[0] = static_cast<BYTE>(t[D3DTSS_COLORARG0]);
        stage.colorArg[1] = static_cast<BYTE>(t[D3DTSS_COLORARG1]);
        stage.colorArg[2] = static_cast<BYTE>(t[D3DTSS_COLORARG2]);
        stage.alphaOp = static_cast<BYTE>(t[D3DTSS_ALPHAOP]);
        stage.alphaArg[0] = static_cast<BYTE>(t[D3DTSS_ALPHAARG0]);
        stage.alphaArg[1] = static_cast<BYTE>(t[D3DTSS_ALPHAARG1]);
        stage.alphaArg[2] = static_cast<BYTE>(t[D3DTSS_ALPHAARG2]);
        stage.resultTemp = t[D3DTSS_RESULTARG] == D3DTA_TEMP;
        bool cube = false;
        if (m_textures[s] && CoreOf(m_textures[s], &cube))
            stage.texture = cube ? 2 : 1;
        else
        {
            // Direct3D hands the current value on through an operation that reads a texture the stage lacks, so
            // untextured drawing shows its vertex colours whatever the stage selects.
            if (ReadsMissingTexture(stage.colorOp, stage.colorArg))
                PassCurrent(stage.colorOp, stage.colorArg);
            if (ReadsMissingTexture(stage.alphaOp, stage.alphaArg))
                PassCurrent(stage.alphaOp, stage.alphaArg);
        }
        const DWORD flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        stage.projected = (flags & 7) && (flags & D3DTTFF_PROJECTED) && stage.texture == 1;
        if (t[D3DTSS_COLOROP] > 0xFF || t[D3DTSS_ALPHAOP] > 0xFF)
            return ND3D8Log::Fail(D3DERR_UNSUPPORTEDCOLOROPERATION, "ValidateDevice", "texture operation not known");
    }
    key.specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
    if (rs[D3DRS_FOGENABLE])
    {
        // Without table fog the factor is made per vertex (vertex fog, the specular alpha, a shader's oFog) and
        // handed over as a linear ramp from 0 to 1.
        DWORD mode = rs[D3DRS_FOGTABLEMODE];
        if (mode == D3DFOG_NONE)
            mode = D3DFOG_LINEAR;
        key.fog = mode == D3DFOG_LINEAR ? 1 : mode == D3DFOG_EXP ? 2 : 3;
    }
    const char* why = "";
    if (!CFixedFunction::Supported(key, &why))
        return ND3D8Log::Fail(D3DERR_UNSUPPORTEDCOLOROPERATION, "ValidateDevice", why);
    return D3D_OK;
}

void CDirect3DDevice8::UploadMatrices()
{
    const D3DMATRIX worldView = Multiply(m_world, m_view);
    const D3DMATRIX all = Multiply(worldView, m_projection);
    MatrixColumns(NVertexEnv::WorldViewProjection, all);
    MatrixColumns(NVertexEnv::WorldView, worldView);
    // Normals go with the inverse transpose of the upper 3x3; its columns are the rows of the inverse.
    const float(&a)[4][4] = worldView.m;
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                      a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const float f = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    float inv[3][3];
    inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * f;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
    inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * f;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
    inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * f;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
    for (int j = 0; j < 3; ++j)
        VertexEnv(NVertexEnv::NormalMatrix + j, inv[j][0], inv[j][1], inv[j][2], 0.0f);
    const float w = static_cast<float>(m_viewport.Width);
    const float h = static_cast<float>(m_viewport.Height);
    const float x = static_cast<float>(m_viewport.X);
    const float y = static_cast<float>(m_viewport.Y);
    VertexEnv(NVertexEnv::ClipFix, 1.0f / w, 1.0f / h, -1.0f, 0.0f);
    // Screen-space depth is used as given: undo the viewport's depth range that OpenGL applies afterwards.
    const float range = m_viewport.MaxZ - m_viewport.MinZ;
    const float zScale = range > 1e-6f ? 1.0f / range : 1.0f;
    VertexEnv(NVertexEnv::RhwScale, 2.0f / w, -2.0f / h, zScale, 0.0f);
    VertexEnv(NVertexEnv::RhwOffset, -1.0f - 2.0f * x / w, 1.0f + 2.0f * y / h, -m_viewport.MinZ * zScale, 1.0f);
}

void CDirect3DDevice8::UploadLights()
{
    int slot = 0;
    const D3DMATRIX& v = m_view;
    for (const auto& entry : m_lights)
    {
        if (!entry.second.enabled || slot >= kMaxActiveLights)
            continue;
        const D3DLIGHT8& l = entry.second.light;
        const int b = NVertexEnv::Lights + slot * NVertexEnv::LightStride;
        const D3DVECTOR& p = l.Position;
        VertexEnv(b, p.x * v._11 + p.y * v._21 + p.z * v._31 + v._41, p.x * v._12 + p.y * v._22 + p.z * v._32 + v._42,
                  p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43, 1.0f);
        const D3DVECTOR& d = l.Direction;
        float dx = d.x * v._11 + d.y * v._21 + d.z * v._31;
        float dy = d.x * v._12 + d.y * v._22 + d.z * v._32;
        float dz = d.x * v._13 + d.y * v._23 + d.z * v._33;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f)
            dx /= length, dy /= length, dz /= length;
        VertexEnv(b + 1, dx, dy, dz, 0.0f);
        VertexEnv(b + 2, l.Diffuse);
        VertexEnv(b + 3, l.Specular);
        VertexEnv(b + 4, l.Ambient);
        VertexEnv(b + 5, l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range);
        const float cosTheta = std::cos(l.Theta * 0.5f);
        const float cosPhi = std::cos(l.Phi * 0.5f);
        const float span = cosTheta - cosPhi;
        VertexEnv(b + 6, cosTheta, cosPhi, l.Falloff, span > 1e-6f ? 1.0f / span : 1e6f);
        ++slot;
    }
    m_activeLights = slot;
}

void CDirect3DDevice8::UploadMaterial()
{
    float ambient[4];
    Colour(m_renderStates[D3DRS_AMBIENT], ambient);
    VertexEnv(NVertexEnv::Ambient, ambient[0], ambient[1], ambient[2], ambient[3]);
    VertexEnv(NVertexEnv::MaterialDiffuse, m_material.Diffuse);
    VertexEnv(NVertexEnv::MaterialAmbient, m_material.Ambient);
    VertexEnv(NVertexEnv::MaterialSpecular, m_material.Specular);
    VertexEnv(NVertexEnv::MaterialEmissive, m_material.Emissive);
    VertexEnv(NVertexEnv::MaterialPower, m_material.Power, 0.0f, 0.0f, 0.0f);
}

void CDirect3DDevice8::UploadTextureMatrices()
{
    for (int s = 0; s < kMaxStages; ++s)
        MatrixColumns(NVertexEnv::TextureMatrices + s * 4, m_textureMatrices[s]);
}

void CDirect3DDevice8::ApplySampler(int stage, CTextureCore& core)
{
    const auto& t = m_stageStates[stage];
    const DWORD baseLevel = std::min<DWORD>(t[D3DTSS_MAXMIPLEVEL], core.Levels() - 1);
    if (core.AppliedBaseLevel() != baseLevel)
    {
        glTexParameteri(core.Target(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(baseLevel));
        core.AppliedBaseLevel() = baseLevel;
    }
    SSamplerState wanted;
    wanted.addressU = t[D3DTSS_ADDRESSU];
    wanted.addressV = t[D3DTSS_ADDRESSV];
    wanted.addressW = t[D3DTSS_ADDRESSW];
    wanted.magFilter = t[D3DTSS_MAGFILTER];
    wanted.minFilter = t[D3DTSS_MINFILTER];
    wanted.mipFilter = t[D3DTSS_MIPFILTER];
    wanted.lodBias = t[D3DTSS_MIPMAPLODBIAS];
    wanted.borderColor = t[D3DTSS_BORDERCOLOR];
    SSamplerState& applied = m_appliedSamplers[stage];
    if (applied == wanted)
        return;
    const GLuint sampler = m_samplers[stage];
    g_gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(Address(wanted.addressU)));
    g_gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(Address(wanted.addressV)));
    g_gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(Address(wanted.addressW)));
    g_gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                             wanted.magFilter == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
    // A texture of one level has no mipmaps to filter between: OpenGL's level range ends at its last level.
    const bool linear = wanted.minFilter != D3DTEXF_POINT && wanted.minFilter != D3DTEXF_NONE;
    GLint min = linear ? GL_LINEAR : GL_NEAREST;
    if (wanted.mipFilter == D3DTEXF_POINT)
        min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (wanted.mipFilter >= D3DTEXF_LINEAR)
        min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    g_gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
    g_gl.glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(wanted.lodBias));
    float border[4];
    Colour(wanted.borderColor, border);
    g_gl.glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    applied = wanted;
}

void CDirect3DDevice8::ApplyTextures()
{
    const PALETTEENTRY* palette = nullptr;
    auto found = m_palettes.find(m_currentPalette);
    if (found != m_palettes.end())
        palette = found->second.data();
    for (int s = 0; s < kMaxStages; ++s)
    {
        const bool used = s < m_fragmentKey.stageCount && m_fragmentKey.stage[s].texture != 0;
        bool cube = false;
        CTextureCore* core = used ? CoreOf(m_textures[s], &cube) : nullptr;
        const GLuint name = core ? core->Name() : 0;
        const GLenum target = core ? core->Target() : GL_TEXTURE_2D;
        if (m_boundTexture[s] != name || m_boundTarget[s] != target || core)
            g_gl.glActiveTexture(GL_TEXTURE0 + s);
        if (m_boundTexture[s] != name || m_boundTarget[s] != target)
        {
            if (m_boundTarget[s] && m_boundTarget[s] != target)
                glBindTexture(m_boundTarget[s], 0);
            glBindTexture(target, name);
            m_boundTexture[s] = name;
            m_boundTarget[s] = target;
        }
        if (core)
        {
            core->UsePalette(palette, m_paletteGeneration);
            ApplySampler(s, *core);
        }
    }
}

void CDirect3DDevice8::SetVertexPointers(const SVertexLayout& layout, const SStreamBinding* streams)
{
    bool same = layout.shader == m_appliedLayout.shader && layout.program == m_appliedLayout.program &&
                layout.flat == m_appliedLayout.flat;
    for (int s = 0; s < kMaxStreams && same; ++s)
        same = !layout.stride[s] || streams[s] == m_appliedStreams[s];
    if (same)
        return;
    GLuint bound = ~0u;
    for (GLuint index = 0; index < 16; ++index)
    {
        const SVertexAttribute& a = layout.attribute[index];
        if (!a.present)
        {
            g_gl.glDisableVertexAttribArrayARB(index);
            continue;
        }
        const SStreamBinding& stream = streams[a.stream];
        if (stream.buffer != bound)
            g_gl.glBindBuffer(GL_ARRAY_BUFFER, bound = stream.buffer);
        // Colours keep their memory order here; the programs read them as red, green, blue, alpha.
        const bool colour = a.type == D3DVSDT_D3DCOLOR;
        g_gl.glVertexAttribPointerARB(
            index, colour ? 4 : static_cast<GLint>(a.type) + 1, colour ? GL_UNSIGNED_BYTE : GL_FLOAT, colour,
            static_cast<GLsizei>(stream.stride),
            // With a buffer bound the pointer is an offset into it, and base is null:
            // the sum is made on the address, as a null pointer takes no offset.
            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(stream.base) + a.offset));
        g_gl.glEnableVertexAttribArrayARB(index);
    }
    m_appliedLayout = layout;
    for (int s = 0; s < kMaxStreams; ++s)
        m_appliedStreams[s] = streams[s];
}

void CDirect3DDevice8::ApplyPoints()
{
    const auto& rs = m_renderStates;
    const float size[4] = {AsFloat(rs[D3DRS_POINTSIZE]), AsFloat(rs[D3DRS_POINTSIZE_MIN]),
                           std::min(AsFloat(rs[D3DRS_POINTSIZE_MAX]), kMaxPointSize),
                           static_cast<float>(m_viewport.Height)};
    g_gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, NVertexEnv::PointSize, size);
    VertexEnv(NVertexEnv::PointScale, AsFloat(rs[D3DRS_POINTSCALE_A]), AsFloat(rs[D3DRS_POINTSCALE_B]),
              AsFloat(rs[D3DRS_POINTSCALE_C]), 0.0f);
    // Sprites run their texture coordinates from 0 to 1 across the square on every stage.
    const GLint replace = rs[D3DRS_POINTSPRITEENABLE] ? GL_TRUE : GL_FALSE;
    for (int stage = 0; stage < kMaxStages; ++stage)
    {
        g_gl.glActiveTexture(GL_TEXTURE0 + stage);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, replace);
    }
}

void CDirect3DDevice8::UploadShaderConstants()
{
    for (int reg = m_constantsLow; reg < m_constantsHigh; ++reg)
        g_gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(NShaderTranslator::kEnvBase + reg),
                                         &m_constants[reg * 4]);
    m_constantsLow = m_constantsHigh = 0;
}

HRESULT CDirect3DDevice8::PrepareDraw(const char* call, const SVertexLayout& layout, const SStreamBinding* streams)
{
    if (!m_inScene)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "drawing outside BeginScene and EndScene");
    const bool sameLayout = layout.shader == m_appliedLayout.shader && layout.program == m_appliedLayout.program &&
                            layout.flat == m_appliedLayout.flat;
    // Nothing changed since the last draw but perhaps the first vertex: nothing to tell OpenGL.
    if (m_dirty == 0 && sameLayout && SUCCEEDED(m_fragmentSupport))
    {
        SetVertexPointers(layout, streams);
        return D3D_OK;
    }
    const auto& rs = m_renderStates;
    std::uint32_t dirty = m_dirty;
    if (!sameLayout)
        dirty |= DirtyVertexKey;
    if (dirty & DirtyVertexKey)
    {
        if (!layout.program && (rs[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE || rs[D3DRS_INDEXEDVERTEXBLENDENABLE]))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "vertex blending is not built yet");
        if (rs[D3DRS_CLIPPLANEENABLE])
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "user clip planes are not offered");
    }
    if (dirty & DirtyFragmentKey)
    {
        m_fragmentSupport = BuildFragmentKey(m_fragmentKey);
        if (SUCCEEDED(m_fragmentSupport))
        {
            const GLuint program = m_fixedFunction.FragmentProgram(m_fragmentKey);
            if (!program)
                m_fragmentSupport = D3DERR_DRIVERINTERNALERROR;
            else if (program != m_fragmentProgram)
                g_gl.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, m_fragmentProgram = program);
        }
        dirty |= DirtyTextures;
    }
    if (FAILED(m_fragmentSupport))
    {
        m_dirty = dirty & ~static_cast<std::uint32_t>(DirtyFragmentKey);
        return ND3D8Log::Fail(m_fragmentSupport, call, "the texture stages cannot be drawn");
    }
    if (dirty & DirtyVertexKey)
    {
        BuildVertexKey(layout, m_vertexKey);
        const GLuint program =
            layout.program ? layout.program->Program(m_vertexKey.fog == 1) : m_fixedFunction.VertexProgram(m_vertexKey);
        if (!program)
        {
            m_dirty = dirty;
            return ND3D8Log::Fail(D3DERR_DRIVERINTERNALERROR, call, "vertex program refused by OpenGL");
        }
        if (program != m_vertexProgram)
            g_gl.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, m_vertexProgram = program);
    }
    if (dirty & DirtyTarget)
        ApplyTarget();
    ApplyFixedState(dirty);
    if (dirty & (DirtyMatrices | DirtyViewport))
        UploadMatrices();
    if (dirty & DirtyLights)
        UploadLights();
    if (dirty & DirtyMaterial)
        UploadMaterial();
    if (dirty & DirtyTextureFactor)
    {
        float factor[4];
        Colour(rs[D3DRS_TEXTUREFACTOR], factor);
        g_gl.glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, NFragmentEnv::TextureFactor, factor);
    }
    if (dirty & DirtyBump)
        for (int stage = 0; stage < kMaxStages; ++stage)
        {
            const auto& t = m_stageStates[stage];
            const float matrix[4] = {AsFloat(t[D3DTSS_BUMPENVMAT00]), AsFloat(t[D3DTSS_BUMPENVMAT01]),
                                     AsFloat(t[D3DTSS_BUMPENVMAT10]), AsFloat(t[D3DTSS_BUMPENVMAT11])};
            g_gl.glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB,
                                             static_cast<GLuint>(NFragmentEnv::BumpMatrix + stage), matrix);
        }
    if (dirty & (DirtyPoints | DirtyViewport))
        ApplyPoints();
    if (dirty & DirtyShaderConstants)
        UploadShaderConstants();
    if (dirty & DirtyTextures)
        ApplyTextures();
    if (dirty & DirtyTextureMatrices)
        UploadTextureMatrices();
    SetVertexPointers(layout, streams);
    m_dirty = 0;
    return D3D_OK;
}

HRESULT CDirect3DDevice8::BindStreams(const char* call, UINT first, UINT count, UINT baseVertex,
                                      SStreamBinding* bindings) const
{
    for (int s = 0; s < kMaxStreams; ++s)
    {
        const UINT bytes = m_layout.stride[s];
        if (!bytes)
            continue;
        auto* buffer = static_cast<CDirect3DVertexBuffer8*>(m_streams[s].buffer);
        const UINT stride = m_streams[s].stride;
        if (!buffer || stride < bytes)
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call,
                                  "no source on stream " + std::to_string(s) +
                                      ", or its stride is shorter than the vertex");
        if (static_cast<size_t>(first + count) * stride > buffer->Core().Length() + stride - bytes)
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "vertices past the end of stream " + std::to_string(s));
        bindings[s] = {buffer->Core().Name(),
                       reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(baseVertex) * stride), stride};
    }
    return D3D_OK;
}

bool CDirect3DDevice8::ReadsSystemMemory(const SStreamBinding* streams) const
{
    for (int s = 0; s < kMaxStreams; ++s)
        if (m_layout.stride[s] && !streams[s].buffer)
            return true;
    return false;
}

HRESULT CDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const char* call = "IDirect3DDevice8::DrawPrimitive";
    if (m_layout.shader == 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no vertex format or shader is set");
    GLsizei count = 0;
    GLenum mode = 0;
    if (!PrimitiveMode(type, primitiveCount, mode, count))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such primitive type");
    SStreamBinding streams[kMaxStreams];
    const HRESULT bound = BindStreams(call, startVertex, static_cast<UINT>(count), 0, streams);
    if (FAILED(bound))
        return bound;
    if (m_cooperation != ECooperation::Ok || primitiveCount == 0)
        return D3D_OK;
    if (ReadsSystemMemory(streams))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "system-memory buffers are not drawn from");
    if (DrawsFlat(type))
    {
        auto* buffer = static_cast<CDirect3DVertexBuffer8*>(m_streams[0].buffer);
        const UINT stride = m_streams[0].stride;
        return DrawFlat(call, type, primitiveCount, buffer->Core().Bytes() + size_t(startVertex) * stride,
                        size_t(count) * stride, stride, nullptr, 0);
    }
    const HRESULT ready = PrepareDraw(call, m_layout, streams);
    if (FAILED(ready))
        return ready;
    glDrawArrays(mode, static_cast<GLint>(startVertex), count);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                               UINT primitiveCount)
{
    const char* call = "IDirect3DDevice8::DrawIndexedPrimitive";
    auto* indices = static_cast<CDirect3DIndexBuffer8*>(m_indices);
    if (!indices || m_layout.shader == 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no indices, or no vertex format or shader is set");
    GLsizei count = 0;
    GLenum mode = 0;
    if (!PrimitiveMode(type, primitiveCount, mode, count))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such primitive type");
    const UINT indexSize = indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
    if (static_cast<size_t>(startIndex + count) * indexSize > indices->Core().Length())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "indices past the end of the buffer");
    SStreamBinding streams[kMaxStreams];
    const HRESULT bound = BindStreams(call, m_baseVertexIndex + minIndex, vertexCount, m_baseVertexIndex, streams);
    if (FAILED(bound))
        return bound;
    if (m_cooperation != ECooperation::Ok || primitiveCount == 0)
        return D3D_OK;
    if (ReadsSystemMemory(streams) || !indices->Core().Name())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "system-memory buffers are not drawn from");
    if (DrawsFlat(type))
    {
        auto* buffer = static_cast<CDirect3DVertexBuffer8*>(m_streams[0].buffer);
        const UINT stride = m_streams[0].stride;
        const size_t length = buffer->Core().Length();
        const size_t skipped = std::min(size_t(m_baseVertexIndex) * stride, length);
        return DrawFlat(call, type, primitiveCount, buffer->Core().Bytes() + skipped, length - skipped, stride,
                        indices->Core().Bytes() + size_t(startIndex) * indexSize, indexSize);
    }
    const HRESULT ready = PrepareDraw(call, m_layout, streams);
    if (FAILED(ready))
        return ready;
    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Core().Name());
    glDrawElements(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize));
    return D3D_OK;
}

namespace
{
// User-memory drawing copies into the layer's streaming buffer; a full buffer starts over in a new store.
UINT StreamOut(GLenum target, GLuint name, UINT& used, UINT bytes, const void* data, UINT capacity)
{
    g_gl.glBindBuffer(target, name);
    if (used + bytes > capacity || bytes > capacity)
    {
        g_gl.glBufferData(target, std::max(capacity, bytes), nullptr, GL_STREAM_DRAW);
        used = 0;
    }
    const UINT offset = used;
    g_gl.glBufferSubData(target, offset, bytes, data);
    used += (bytes + 15) & ~15u;
    return offset;
}
} // namespace

bool CDirect3DDevice8::DrawsFlat(D3DPRIMITIVETYPE type) const
{
    return m_renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT && type != D3DPT_POINTLIST && !m_layout.program &&
           !m_layout.stride[1];
}

// OpenGL's fragment programs interpolate every colour, whatever the shade model says. So each corner of a
// flat line or triangle takes the colours of the primitive's first vertex (for a fan, the first after the
// centre) but its own specular alpha, which carries fog, and is followed by a copy of that first vertex,
// from whose position and normal the program lights it.
HRESULT CDirect3DDevice8::DrawFlat(const char* call, D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices,
                                   size_t bytes, UINT stride, const BYTE* indices, UINT indexSize)
{
    SVertexLayout layout = m_layout;
    const UINT size = layout.stride[0];
    const bool lines = type == D3DPT_LINELIST || type == D3DPT_LINESTRIP;
    const UINT corners = lines ? 2 : 3;
    const SVertexAttribute& diffuse = layout.attribute[3];
    const SVertexAttribute& specular = layout.attribute[4];
    m_flatVertices.resize(size_t(primitiveCount) * corners * 2 * size);
    BYTE* out = m_flatVertices.data();
    auto number = [&](UINT at) -> UINT
    {
        if (!indices)
            return at;
        if (indexSize == 4)
        {
            std::uint32_t value;
            std::memcpy(&value, indices + size_t(at) * 4, 4);
            return value;
        }
        std::uint16_t value;
        std::memcpy(&value, indices + size_t(at) * 2, 2);
        return value;
    };
    for (UINT p = 0; p < primitiveCount; ++p)
    {
        UINT at[3] = {};
        UINT first = 0;
        switch (type)
        {
        case D3DPT_LINELIST:
            at[0] = 2 * p, at[1] = 2 * p + 1, first = 2 * p;
            break;
        case D3DPT_LINESTRIP:
            at[0] = p, at[1] = p + 1, first = p;
            break;
        case D3DPT_TRIANGLELIST:
            at[0] = 3 * p, at[1] = 3 * p + 1, at[2] = 3 * p + 2, first = 3 * p;
            break;
        case D3DPT_TRIANGLESTRIP:
            // Every second triangle of a strip turns the other way round.
            at[0] = p, at[1] = p + 1 + (p & 1), at[2] = p + 2 - (p & 1), first = p;
            break;
        default:
            at[0] = 0, at[1] = p + 1, at[2] = p + 2, first = p + 1;
            break;
        }
        const UINT firstVertex = number(first);
        if (size_t(firstVertex) * stride + size > bytes)
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "an index names a vertex past the end of the vertices");
        const BYTE* from = vertices + size_t(firstVertex) * stride;
        for (UINT c = 0; c < corners; ++c)
        {
            const UINT vertex = number(at[c]);
            if (size_t(vertex) * stride + size > bytes)
                return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "an index names a vertex past the end of the vertices");
            std::memcpy(out, vertices + size_t(vertex) * stride, size);
            if (diffuse.present)
                std::memcpy(out + diffuse.offset, from + diffuse.offset, 4);
            if (specular.present)
                std::memcpy(out + specular.offset, from + specular.offset, 3);
            std::memcpy(out + size, from, size);
            out += 2 * size;
        }
    }
    const UINT offset = StreamOut(GL_ARRAY_BUFFER, m_streamVbo, m_streamVboSize,
                                  static_cast<UINT>(m_flatVertices.size()), m_flatVertices.data(), kStreamBytes);
    layout.stride[0] = 2 * size;
    layout.flat = true;
    layout.attribute[6] = {true, 0, layout.attribute[0].type, size + layout.attribute[0].offset};
    if (layout.attribute[2].present)
        layout.attribute[7] = {true, 0, layout.attribute[2].type, size + layout.attribute[2].offset};
    const SStreamBinding streams[kMaxStreams] = {
        {m_streamVbo, reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(offset)), 2 * size}, {}};
    const HRESULT ready = PrepareDraw(call, layout, streams);
    if (FAILED(ready))
        return ready;
    glDrawArrays(lines ? GL_LINES : GL_TRIANGLES, 0, static_cast<GLsizei>(primitiveCount * corners));
    return D3D_OK;
}

HRESULT CDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    const char* call = "IDirect3DDevice8::DrawPrimitiveUP";
    if (!vertices || m_layout.shader == 0 || stride < m_layout.stride[0])
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no vertices, or the stride is shorter than the format");
    if (m_layout.stride[1])
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "drawing from user memory reads stream 0 only");
    GLsizei count = 0;
    GLenum mode = 0;
    if (!PrimitiveMode(type, primitiveCount, mode, count))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such primitive type");
    // As in Direct3D, drawing from user memory forgets the stream source.
    ReleaseStreams();
    if (m_cooperation != ECooperation::Ok || primitiveCount == 0)
        return D3D_OK;
    if (DrawsFlat(type))
        return DrawFlat(call, type, primitiveCount, static_cast<const BYTE*>(vertices), size_t(count) * stride, stride,
                        nullptr, 0);
    const UINT offset = StreamOut(GL_ARRAY_BUFFER, m_streamVbo, m_streamVboSize, static_cast<UINT>(count) * stride,
                                  vertices, kStreamBytes);
    const SStreamBinding streams[kMaxStreams] = {
        {m_streamVbo, reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(offset)), stride}, {}};
    const HRESULT ready = PrepareDraw(call, m_layout, streams);
    if (FAILED(ready))
        return ready;
    glDrawArrays(mode, 0, count);
    return D3D_OK;
}

HRESULT CDirect3DDevice8::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                 const void* vertices, UINT stride)
{
    const char* call = "IDirect3DDevice8::DrawIndexedPrimitiveUP";
    if (!vertices || !indices || m_layout.shader == 0 || stride < m_layout.stride[0])
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no vertices or indices, or the stride is too short");
    if (m_layout.stride[1])
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "drawing from user memory reads stream 0 only");
    if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "indices are INDEX16 or INDEX32");
    GLsizei count = 0;
    GLenum mode = 0;
    if (!PrimitiveMode(type, primitiveCount, mode, count))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such primitive type");
    ReleaseStreams();
    if (m_indices)
        m_indices->Release();
    m_indices = nullptr;
    if (m_cooperation != ECooperation::Ok || primitiveCount == 0)
        return D3D_OK;
    const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    if (DrawsFlat(type))
        return DrawFlat(call, type, primitiveCount, static_cast<const BYTE*>(vertices),
                        size_t(minIndex + vertexCount) * stride, stride, static_cast<const BYTE*>(indices), indexSize);
    // Vertices from the first to the last one the indices may name.
    const UINT vertexOffset = StreamOut(GL_ARRAY_BUFFER, m_streamVbo, m_streamVboSize,
                                        (minIndex + vertexCount) * stride, vertices, kStreamBytes);
    const UINT indexOffset = StreamOut(GL_ELEMENT_ARRAY_BUFFER, m_streamIbo, m_streamIboSize,
                                       static_cast<UINT>(count) * indexSize, indices, kStreamBytes);
    const SStreamBinding streams[kMaxStreams] = {
        {m_streamVbo, reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(vertexOffset)), stride}, {}};
    const HRESULT ready = PrepareDraw(call, m_layout, streams);
    if (FAILED(ready))
        return ready;
    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_streamIbo);
    glDrawElements(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset)));
    return D3D_OK;
}
