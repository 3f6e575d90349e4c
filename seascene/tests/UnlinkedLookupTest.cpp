// The typed engine-object pointer in a program that does not link the engine, as the extension uses it.
#include "BasicAnimator.h"
#include "GanAutoPtr.h"
#include "TransformationNode.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(GanAutoPtrUnlinkedTest, BuildsWithoutTheEngineAndRefusesToRunWithoutLinks)
{
    const NGantrova::SGanAutoPtrLinks saved = NGantrova::GanAutoPtrLinks();
    NGantrova::SetGanAutoPtrLinks(nullptr, nullptr);
    EXPECT_THROW(GanAutoPtr<CTransformationNode>("Mast", nullptr), std::logic_error);
    EXPECT_THROW(GanAutoPtr<CUserAnimator>("Pitch", NGantrova::SCreateUserAnimator{nullptr}), std::logic_error);
    NGantrova::SetGanAutoPtrLinks(saved.worldManager, saved.errorTable);
}
