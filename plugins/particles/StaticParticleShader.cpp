/*
 * Keeps one linked vertex program for all static renderers and lays out the constants it runs
 * with. Init obtains the linker and the fragment ids, Select returns the program for a light
 * combination and links anew only when the combination changes, and Kill drops everything. All of
 * them work on the single state returned by State, so Init has to come before a Select that is to
 * succeed. Separately, a CStaticParticleShader object fills a copy of the registers for one draw,
 * and SetConstants uploads the parts in use.
 */
#include "StaticParticleShader.h"

#include "ErrorId.h"
#include "ParticleDrawSetUp.h"
#include "ParticlePlugIn.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <string>

namespace
{
constexpr const char* kStaticShaderSource = "World\\Objects\\Particles\\StaticParticleRenderer";

// These are bits of SState::reported, so a further kind has to be the next power of two, 4.
enum EStaticShaderFailure : unsigned
{
    kStaticNoLinker = 1,
    kStaticLinkFailed = 2,
};

void ReportStaticShaderOnce(unsigned kind, const std::string& line)
{
    NStaticParticleShader::SState& state = NStaticParticleShader::State();
    if (state.reported & kind)
        return;
    state.reported |= kind;
    OutputDebugStringA(("CStaticParticleRenderer: " + line + "\n").c_str());
}

// The declaration of the static vertex: the record's position and the corner index.
const DWORD kStaticDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT1),
                                    D3DVSD_END()};

void StoreStatic(float (&to)[4], const CVector& v)
{
    to[0] = v.x, to[1] = v.y, to[2] = v.z, to[3] = v.w;
}

// Turns columns into registers, so that one dot product per register multiplies a row vector by
// the matrix. The x translation m[3][0], for instance, lands in the w of the first register.
void StoreStaticTransposed(float (*to)[4], const D3DMATRIX& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            to[row][column] = m.m[column][row];
}
} // namespace

namespace NStaticParticleShader
{
SState& State()
{
    static SState state;
    return state;
}

void Init(const char* block, std::size_t length)
{
    // Makes a repeated Init release the earlier linker and program instead of losing them.
    // Clearing reported afterwards lets each failure be written once more for the new device.
    Kill();
    SState& state = State();
    state.reported = 0;
    std::string problem;
    state.linker = NParticleDrawSetUp::AcquireLinker(problem);
    // A missing linker is not an error for the caller: it is written to the debugger, and Select
    // then returns 0.
    if (!state.linker)
    {
        ReportStaticShaderOnce(kStaticNoLinker, problem);
        return;
    }
    // The ids exist only after the block has been added. The loop stops at the first name the
    // linker does not know, and ready then leads to the throw.
    bool ready = state.linker->AddFragments(block, static_cast<DWORD>(length)) == S_OK;
    for (unsigned i = 0; ready && i < NStaticParticleFragments::kFragmentCount; ++i)
        ready = state.linker->GetFragmentID(NStaticParticleFragments::kFragmentNames[i], &state.ids[i]) == S_OK;
    if (!ready)
    {
        // Half a set of ids would link programs that miss their lighting.
        Kill();
        NParticleSystem::Throw(NGantrova::UNKNOWN, kStaticShaderSource, 385, "Error while initializing INVLink\n");
    }
}

// Key and fragments are cleared along with the program, so no later comparison can match a
// released handle. The linker and the linked handle are cleared by ReleaseLinker, not here.
void Kill()
{
    SState& state = State();
    NParticleDrawSetUp::ReleaseLinker(state.linker, state.linked);
    state.key = kNoKey;
    state.fragments.clear();
    for (DWORD& id : state.ids)
        id = 0;
}

// Leaves the linked handle in place on purpose: the next Select needs it to release the old
// program before linking again.
void ClearKey()
{
    State().key = kNoKey;
}

std::vector<NStaticParticleFragments::EFragment> Fragments(unsigned directional, unsigned point, bool lookAt)
{
    using namespace NStaticParticleFragments;
    // The order is the order of linking. One directional and two point lights give
    // kLightDistance1, then kLightPoint1 + 1 and kLightPoint1 + 2, since a point light keeps the
    // number of its slot. This relies on the four enumerators of each kind being consecutive.
    std::vector<EFragment> list = {kTransformVertex, lookAt ? kCalcExtendsWithLookAt : kCalcExtends, kParticleNormal};
    // The directional lights take the first slots, the point lights the ones after them.
    for (unsigned slot = 0; slot < directional; ++slot)
        list.push_back(EFragment(kLightDistance1 + slot));
    for (unsigned slot = directional; slot < directional + point; ++slot)
        list.push_back(EFragment(kLightPoint1 + slot));
    list.push_back(kCalcUv);
    list.push_back(directional + point > 0 ? kClampDiffuse : kNoLights);
    list.push_back(kProjectVertex);
    return list;
}

DWORD Select(IDirect3DDevice8* device, unsigned directional, unsigned point, bool lookAt, bool software)
{
    SState& state = State();
    // The look-at fragment is part of the program as much as the lights are.
    const int key = int(directional + 8 * point) + (lookAt ? 64 : 0);
    // With at most four lights, directional + 8 * point stays at 32 or less, so the 64 for look-at
    // never collides and each combination has its own key. Two of each with look-at give 2 + 16 +
    // 64 = 82. Keys are never negative, so kNoKey matches none.
    if (state.linked && state.key == key)
        return state.linked;
    if (state.linker && state.linked)
        state.linker->ReleaseShader(device, state.linked);
    // Cleared before linking, so that a failure leaves no handle to the released program. The next
    // call then tries again.
    state.linked = 0;
    state.key = kNoKey;
    state.fragments.clear();
    if (!state.linker)
    {
        ReportStaticShaderOnce(kStaticNoLinker, "no shader linker");
        return 0;
    }
    const std::vector<NStaticParticleFragments::EFragment> fragments = Fragments(directional, point, lookAt);
    std::vector<DWORD> ids;
    for (NStaticParticleFragments::EFragment fragment : fragments)
        ids.push_back(state.ids[fragment]);
    // LinkShader receives no length, so a zero marks the end of the list.
    ids.push_back(0);
    DWORD handle = 0;
    if (state.linker->LinkShader(device, kStaticDeclaration, ids.data(), &handle,
                                 software ? INVLink::kSoftwareProcessing : 0, 0) != S_OK)
    {
        ReportStaticShaderOnce(kStaticLinkFailed, "the vertex shader could not be linked");
        return 0;
    }
    // Written only after success, so key, fragments and handle describe the same program.
    state.linked = handle;
    state.key = key;
    state.fragments = fragments;
    return handle;
}
} // namespace NStaticParticleShader

// Builds the registers for one draw. Whatever is not stored stays zero, such as c3 and c7 for
// triangles, which have no fourth corner.
CStaticParticleShader::CStaticParticleShader(const SStaticParticleSettings& settings, const D3DMATRIX& worldView,
                                             const D3DMATRIX& projection)
{
    const CVector& e = settings.extend;
    const CVector& c = settings.centre;
    // The centre is subtracted, so it names the point of the shape that sits on the particle. With
    // extend (2, 1) and centre (0.5, 0) the left edge is at -2.5 and the right one at 1.5.
    const auto corner = [&](float x, float y) { return CVector(x - c.x, y - c.y, -c.z, -c.w); };
    if (settings.triangles)
    {
        StoreStatic(m_registers[0], corner(-e.x, e.y));
        StoreStatic(m_registers[1], corner(e.x, e.y));
        // The triangle's third corner lies midway at the bottom, and its texture coordinate (0.5,
        // 1) matches that.
        StoreStatic(m_registers[2], corner(0, -e.y));
        StoreStatic(m_registers[4], {0, 0, 0, 1});
        StoreStatic(m_registers[5], {1, 0, 0, 1});
        StoreStatic(m_registers[6], {0.5f, 1, 0, 1});
    }
    else
    {
        StoreStatic(m_registers[0], corner(-e.x, e.y));
        StoreStatic(m_registers[1], corner(e.x, e.y));
        StoreStatic(m_registers[2], corner(e.x, -e.y));
        StoreStatic(m_registers[3], corner(-e.x, -e.y));
        StoreStatic(m_registers[4], {0, 0, 0, 1});
        StoreStatic(m_registers[5], {1, 0, 0, 1});
        StoreStatic(m_registers[6], {1, 1, 0, 1});
        StoreStatic(m_registers[7], {0, 1, 0, 1});
    }
    StoreStatic(m_registers[9], {0, 1, 0, 0});
    StoreStatic(m_registers[10], settings.lookAtPoint);
    StoreStatic(m_registers[12], settings.objectCentre);
    StoreStatic(m_registers[13], settings.ambient);
    StoreStatic(m_registers[15], {1, 1, 1, 1});
    m_lights = static_cast<unsigned>(std::min<std::size_t>(settings.lights.size(), kMaxLights));
    for (unsigned slot = 0; slot < m_lights; ++slot)
    {
        const SStaticParticleLight& light = settings.lights[slot];
        // Four registers a slot: slot 2 has c24 to c27. A directional light fills the first two, a
        // point light the last three. Four slots end at c31, well below kViewRegister.
        const unsigned base = kLightRegister + 4 * slot;
        if (light.directional)
            StoreStatic(m_registers[base], light.vector);
        StoreStatic(m_registers[base + 1], light.diffuse);
        if (!light.directional)
        {
            StoreStatic(m_registers[base + 2], light.vector);
            StoreStatic(m_registers[base + 3], light.attenuation);
        }
    }
    StoreStaticTransposed(&m_registers[kViewRegister], worldView);
    StoreStaticTransposed(&m_registers[kViewRegister + 4], projection);
}

void CStaticParticleShader::SetConstants(IDirect3DDevice8* device) const
{
    // The count is in registers of four floats: with two lights it is 16 + 8 = 24, so c0 to c23.
    // The gap up to c80 is not touched.
    device->SetVertexShaderConstant(0, m_registers[0], kLightRegister + 4 * m_lights);
    device->SetVertexShaderConstant(kViewRegister, m_registers[kViewRegister], 8);
}
