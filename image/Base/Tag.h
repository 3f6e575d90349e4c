/*
 * Names the stored classes by fixed tags and compares them. The constants are C strings of nine
 * bytes whose closing zero is not part of the tag; the comparison stops at kTagSize, so only the
 * eight characters count.
 */
#pragma once

#include <cstring>

// A chunk tag: eight ASCII bytes padded with blanks, compared byte for byte (as two 32-bit words).
namespace NVyr
{
constexpr int kTagSize = 8;

// Both pointers must have eight readable bytes; no terminator is needed, so a tag fresh from a
// stream will do.
inline bool SameTag(const char* a, const char* b)
{
    return std::memcmp(a, b, kTagSize) == 0;
}

// A shorter name must be filled up with blanks to eight characters, as IMBF is with four;
// otherwise its terminator would be compared as part of the tag.
constexpr char kTagBgr24[] = "IMTC24  ";
constexpr char kTagBgra32[] = "IMTC32  ";
constexpr char kTagBgra1555[] = "IMHC1555";
constexpr char kTagBgra4444[] = "IMHC4444";
constexpr char kTagBgr565[] = "IMHC565 ";
constexpr char kTagPal8[] = "IMPAL8  ";
constexpr char kTagBitfield[] = "IMBF    ";
constexpr char kTagDxt1[] = "IMDXT1  ";
constexpr char kTagDxt3[] = "IMDXT3  ";
constexpr char kTagDxt5[] = "IMDXT5  ";
constexpr char kTagJpg32[] = "IMJPG32 ";
constexpr char kTagJpg24[] = "IMJPG24 ";
constexpr char kTagJpg24A1[] = "IMJPG24A";
constexpr char kTagSldDxt1[] = "IMSLDXT1";
constexpr char kTagSldDxt3[] = "IMSLDXT3";
constexpr char kTagSldDxt5[] = "IMSLDXT5";
constexpr char kTagSld32[] = "IMSLD32 ";
constexpr char kTagSld8[] = "IMSLD8  ";
constexpr char kTagSld565[] = "IMSL565 ";
constexpr char kTagSld4444[] = "IMSL4444";
constexpr char kTagSld1555[] = "IMSL1555";
constexpr char kTagJpgResource[] = "JPGRES  ";
constexpr char kTagBmpResource[] = "BMPRES  ";
constexpr char kTagTgaResource[] = "TGARES  ";
constexpr char kTagPalette[] = "BGRAPAL8";
constexpr char kTagMipMap[] = "MIPMCONT";
constexpr char kTagTiled[] = "TILEDIM ";
constexpr char kTagResource[] = "VYRRF   ";
} // namespace NVyr
