/*
 * Holds the text of the billboard vertex program, cut into fragments that pass values through
 * shared registers. The first fragment puts age, frame, size factor and 1 into r1 and the corner
 * into a0.x; one opmode fragment then leaves the corner's position in r0, which the projection
 * reads. With age 0.5, 8 frames and a size going from 1 to 3, r1 becomes (0.5, 4, 2, 1). The
 * animated texture fragment overwrites a0.x with the frame, so whatever needs the corner has to
 * run before it.
 */
#include "DynamicRects.h"

namespace NDynamicRects
{
// The order must follow EFragment, since the enum value indexes both this table and the ids looked
// up from it: kCalcT1 is 4 and so is the place of its name. Each name must also match a fragment
// line in the block, or its lookup finds nothing.
const char* const kFragmentNames[kFragmentCount] = {
    "spf_transform_vertex_WxV_calc_factors",
    "spf_opmode1",
    "spf_opmode2",
    "spf_opmode3",
    "spf_calc_t1",
    "spf_calc_t0_simple",
    "spf_calc_t0_withanimation",
    "spf_blend_out_alpha",
    "spf_blend_out_alpha_red",
    "spf_transform_project",
};

// Inputs: v0 view position, v1 view direction, v2.x age, v3.x corner (0 to 3).
// c0..c3 corner offsets, c4..c7 corner texture coordinates, c8 (1, frames, scale at death - scale at birth, 0),
// c9 (0, 0, scale at birth, 1), c10 up vector, c16.. frame offsets, c84..c87 projection (transposed),
// c88..c90 fixed basis (rows of R, D, U).
const char kBlock[] = "; DynamicRects: billboard quads expanded from one vertex record per corner\n"
                      "fragment spf_transform_vertex_WxV_calc_factors\n"
                      "    mov r1, c9\n"
                      "    mad r1, v2.x, c8, r1          ; age, age x frames, size factor, 1\n"
                      "    mov a0.x, v3.x                ; the corner selects its constants\n"
                      "end\n"
                      "fragment spf_opmode1\n"
                      "    mad r0, c[a0.x], r1.z, v0     ; facing the screen\n"
                      "end\n"
                      "fragment spf_opmode2\n"
                      "    mul r2, c[a0.x], r1.z\n"
                      "    mul r3, c10.yzxw, v1.zxyw     ; up x direction\n"
                      "    mad r3, -c10.zxyw, v1.yzxw, r3\n"
                      "    dp3 r0.x, r2, r3\n"
                      "    dp3 r0.y, r2, v1\n"
                      "    dp3 r0.z, r2, c10\n"
                      "    mov r0.w, c0.w\n"
                      "    add r0, r0, v0\n"
                      "end\n"
                      "fragment spf_opmode3\n"
                      "    mul r2, c[a0.x], r1.z\n"
                      "    dp3 r0.x, r2, c88\n"
                      "    dp3 r0.y, r2, c89\n"
                      "    dp3 r0.z, r2, c90\n"
                      "    mov r0.w, c0.w\n"
                      "    add r0, r0, v0\n"
                      "end\n"
                      "fragment spf_calc_t1\n"
                      "    mov oT1, r1.xxww\n"
                      "end\n"
                      "fragment spf_calc_t0_simple\n"
                      "    mov oT0, c[a0.x + 4]\n"
                      "end\n"
                      "fragment spf_calc_t0_withanimation\n"
                      "    mov r4, c[a0.x + 4]\n"
                      "    mov a0.x, r1.y                ; the frame\n"
                      "    add oT0, r4, c[a0.x + 16]\n"
                      "end\n"
                      "fragment spf_blend_out_alpha\n"
                      "    add r5, c8.x, -r1.x           ; 1 - age\n"
                      "    mul oD0, r5, c8.wwwx\n"
                      "end\n"
                      "fragment spf_blend_out_alpha_red\n"
                      "    add r5, c8.x, -r1.x\n"
                      "    mul oD0, r5, c8.xwwx\n"
                      "end\n"
                      "fragment spf_transform_project\n"
                      "    dp4 oPos.x, r0, c84\n"
                      "    dp4 oPos.y, r0, c85\n"
                      "    dp4 oPos.z, r0, c86\n"
                      "    dp4 oPos.w, r0, c87\n"
                      "end\n";
// Leaves out the terminating zero. It is computed here because the header declares the array
// without a size, so sizeof cannot be used on it elsewhere.
const std::size_t kBlockLength = sizeof kBlock - 1;
} // namespace NDynamicRects
