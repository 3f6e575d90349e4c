// Vertex shader text assembled by D3DXAssembleShader; the tokens it makes are ended within their buffer and go
// on to the token translator, as CreateVertexShader hands them on.
#include "FuzzSupport.h"
#include "ShaderTranslator.h"
#include "d3dx8.h"

#include <cstring>
#include <memory>

// Turns arbitrary bytes into shader source and carries what the assembler accepts through to
// translation. Two vs.1.1 programs start the mutation. A refused input must hand back no tokens
// and ends the run there; an accepted one must pass the end-token check before the translator
// reads it.
void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("transform", std::string("vs.1.1\n"
                                       "dp4 oPos.x, v0, c0\n"
                                       "dp4 oPos.y, v0, c1\n"
                                       "dp4 oPos.z, v0, c2\n"
                                       "dp4 oPos.w, v0, c3\n"
                                       "mov oD0, v5\n"
                                       "mov oT0.xy, v7\n"));
    // Covers syntax the first seed lacks: both comment marks, a negated source, constants indexed
    // through a0.x, and matrix macros, where m4x4 reads c56 to c59.
    seeds.Add("skinning", std::string("vs.1.1\n"
                                      "mad r0, v1, c0.z, -c0.y        ; normal from 0..1 to -1..1\n"
                                      "mad r1, v4, c1.x, c1.y\n"
                                      "dp4 r2.w, v3, c0.y\n"
                                      "rcp r2.w, r2.w\n"
                                      "mul r2, v3, r2.w\n"
                                      "mov a0.x, r1.x\n"
                                      "m4x3 r3.xyz, v0, c[a0.x]\n"
                                      "m3x3 r4.xyz, r0, c[a0.x + 4]\n"
                                      "mov r5.w, c0.y\n"
                                      "m4x4 oPos, r5, c56             // position\n"
                                      "dp3 r6.w, r6, r6\n"
                                      "rsq r6.w, r6.w\n"
                                      "expp r7, r6.w\n"
                                      "sge r8, r6, c2\n"
                                      "mov oFog.x, r6.w\n"
                                      "mov oPts.x, c3.x\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The copy has no terminating zero, so the assembler must stop by the size it is given.
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data, size);
    ID3DXBuffer* tokens = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXAssembleShader(text.get(), static_cast<UINT>(size), 0, nullptr, &tokens, &errors);
    // Released before the result is tested, so both outcomes free it.
    if (errors)
        errors->Release();
    if (result != D3D_OK)
    {
        NFuzz::Check(tokens == nullptr, "a refused shader text gives tokens");
        return 0;
    }
    NFuzz::Check(tokens != nullptr, "an assembled shader gives no tokens");
    NFuzz::NoteAccepted();
    const DWORD count = tokens->GetBufferSize() / 4;
    const DWORD* first = static_cast<const DWORD*>(tokens->GetBufferPointer());
    // The count is tested first, since with 0 tokens count - 1 would wrap. An 8-byte buffer gives
    // count 2, with the end token at first[1].
    NFuzz::Check(count >= 2 && first[count - 1] == D3DVS_END(), "assembled tokens do not end in their buffer");
    SShaderTranslation translation;
    std::string why;
    // Translate gets no length, and its verdict is ignored: refusing assembled tokens is allowed.
    NShaderTranslator::Translate(first, 0, translation, why);
    // Released only now because first points into this buffer.
    tokens->Release();
    return 0;
}
