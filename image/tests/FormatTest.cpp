/*
 * Checks by table how a texture format is chosen from flags. The first test hands a format and
 * flags straight to ChooseTextureFormat; the second goes through TextureFormat of an image whose
 * alpha kind and paletted answer are set for each row. That stub holds no pixels and leaves the
 * choice itself to its base class, so a wrong result there comes from the shared rule. A mismatch
 * doesn't end the loops, and each failure prints the inputs of its row.
 */
#include "ImageBase.h"
#include "VyrTestSupport.h"

namespace
{
constexpr std::uint32_t kDxt1 = NVyr::FourCC('D', 'X', 'T', '1');
constexpr std::uint32_t kDxt3 = NVyr::FourCC('D', 'X', 'T', '3');
constexpr std::uint32_t kDxt5 = NVyr::FourCC('D', 'X', 'T', '5');

// An image kind that keeps the common choice, with a settable transparency and palette.
class CChoosingImage final : public CImageBase
{
public:
    CChoosingImage(int alphaKind, int paletted) : CImageBase(1, 1, "TESTIMG "), m_alpha(alphaKind), m_paletted(paletted)
    {
    }

    void Assign(CImageBase*) override {}
    int IsPaletted() const override { return m_paletted; }
    int AlphaKind() const override { return m_alpha; }
    void ReleasePixels() override {}
    CBgra32Image* ConvertToBgra32(void*) override { return nullptr; }
    void WriteToBgra32(CBgra32Image*) override {}

private:
    int m_alpha;
    int m_paletted;
};
} // namespace

TEST(FormatTest, RestrictionRule)
{
    struct SCase
    {
        std::uint32_t format, flags, expected;
    };
    // Flags are bits that add up, and a combination can end elsewhere than its parts: kDxt1 with 2
    // gives 25, but with 14, which is 2 + 4 + 8, it gives 21.
    const SCase cases[] = {
        {21, 8, 26},    {21, 12, 21},    {kDxt5, 2, 26},     {20, 128, 20},   {22, 32, kDxt1}, {24, 4, 24},
        {23, 128, 22},  {26, 128, 21},   {kDxt1, 64, 25},    {21, 64, 26},    {kDxt3, 64, 26}, {41, 64, 23},
        {24, 64, 23},   {26, 32, kDxt5}, {kDxt3, 32, kDxt3}, {20, 32, kDxt1}, {25, 96, 25},    {21, 48, 21},
        {kDxt1, 2, 25}, {kDxt3, 2, 26},  {20, 8, 23},        {22, 8, 23},     {23, 4, 22},     {25, 4, 21},
        {26, 4, 21},    {20, 12, 22},    {kDxt1, 14, 21},    {41, 16, 41},    {21, 0, 21},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.expected, NVyr::ChooseTextureFormat(c.format, c.flags)) << c.format << " with " << c.flags;
}

TEST(FormatTest, CommonChoice)
{
    struct SCase
    {
        int alpha, paletted;
        std::uint32_t flags, expected;
    };
    const SCase cases[] = {
        {0, 1, 0, 41},     {2, 1, 16, 26},    {0, 1, 16, 23}, {1, 1, 16, 25}, {0, 0, 0, 23},
        {1, 0, 0, 25},     {2, 0, 0, 26},     {2, 0, 4, 21},  {0, 0, 4, 22},  {0, 0, 128, 22},
        {1, 0, 128, 21},   {0, 1, 64, 23},    {1, 0, 64, 25}, {2, 0, 64, 26}, {0, 0, 32, kDxt1},
        {1, 0, 32, kDxt1}, {2, 0, 32, kDxt5}, {0, 0, 96, 21}, {2, 1, 34, 21},
    };
    for (const SCase& c : cases)
    {
        const CChoosingImage image(c.alpha, c.paletted);
        EXPECT_EQ(c.expected, image.TextureFormat(c.flags))
            << "alpha " << c.alpha << " paletted " << c.paletted << " flags " << c.flags;
    }
}
