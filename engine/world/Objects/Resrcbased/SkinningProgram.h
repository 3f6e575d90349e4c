#pragma once

// The skinned mesh's vertex program, in the device's shader assembly: v0 position, v1 normal, v3 weights and v4
// bone slots as colours, v5 texture coordinates; c0 (0, 1, 2, 4), c1 (33, 60) the slot scale and the first
// palette register, c4 ambient, c5 to c12 four directional lights (colour, direction), c56 to c59 view x
// projection, the palette from c60. Free of the engine's headers, so that the device's own tests assemble and
// run this very text.
namespace NSkinningProgram
{
inline constexpr char kText[] = R"(vs.1.1
mad r0, v1, c0.z, -c0.y        ; normal from 0..1 to -1..1
mad r1, v4, c1.x, c1.y         ; palette register of each bone slot
dp4 r2.w, v3, c0.y             ; the weights' sum
rcp r2.w, r2.w
mul r2, v3, r2.w               ; weights normalised by it
mov a0.x, r1.x
m4x3 r3.xyz, v0, c[a0.x]
m3x3 r4.xyz, r0, c[a0.x]
mul r5.xyz, r3, r2.x
mul r6.xyz, r4, r2.x
mov a0.x, r1.y
m4x3 r3.xyz, v0, c[a0.x]
m3x3 r4.xyz, r0, c[a0.x]
mad r5.xyz, r3, r2.y, r5
mad r6.xyz, r4, r2.y, r6
mov a0.x, r1.z
m4x3 r3.xyz, v0, c[a0.x]
m3x3 r4.xyz, r0, c[a0.x]
mad r5.xyz, r3, r2.z, r5
mad r6.xyz, r4, r2.z, r6
mov r5.w, c0.y
m4x4 oPos, r5, c56             // position x (view x projection)
dp3 r6.w, r6, r6
rsq r6.w, r6.w
mul r6.xyz, r6, r6.w
dp3 r7.x, r6, c6
dp3 r7.y, r6, c8
dp3 r7.z, r6, c10
dp3 r7.w, r6, c12
max r7, r7, c0.x
mov r8, c4
mad r8, c5, r7.x, r8
mad r8, c7, r7.y, r8
mad r8, c9, r7.z, r8
mad r8, c11, r7.w, r8
min oD0, r8, c0.y
mov oD1, c0.x
mov oT0.xy, v5
)";
} // namespace NSkinningProgram
