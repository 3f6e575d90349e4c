/*
 * Scatters a hundred cloud sprites over a battle area, drifts them with the wind and draws them
 * through the 2D renderer. Init must run before the clouds mean anything: it stores the area,
 * fetches the images and places the clouds. After that each frame calls Update, which moves the
 * positions in battle units, and then Draw, which turns them into screen pixels for the camera and
 * zoom. All three share the one heap block behind m_data.
 */
#include "SeaBattleClouds.h"

#include "Renderer2D.h"
#include "ResrcStaticImage.h"
#include "platform/win32/Rand.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr float kMargin = 500.0f;
constexpr std::int32_t kLongestStep = 100;
constexpr float kTurn = 6.2831922f;
constexpr float kDrift = 0.0024f;
constexpr std::uint32_t kColour = 0xB4FFFFFF;
constexpr int kRenderMode = 7;

std::uint32_t NextRandom()
{
    // The cast comes before the remainders taken in Init, so that image indexes and positions
    // cannot turn out negative.
    return static_cast<std::uint32_t>(NWin32::Rand());
}
} // namespace

CSeaBattleClouds::CSeaBattleClouds() : m_data(std::make_unique<SData>()) {}

CSeaBattleClouds::~CSeaBattleClouds() = default;

void CSeaBattleClouds::Init(std::uint32_t areaWidth, std::uint32_t areaHeight)
{
    SData& data = *m_data;
    data.areaWidth = areaWidth;
    data.areaHeight = areaHeight;
    data.lastTime = 0;
    for (std::size_t i = 0; i < kImageCount; ++i)
    {
        char name[40];
        std::snprintf(name, sizeof name, "images\\clouds\\Wolke%02u.vyr", static_cast<unsigned>(i + 1));
        data.images[i].Acquire(name, CResrcStaticImage::kTypeId, nullptr);
    }
    // The area plus both margins is cut into ten by ten cells with one cloud each, so chance
    // cannot leave large holes. An area of 8000 gives cells of 900, and column 3 places its cloud
    // between 2700 and 3599.
    const std::uint32_t cellWidth = (areaWidth + 1000) / 10;
    const std::uint32_t cellHeight = (areaHeight + 1000) / 10;
    for (std::uint32_t row = 0; row < 10; ++row)
        for (std::uint32_t column = 0; column < 10; ++column)
        {
            BattleCloud& cloud = data.clouds[10 * row + column];
            cloud.image = static_cast<std::uint16_t>(NextRandom() % kImageCount);
            cloud.x = static_cast<float>(NextRandom() % cellWidth + column * cellWidth);
            cloud.y = static_cast<float>(NextRandom() % cellHeight + row * cellHeight);
            cloud.width = static_cast<float>(NextRandom() % 150 + 300);
            cloud.height = cloud.width;
        }
}

void CSeaBattleClouds::Update(std::uint32_t timeMs, std::uint8_t windDirection, std::uint8_t windStrength)
{
    SData& data = *m_data;
    const auto now = static_cast<std::int32_t>(timeMs);
    std::int32_t elapsed = now - data.lastTime;
    data.lastTime = now;
    // Init sets lastTime to 0, so the first step would otherwise span the whole clock reading. A
    // long stall is cut short in the same way.
    if (elapsed > kLongestStep)
        elapsed = kLongestStep;
    // Direction 0 moves the clouds down the screen and 64, a quarter turn, to the right. Strength
    // 10 over 100 ms gives 2.4 units.
    const float angle = static_cast<float>(windDirection) / 256.0f * kTurn;
    const float distance = static_cast<float>(elapsed) * static_cast<float>(windStrength) * kDrift;
    const float dx = std::sin(angle) * distance;
    const float dy = std::cos(angle) * distance;
    const float right = static_cast<float>(data.areaWidth) + kMargin;
    const float bottom = static_cast<float>(data.areaHeight) + kMargin;
    for (BattleCloud& cloud : data.clouds)
    {
        cloud.x += dx;
        cloud.y += dy;
        // The comparisons are strict, so a cloud set on one edge rests there and is not thrown
        // back by the opposite test.
        if (cloud.x < -kMargin)
            cloud.x = right;
        if (cloud.y < -kMargin)
            cloud.y = bottom;
        if (cloud.x > right)
            cloud.x = -kMargin;
        if (cloud.y > bottom)
            cloud.y = -kMargin;
    }
}

void CSeaBattleClouds::Draw(CRenderer2D* renderer, std::int32_t cameraX, std::int32_t cameraY,
                            std::int32_t displayWidth, std::int32_t displayHeight, float zoom)
{
    if (!renderer)
        return;
    renderer->SetRenderMode(kRenderMode);
    renderer->SetColor(kColour);
    // The 2D drawables after the sky get the filter they had, as after the chart's clouds.
    const int previousFilter = renderer->SetTextureFilter(1);
    const auto cx = static_cast<float>(cameraX);
    const auto cy = static_cast<float>(cameraY);
    // The camera point lands at three eighths of the width, pixel 384 of 1024, and halfway down.
    const float originX = 0.375f * static_cast<float>(displayWidth);
    const float originY = static_cast<float>(displayHeight) / 2.0f;
    for (const BattleCloud& cloud : m_data->clouds)
    {
        // Clouds() hands out writable clouds, so the index is wrapped again here.
        auto* image = dynamic_cast<CResrcStaticImage*>(m_data->images[cloud.image % kImageCount].Get());
        // A missing image leaves a gap in the sky rather than drawing the previous source.
        if (!image)
            continue;
        renderer->SetSourceImage(image);
        renderer->BlitRect(static_cast<int>((cloud.x - cx) / zoom + originX),
                           static_cast<int>((cloud.y - cy) / zoom + originY), static_cast<int>(cloud.width / zoom),
                           static_cast<int>(cloud.height / zoom), 0, 0, static_cast<int>(image->Width()),
                           static_cast<int>(image->Height()));
    }
    renderer->SetTextureFilter(previousFilter);
}
