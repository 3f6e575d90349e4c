// vs.1.x function tokens as the body of a vertex shader, translated into a vertex program. The input's whole
// 32-bit words (little-endian) follow a word of colour inputs. A caller's stream has no length, only its end
// token, and a comment's size is trusted; so the stream lies in a block as long as the most the translator
// reads, filled up with end tokens, and nothing past that block may be read.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "FuzzSupport.h"
#include "ShaderTranslator.h"
#include "d3dx8.h"

#include <cstring>
#include <vector>

void NFuzz::Seeds(CSeeds& seeds)
{
    // What the assembler makes of "vs.1.1 / dp4 oPos.x, v0, c0 / mov oD0, v5 / mov r0.xy, c[a0.x + 2]".
    const char* text = "vs.1.1\ndp4 oPos.x, v0, c0\nmov oD0, v5\nmov a0.x, v1.x\nmov r0.xy, c[a0.x + 2]\n";
    ID3DXBuffer* tokens = nullptr;
    Check(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), 0, nullptr, &tokens, nullptr) == D3D_OK,
          "the seed shader does not assemble");
    CByteWriter out;
    out.U32(1u << 5);
    const DWORD* first = static_cast<const DWORD*>(tokens->GetBufferPointer());
    // The stream's own end is left for the target to add.
    for (DWORD i = 0; i + 1 < tokens->GetBufferSize() / 4; ++i)
        out.U32(first[i]);
    tokens->Release();
    seeds.Add("assembled", out.Data());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    if (in.Remaining() < 4)
        return 0;
    const DWORD colourInputs = in.U32();
    std::vector<DWORD> tokens;
    while (in.Remaining() >= 4 && tokens.size() + 1 < NShaderTranslator::kMaxTokens)
        tokens.push_back(in.U32());
    tokens.resize(NShaderTranslator::kMaxTokens, D3DVS_END());
    SShaderTranslation translation;
    std::string why;
    if (!NShaderTranslator::Translate(tokens.data(), colourInputs, translation, why))
    {
        NFuzz::Check(!why.empty(), "refused tokens give no reason");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(!translation.tokens.empty() && translation.tokens.back() == D3DVS_END() &&
                     translation.tokens.size() <= tokens.size(),
                 "translated tokens are not the stream up to its end");
    return 0;
}
