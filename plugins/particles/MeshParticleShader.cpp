/*
 * Prepares the two ways of feeding mesh fragment vertices to the device. One is a fixed-function
 * vertex declaration, which the mesh renderer fetches through Handle and cannot draw without. The
 * other is a set of small vertex shader fragments, written as text here, given to NVLink and
 * remembered by ID for linking. Each has an Init that first calls its own Kill, so preparing again
 * replaces the old handles, and each keeps one state for the whole program. Kill needs the device
 * the handles were made on, so it belongs before that device goes.
 */
#include "MeshParticleShader.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "Graphics.h"
#include "ParticlePlugIn.h"
#include "RenderDevice.h"
#include "platform/win32/Messages.h"

#include <string>

namespace
{
constexpr const char* kPaletteSource = "World\\Objects\\Particles\\MeshParticleRendererVs";

// Position, normal and the first texture coordinates in the fixed-function registers; the fragment float after
// them is skipped by the stride.
const DWORD kFixedDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                   D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
                                   D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()};
// The same vertex bytes, but in inputs v0 to v2, where the palette fragments expect them; the
// fixed-function pipeline wants registers 0, 3 and 7.
const DWORD kPaletteDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};

// 0 stands for no declaration, and the renderer then draws nothing.
DWORD s_fixedDeclaration = 0;

std::string PaletteRegister(unsigned index)
{
    return "c" + std::to_string(index);
}

// Light slot k (1 to 4): c(4k - 2) towards a directional light or a point light's position, c(4k - 1) its colour,
// c(4k) a point light's attenuation factors.
std::string PaletteSum(unsigned slot, const char* factor)
{
    // Slot 1 starts the sum in r2 and the later slots add to it, so lights must fill the slots
    // from 1 upwards without a gap. Slot 2 with factor r3.x gives "mad r2, r3.x, c7, r2".
    const std::string colour = PaletteRegister(4 * slot - 1);
    return slot == 1 ? std::string("    mul r2, ") + factor + ", " + colour + "\n"
                     : std::string("    mad r2, ") + factor + ", " + colour + ", r2\n";
}

std::string MakePaletteBlock()
{
    // Inputs: v0 position, v1 normal, v2 texture coordinates, v3.x the fragment's float 4j + 23, which a drawing
    // form declares after the texture coordinates. c0 (0, 1, 0, 0), c1 the ambient colour, the light slots
    // c2..c17, c19..c22 view x projection and fragment j's world matrix in c(23 + 4j)..c(26 + 4j), transposed.
    // r0 world position, r1 world normal, r2 colour sum.
    std::string b = "; IndexedPaletteParticles: mesh fragments placed by a palette of world matrices\n"
                    "fragment spf_transform_vertex_WxV\n"
                    "    mov a0.x, v3.x\n"
                    "    dp4 r0.x, v0, c[a0.x]\n"
                    "    dp4 r0.y, v0, c[a0.x + 1]\n"
                    "    dp4 r0.z, v0, c[a0.x + 2]\n"
                    "    dp4 r0.w, v0, c[a0.x + 3]\n"
                    "    dp3 r1.x, v1, c[a0.x]\n"
                    "    dp3 r1.y, v1, c[a0.x + 1]\n"
                    "    dp3 r1.z, v1, c[a0.x + 2]\n"
                    "    dp3 r3.x, r1, r1\n"
                    "    rsq r3.x, r3.x\n"
                    "    mul r1.xyz, r1, r3.x\n"
                    "    dp4 oPos.x, r0, c19\n"
                    "    dp4 oPos.y, r0, c20\n"
                    "    dp4 oPos.z, r0, c21\n"
                    "    dp4 oPos.w, r0, c22\n"
                    "end\n"
                    "fragment spf_copy_uv1_to_od0\n"
                    "    mov oT0, v2\n"
                    "end\n"
                    "fragment spf_copy_uv1_to_od1\n"
                    "    mov oT1, v2\n"
                    "end\n";
    // Directional lights: the cosine between normal and light direction is cut off at c0.x = 0, or
    // a surface turned away would take light out of the sum.
    for (unsigned k = 1; k <= 4; ++k)
        b += "fragment spf_light_distance_" + std::to_string(k) + "\n" + "    dp3 r3.x, r1, " +
             PaletteRegister(4 * k - 2) + "\n" + "    max r3.x, r3.x, c0.x\n" + PaletteSum(k, "r3.x") + "end\n";
    // Point lights without falloff: the direction runs from the vertex's world position to the
    // light and is normalised, so distance has no effect.
    for (unsigned k = 1; k <= 4; ++k)
        b += "fragment spf_light_point_" + std::to_string(k) + "\n" + "    add r3, " + PaletteRegister(4 * k - 2) +
             ", -r0\n" + "    dp3 r4.x, r3, r3\n" + "    rsq r4.x, r4.x\n" + "    mul r3, r3, r4.x\n" +
             "    dp3 r5.x, r1, r3\n" + "    max r5.x, r5.x, c0.x\n" + PaletteSum(k, "r5.x") + "end\n";
    // Point lights with falloff: dst builds (1, d, dd) from the squared distance and its inverse
    // root, and the light is divided by that vector's product with the factors. Distance 2 with
    // factors (1, 0, 0.25) gives 1 + 0 + 1 = 2, so half the light.
    for (unsigned k = 1; k <= 4; ++k)
        b += "fragment spf_light_pointatt_" + std::to_string(k) + "\n" + "    add r3, " + PaletteRegister(4 * k - 2) +
             ", -r0\n" + "    dp3 r4.x, r3, r3              ; dd\n" + "    rsq r4.y, r4.x\n" +
             "    mul r3, r3, r4.y\n" + "    dst r5, r4.xxxx, r4.yyyy      ; (1, d, dd)\n" + "    dp3 r5.x, r5, " +
             PaletteRegister(4 * k) + "\n" + "    rcp r5.x, r5.x\n" + "    dp3 r6.x, r1, r3\n" +
             "    max r6.x, r6.x, c0.x\n" + "    mul r6.x, r6.x, r5.x\n" + PaletteSum(k, "r6.x") + "end\n";
    // The light sum is limited to 1 before the ambient colour is added. The variant without lights
    // never reads r2, which no light fragment has set in that case.
    b += "fragment spf_clamp_diffuse_setd0\n"
         "    min r3, r2, c0.y\n"
         "    add oD0, r3, c1\n"
         "end\n"
         "fragment spf_light_nolights\n"
         "    mov oD0, c1\n"
         "end\n";
    return b;
}
} // namespace

namespace NMeshParticleDeclaration
{
DWORD Handle()
{
    return s_fixedDeclaration;
}

void Init()
{
    Kill();
    IDirect3DDevice8* device = RenderDevice();
    if (!device)
        return;
    DWORD made = 0;
    // With no shader code passed, the handle only describes the vertices and leaves the processing
    // to the fixed-function pipeline.
    if (FAILED(device->CreateVertexShader(kFixedDeclaration, nullptr, &made, 0)))
    {
        OutputDebugStringA("CMeshParticleRendererFfp: the device refused the vertex declaration\n");
        return;
    }
    s_fixedDeclaration = made;
}

void Kill()
{
    // Without a device the handle is merely forgotten; a second call finds 0 and does nothing.
    if (s_fixedDeclaration)
        if (IDirect3DDevice8* device = RenderDevice())
            device->DeleteVertexShader(s_fixedDeclaration);
    s_fixedDeclaration = 0;
}
} // namespace NMeshParticleDeclaration

namespace NIndexedPaletteShader
{
// The order fixes the places in SState's ids: for light slot k, directional is 2 + k, point 6 + k
// and point with falloff 10 + k. Each name must match a fragment of the text exactly, or Init
// raises an error.
const char* const kFragmentNames[kFragmentCount] = {
    "spf_transform_vertex_WxV", "spf_copy_uv1_to_od0",  "spf_copy_uv1_to_od1",  "spf_light_distance_1",
    "spf_light_distance_2",     "spf_light_distance_3", "spf_light_distance_4", "spf_light_point_1",
    "spf_light_point_2",        "spf_light_point_3",    "spf_light_point_4",    "spf_light_pointatt_1",
    "spf_light_pointatt_2",     "spf_light_pointatt_3", "spf_light_pointatt_4", "spf_clamp_diffuse_setd0",
    "spf_light_nolights",
};

const std::string& Block()
{
    // Built at the first call and kept to the program's end, so the pointer Init takes from it
    // stays valid.
    static const std::string block = MakePaletteBlock();
    return block;
}

SState& State()
{
    static SState state;
    return state;
}

void Init(const char* block, std::size_t length)
{
    Kill();
    // A null block selects the built-in text, and the length passed along with it is ignored.
    if (!block)
    {
        block = Block().data();
        length = Block().size();
    }
    SState& state = State();
    CGraphics* graphics = NParticleSystem::EngineLinks().graphics;
    if (!graphics)
        return;
    // The low word holds the version as major and minor byte, so 0xFFFE0101 becomes 0x0101,
    // version 1.1. Anything below needs vertex processing in software.
    state.software = (graphics->_CurrentCaps().VertexShaderVersion & 0xFFFF) < 0x101;
    try
    {
        state.linker = graphics->InitNVLinker(16);
    }
    catch (CBaseException* e)
    {
        // The other renderers' preparation has said so already.
        e->Delete();
        return;
    }
    // The first failure ends the chain, and no further IDs are asked for.
    bool ready = state.linker->AddFragments(block, static_cast<DWORD>(length)) == S_OK;
    for (unsigned i = 0; ready && i < kFragmentCount; ++i)
        ready = state.linker->GetFragmentID(kFragmentNames[i], &state.ids[i]) == S_OK;
    if (!ready)
    {
        // Clears the linker and the IDs found so far before raising, so no half-prepared state is
        // left behind.
        Kill();
        NParticleSystem::Throw(NGantrova::UNKNOWN, kPaletteSource, 325, "Error while initializing INVLink\n");
    }
    if (IDirect3DDevice8* device = RenderDevice())
    {
        DWORD made = 0;
        // A refusal is no error here: the declaration keeps the 0 that Kill gave it.
        if (SUCCEEDED(device->CreateVertexShader(kPaletteDeclaration, nullptr, &made,
                                                 state.software ? D3DUSAGE_SOFTWAREPROCESSING : 0)))
            state.declaration = made;
    }
}

void Kill()
{
    SState& state = State();
    if (state.linker)
    {
        // The shaders are released through the linker, so this has to come before it is torn down.
        if (IDirect3DDevice8* device = RenderDevice())
        {
            if (state.linked)
                state.linker->ReleaseShader(device, state.linked);
            if (state.declaration)
                state.linker->ReleaseShader(device, state.declaration);
        }
        state.linker->TearDown();
        state.linker->Release();
    }
    // Runs even without a linker, so every call ends with empty handles, no key and zeroed IDs.
    state.linker = nullptr;
    state.linked = 0;
    state.declaration = 0;
    state.key = kNoKey;
    for (DWORD& id : state.ids)
        id = 0;
}
} // namespace NIndexedPaletteShader
