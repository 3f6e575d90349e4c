/*
 * Keeps one vertex shader linker for the billboard renderers and links shaders from fragment lists
 * on request. Init takes a linker, adds the fragment block and stores the fragment ids in the
 * shared state; Link turns a list into those ids and replaces the shader linked before; Kill
 * releases everything. Init has to run first, because without a linker Link returns 0.
 */
#include "BillBoardVertexShader.h"

#include "ParticleDrawSetUp.h"
#include "platform/win32/Messages.h"

#include <string>

namespace
{
// Separate bits, so one mask can remember several kinds: kNoLinker and kLinkFailed together give
// 9.
enum EFailure : unsigned
{
    kNoLinker = 1,
    kBlockRefused = 2,
    kFragmentMissing = 4,
    kLinkFailed = 8,
};

void ReportOnce(unsigned kind, const std::string& line)
{
    NBillBoardVertexShader::SState& state = NBillBoardVertexShader::State();
    if (state.reported & kind)
        return;
    state.reported |= kind;
    OutputDebugStringA(("CBillBoardParticleRenderer: " + line + "\n").c_str());
}

// The declaration of the billboard vertex: view position, view direction, age and corner.
const DWORD kBillBoardDeclaration[] = {D3DVSD_STREAM(0),
                                       D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                       D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                       D3DVSD_REG(2, D3DVSDT_FLOAT1),
                                       D3DVSD_REG(3, D3DVSDT_FLOAT1),
                                       D3DVSD_END()};
} // namespace

namespace NBillBoardVertexShader
{
SState& State()
{
    static SState state;
    return state;
}

void Init(const char* block, std::size_t length)
{
    // A repeated Init would otherwise overwrite the pointer to a linker that is still held.
    Kill();
    SState& state = State();
    state.reported = 0;
    std::string problem;
    state.linker = NParticleDrawSetUp::AcquireLinker(problem);
    if (!state.linker)
    {
        ReportOnce(kNoLinker, problem);
        return;
    }
    if (state.linker->AddFragments(block, static_cast<DWORD>(length)) != S_OK)
    {
        // The linker stays but the ids remain 0, so a later Link reports a missing fragment and
        // not a missing linker.
        ReportOnce(kBlockRefused, "the shader linker refused the fragment block");
        return;
    }
    for (unsigned i = 0; i < NDynamicRects::kFragmentCount; ++i)
        if (state.linker->GetFragmentID(NDynamicRects::kFragmentNames[i], &state.ids[i]) != S_OK)
            break;
}

void Kill()
{
    SState& state = State();
    NParticleDrawSetUp::ReleaseLinker(state.linker, state.linked);
    for (DWORD& id : state.ids)
        id = 0;
}

DWORD Link(IDirect3DDevice8* device, const std::vector<NDynamicRects::EFragment>& fragments, bool software)
{
    SState& state = State();
    if (state.linker && state.linked)
        state.linker->ReleaseShader(device, state.linked);
    // Cleared before the early returns, so a failed link leaves no released handle behind for Kill
    // or the next Link to release again.
    state.linked = 0;
    if (!state.linker)
    {
        ReportOnce(kNoLinker, "no shader linker");
        return 0;
    }
    std::vector<DWORD> ids;
    for (NDynamicRects::EFragment fragment : fragments)
    {
        if (state.ids[fragment] == 0)
        {
            ReportOnce(kFragmentMissing, std::string("the shader fragment \"") +
                                             NDynamicRects::kFragmentNames[fragment] + "\" is missing");
            return 0;
        }
        ids.push_back(state.ids[fragment]);
    }
    // No count is passed to the linker, so a 0 ends the list. An id of 0 further up would cut the
    // program short, which is why the loop refuses it.
    ids.push_back(0);
    DWORD handle = 0;
    if (state.linker->LinkShader(device, kBillBoardDeclaration, ids.data(), &handle,
                                 software ? INVLink::kSoftwareProcessing : 0, 0) != S_OK)
    {
        ReportOnce(kLinkFailed, "the vertex shader could not be linked");
        return 0;
    }
    state.linked = handle;
    return handle;
}
} // namespace NBillBoardVertexShader
