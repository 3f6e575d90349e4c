#pragma once

// vs.1.0 and vs.1.1 function tokens as the body of an ARB vertex program. Internal to the layer.
//
// The body reads inputs as vertex.attrib[n], constants from the array c (c32 for offsets past 63, which
// relative addressing cannot reach from c), and writes temporaries r0 to r11, oPos, oD0, oD1, oFog and oPts,
// and result.texcoord[n] directly; the program around it (CVertexShader8) declares them and finishes the
// outputs.

#include "D3D8Types.h"

#include <cstddef>
#include <string>
#include <vector>

struct SShaderTranslation
{
    std::vector<DWORD> tokens; // from the version token to D3DVS_END, both included
    std::string body;
    bool writesPosition = false;
    bool writesFog = false;
    bool writesPointSize = false;
    bool usesAddress = false;
    bool usesHighConstants = false;
};

namespace NShaderTranslator
{
// Constant registers of vs.1.1, and the first program environment slot they occupy.
constexpr int kConstants = 96;
constexpr int kEnvBase = 128;
// Relative reads with an offset above 63 go through an array starting at this register.
constexpr int kHighBase = 32;
// Long enough for 128 instructions of four parameters and generous comments; a stream without its end
// token stops here instead of running through memory, so no more tokens than these are ever read.
constexpr std::size_t kMaxTokens = 16384;

// `colourInputs` has bit n set for each input register declared as D3DCOLOR, whose bytes arrive in memory
// order (blue, green, red, alpha) and are read as red, green, blue, alpha. False, with the reason, for tokens
// that are not vs.1.0 or vs.1.1 or that break their rules.
bool Translate(const DWORD* tokens, DWORD colourInputs, SShaderTranslation& out, std::string& why);
} // namespace NShaderTranslator
