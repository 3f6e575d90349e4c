/*
 * Scatters nine clouds over an area, drifts them with the wind and draws each as a picture
 * stretched to the cloud's size. Init comes first: it sets the area that Move wraps against and
 * loads the pictures that OnDraw looks up. Move steps the positions and keeps its wind and speed,
 * which Update feeds back into it. All this state sits in one block made with the drawable.
 */
#include "SeamapClouds.h"

#include "NetGame.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcStaticImage.h"
#include "SimRandom.h"
#include "WidgetPictures.h"

#include <string>

using namespace NK2dLib;

CSeamapClouds::CSeamapClouds(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_block(std::make_unique<SBlock>())
{
}

CSeamapClouds::~CSeamapClouds() = default;

void CSeamapClouds::OnHitTest(CHitTestMessage& message)
{
    message.hit = 0;
}

void CSeamapClouds::Init(std::uint32_t width, std::uint32_t height)
{
    m_block->width = width;
    m_block->height = height;
    for (int i = 0; i < kImages; ++i)
    {
        const std::string name = "images\\clouds\\Wolke0" + std::to_string(i + 1) + ".vyr";
        HoldEngineResourceOrNone(m_block->images[static_cast<std::size_t>(i)], name.c_str(), CResrcStaticImage::kTypeId,
                                 nullptr);
    }
    // The area with a 200-unit margin on both sides is cut into three by three cells. They are
    // signed 64-bit values so that the subtraction below can go under zero.
    const std::int64_t cellW = (width + 400u) / 3u;
    const std::int64_t cellH = (height + 400u) / 3u;
    // A generator of its own: the pattern is the same every time and the world's draws stay as they are.
    SimRandom random;
    random.Seed(1234546);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            CloudRecord& cloud = m_block->clouds[static_cast<std::size_t>(3 * row + column)];
            // The order of the draws (picture, x, y, size) is part of the pattern: an extra or
            // moved draw changes the clouds that follow.
            cloud.image = static_cast<std::uint8_t>(random.Next() % kImages);
            // With a width of 800 a cell is 400 wide, so column 0 gives -200 to 599 and column 2
            // gives 600 to 1399. A cloud starting beyond 1000 wraps on the first Move.
            const std::int64_t x = random.Next() % static_cast<std::uint32_t>(2 * cellW) - cellW / 2 + column * cellW;
            const std::int64_t y = random.Next() % static_cast<std::uint32_t>(2 * cellH) - cellH / 2 + row * cellH;
            const std::uint32_t size = random.Next() % 100u + 100u;
            cloud.x = static_cast<float>(x);
            cloud.y = static_cast<float>(y);
            cloud.width = static_cast<float>(size);
            cloud.height = static_cast<float>(size);
        }
}

void CSeamapClouds::Move(std::uint32_t time, float windX, float windY, std::int32_t speed)
{
    m_block->time = time;
    m_block->windX = windX;
    m_block->windY = windY;
    m_block->speed = speed;
    const float factor = GetNetGame().GetTimeScale();
    // At time scale 1, speed 10 and windX 0.5 this is 0.05 units a call; clouds with an even index
    // go 1.5 times as far, 0.075.
    const float dx = factor * static_cast<float>(speed) * windX * 0.01f;
    const float dy = factor * static_cast<float>(speed) * windY * 0.01f;
    const float width = static_cast<float>(m_block->width);
    const float height = static_cast<float>(m_block->height);
    for (int i = 0; i < kClouds; ++i)
    {
        CloudRecord& cloud = m_block->clouds[static_cast<std::size_t>(i)];
        const float scale = i % 2 == 0 ? 1.5f : 1.0f;
        cloud.x += scale * dx;
        cloud.y += scale * dy;
        // Init makes clouds at most 199 units wide and high, so the jump happens out of sight. A
        // cloud put exactly on the far limit does not meet the opposite test below, which is
        // strict.
        if (cloud.x < -200.0f)
            cloud.x = width + 200.0f;
        if (cloud.y < -200.0f)
            cloud.y = height + 200.0f;
        if (cloud.x > width + 200.0f)
            cloud.x = -200.0f;
        if (cloud.y > height + 200.0f)
            cloud.y = -200.0f;
    }
}

void CSeamapClouds::Update(std::uint32_t time)
{
    Move(time, m_block->windX, m_block->windY, m_block->speed);
}

void CSeamapClouds::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetRenderMode(7);
    renderer->SetColor(0xb4ffffffu);
    // The filter goes back afterwards: the drawables over the chart stretch their pictures unfiltered.
    const int previousFilter = renderer->SetTextureFilter(1);
    const CScreenPoint& at = GetPosition();
    for (const CloudRecord& cloud : m_block->clouds)
    {
        auto* image = static_cast<CResrcStaticImage*>(m_block->images[cloud.image].Get());
        // A picture that could not be held leaves its clouds undrawn; the others still appear.
        if (!image)
            continue;
        renderer->SetSourceImage(image);
        renderer->BlitRect(static_cast<int>(cloud.x) + at.x, static_cast<int>(cloud.y) + at.y,
                           static_cast<int>(cloud.width), static_cast<int>(cloud.height), 0, 0,
                           static_cast<int>(image->Width()), static_cast<int>(image->Height()));
    }
    renderer->SetTextureFilter(previousFilter);
}
