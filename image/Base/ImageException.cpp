/*
 * Makes the library's exceptions and finds their messages, using the error code as an index into a
 * fixed table.
 */
#include "ImageException.h"

namespace
{
// The order must follow EImageError: code 5 picks the sixth text.
const char* const kTexts[] = {
    "Undefined error\n",
    "Error accessing file\n",
    "Unsupported imageformat\n",
    "Unsupported fileformat\n",
    "Error in jpeg data\n",
    "incompatible data\n",
    "Dxt conversion failed\n",
    "Invalid rect was specified\n",
    "Missing IDirectDraw4 interface\n",
    "Invalid params\n",
    "Unsupported D3D8FORMAT\n",
    "Invalid format\n",
    "Integer overflow\n",
    "Unknown ecc\n",
    "Nullpointer\n",
};
} // namespace

const char* CImageException::TextOf(int code)
{
    // A code outside 0 to 14 gets the text of code 0, though Code still returns it unchanged.
    if (code < 0 || code >= int(sizeof kTexts / sizeof kTexts[0]))
        return kTexts[0];
    return kTexts[code];
}

const char* CImageException::Text() const
{
    return TextOf(m_code);
}

namespace NVyr
{
void ThrowImageError(int code)
{
    throw new CImageException(code);
}
} // namespace NVyr
