/*
 * Holds a camera's view volume to numbers worked out by hand: box visibility, the six planes in
 * local and world space, the eye, the view and projection matrices, and the values read from and
 * written to XML. Tests that need world planes go through SFrustumScene, which hangs a camera
 * under a placed node and transforms the tree once. The XML and zero-value tests build a frustum
 * directly on a bare owner object, since they need no camera. Plane normals point out of the
 * volume, so a point inside it gives a negative value against each expected world plane.
 */
#include "Frustum.h"
#include "Base3DObject.h"
#include "Camera.h"
#include "GanSceneParser.h"
#include "TransformationNode.h"
#include "WorldRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// π/2 in radians. Half of it is π/4, whose tangent is 1, so at any depth the half height equals
// the depth and the expected numbers can be worked by hand.
constexpr float kQuarterTurn = 1.57079632679f;

// NaN and infinity both fail, and w counts too, because for a plane it holds the distance.
bool Finite(const CVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Also used for points and extents. The tolerance on w is ten times wider because it carries
// distances, up to 110 here, while x, y and z of a plane are parts of a unit normal.
void ExpectPlane(const CVector& expected, const CVector& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-3f) << what;
}

// A camera (depth 100, aspect 0.75, a quarter turn of opening) under a node placed by the matrix given.
struct SFrustumScene
{
    // The members are built in the order they are declared, and node and camera each take the
    // address of the one before, so root, node and camera must stay in that order.
    explicit SFrustumScene(const CMatrix4x4& placement = CMatrix4x4())
        : node("Eye", &root, placement, CMatrix4x4()), camera("Camera", &node, 100.0f, 0.75f, kQuarterTurn)
    {
        // Runs once the camera hangs in the tree, so that the placement reaches the frustum's
        // world planes before a test reads them.
        root.Transform();
    }
    CWorldRoot root;
    CTransformationNode node;
    CCamera camera;
};

struct SBoxCase
{
    const char* what;
    CVector center;
    CVector extent;
    bool visible;
    // The expected classification, or 0xFFFFFFFF where only bit 31 is checked.
    std::uint32_t code;
};

// The exact codes cover the clear cases: 0x40000000 for a box wholly inside and 0 for one outside.
// A box that straddles a plane is visible and must have bit 31 set, while its other bits are left
// open.
TEST(FrustumTest, BoxesAreTestedAndClassifiedAgainstTheSixPlanes)
{
    SFrustumScene scene;
    const CFrustum& frustum = *scene.camera.Frustum();
    // At depth 50 the volume reaches x = 50 · tan(π/4) / 0.75 = 66.67 and y = 50.
    const SBoxCase cases[] = {
        {"small box on the axis half way", CVector(0, 0, 50, 1), CVector(1, 1, 1, 0), true, 0x40000000u},
        {"box behind the eye", CVector(0, 0, -10, 1), CVector(1, 1, 1, 0), false, 0},
        {"box across the right side plane", CVector(66.67f, 0, 50, 1), CVector(2, 2, 2, 0), true, 0xFFFFFFFFu},
        {"box across the top side plane", CVector(0, 50, 50, 1), CVector(2, 2, 2, 0), true, 0xFFFFFFFFu},
        {"box beyond the far plane", CVector(0, 0, 120, 1), CVector(1, 1, 1, 0), false, 0},
        {"box far to the left", CVector(-200, 0, 50, 1), CVector(1, 1, 1, 0), false, 0},
    };
    for (const SBoxCase& c : cases)
    {
        // The box is passed as three axis vectors, not as one extent, so each component of the
        // extent gets a vector of its own. These boxes are all aligned to the axes.
        const CVector a(c.extent.x, 0, 0, 0), b(0, c.extent.y, 0, 0), d(0, 0, c.extent.z, 0);
        EXPECT_EQ(c.visible, frustum.TestBox(c.center, a, b, d)) << c.what;
        const std::uint32_t code = frustum.ClassifyBox(c.center, a, b, d);
        if (c.code == 0xFFFFFFFFu)
        {
            EXPECT_NE(0u, code & 0x80000000u) << c.what;
        }
        else
        {
            EXPECT_EQ(c.code, code) << c.what;
        }
    }
}

// An ordered comparison with NaN is false, so TestBox must treat a comparison that fails as
// outside. A test written the other way round would report such a box as visible.
TEST(FrustumTest, ABoxThatDoesNotCompareIsOutside)
{
    SFrustumScene scene;
    const float nan = std::nanf("");
    EXPECT_FALSE(scene.camera.Frustum()->TestBox(CVector(nan, 0, 50, 1), CVector(1, 0, 0, 0), CVector(0, 1, 0, 0),
                                                 CVector(0, 0, 1, 0)));
}

// Nothing but construction runs before the planes are read, so they must be ready without a
// Transform. Near and far, entries 0 and 1, stay zero in the local set; the four side planes pass
// through the eye and so have w = 0.
TEST(FrustumTest, LocalPlanesFollowTheOpeningDepthAndAspect)
{
    CWorldRoot root;
    CCamera camera("Camera", &root, 100.0f, 0.75f, kQuarterTurn);
    const CFrustum& frustum = *camera.Frustum();
    const double phi = kQuarterTurn / 2.0, depth = 100.0;
    // The half width at full depth: 100 · 1 / 0.75 = 133.33. The side plane's normal is then
    // scaled by 1 / √(100² + 133.33²) = 1 / 166.67.
    const double h = depth * std::tan(phi) / 0.75;
    const double s = 1.0 / std::sqrt(depth * depth + h * h);
    const CVector expected[6] = {CVector(),
                                 CVector(),
                                 CVector(float(-depth * s), 0, float(-h * s), 0),
                                 CVector(float(depth * s), 0, float(-h * s), 0),
                                 CVector(0, float(std::cos(phi)), float(-std::sin(phi)), 0),
                                 CVector(0, float(-std::cos(phi)), float(-std::sin(phi)), 0)};
    for (int i = 0; i < 6; ++i)
        ExpectPlane(expected[i], frustum.LocalPlanes()[i], ("local plane " + std::to_string(i)).c_str());
    // By hand: D·s = 0.6 and h·s = 0.8.
    EXPECT_NEAR(-0.6f, frustum.LocalPlanes()[2].x, 1e-5f);
    EXPECT_NEAR(-0.8f, frustum.LocalPlanes()[2].z, 1e-5f);

    // Half sizes: 133.33 across and 100 up at the far end, and half the depth along z. Around a
    // centre at z = 50 the box therefore runs from the eye at 0 to the view depth at 100.
    CVector extent;
    frustum.Extent(extent);
    ExpectPlane(CVector(133.3333f, 100, 50, 0), extent, "extent");
    // The camera's box encloses the volume.
    ExpectPlane(CVector(133.3333f, 100, 50, 0), camera._SpcExt(), "camera box");
    ExpectPlane(CVector(0, 0, 50, 1), camera._Center(), "camera centre");
}

// Vectors are rows here, so row i of the matrix is the image of axis i and row 3 is the position.
// Local plane 2, (-0.6, 0, -0.8), turns into (-0.8, 0, 0.6), and its w is minus the normal times
// the eye: 0.8 · 10 = 8.
TEST(FrustumTest, WorldPlanesFollowATurnedNode)
{
    // A quarter turn about y (x axis to -z, z axis to +x), the eye at (10, 0, 0).
    CMatrix4x4 turn;
    turn.m[0][0] = 0, turn.m[0][2] = -1;
    turn.m[2][0] = 1, turn.m[2][2] = 0;
    turn.m[3][0] = 10;
    SFrustumScene scene(turn);
    const CVector* planes = scene.camera.Frustum()->Planes();
    const float r = 0.70710678f;
    // Worked by hand: near through the eye facing back, far where the camera's box ends (x = 110), the side
    // planes turned with the node and moved through the eye.
    const CVector expected[6] = {CVector(-1, 0, 0, 10),       CVector(1, 0, 0, -110),    CVector(-0.8f, 0, 0.6f, 8),
                                 CVector(-0.8f, 0, -0.6f, 8), CVector(-r, r, 0, 10 * r), CVector(-r, -r, 0, 10 * r)};
    for (int i = 0; i < 6; ++i)
        ExpectPlane(expected[i], planes[i], ("world plane " + std::to_string(i)).c_str());

    // The eye is a point with w = 1 and the direction a vector with w = 0. The direction is the
    // local z axis, which the turn takes to world x.
    const CVector eye = scene.camera.Frustum()->EyePosition();
    ExpectPlane(CVector(10, 0, 0, 1), eye, "eye");
    ExpectPlane(CVector(1, 0, 0, 0), *scene.camera.Frustum()->ViewDirection(), "view direction");

    // The view matrix must be the inverse of the node's final transformation, so their product is
    // the identity.
    CMatrix4x4 view, product;
    scene.camera.ViewMatrix(view);
    CMatrix4x4::Multiply(view, scene.node.FinalTrfm(), product);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(row == column ? 1.0f : 0.0f, product.m[row][column], 1e-6f) << row << ", " << column;
}

// The values are divided by w, so the depth check holds whatever the matrix's overall scale. With
// m[2][3] = 1 the two conditions give m[2][2] = 100/99 and m[3][2] = -100/99.
TEST(FrustumTest, ProjectionMapsNearToZeroAndTheViewDepthToOne)
{
    SFrustumScene scene;
    CMatrix4x4 projection;
    scene.camera.Frustum()->ProjectionMatrix(projection, 1.0f);
    for (const auto& [depth, wanted] : {std::pair{1.0f, 0.0f}, std::pair{100.0f, 1.0f}})
    {
        const float z = depth * projection.m[2][2] + projection.m[3][2];
        const float w = depth * projection.m[2][3] + projection.m[3][3];
        EXPECT_NEAR(wanted, z / w, 1e-6f) << depth;
    }
    // cot(π/4) = 1.
    EXPECT_NEAR(0.75f, projection.m[0][0], 1e-6f);
    EXPECT_NEAR(1.0f, projection.m[1][1], 1e-6f);
    EXPECT_EQ(0.0f, projection.m[0][1]);
    EXPECT_EQ(0.0f, projection.m[3][3]);
}

// The process id keeps test processes that run at the same time from writing to one another's
// file.
std::string FrustumScratchPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("frustum-") + std::to_string(getpid()) + "-" + name))
        .string();
}

// Read as binary so that line ends stay as written. A file that cannot be opened gives an empty
// string.
std::string FrustumReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A test owner: only the frustum's element is read.
class CFrustumOwner : public CBase3DObject
{
public:
    explicit CFrustumOwner(CTransformationNode* parent) : CBase3DObject("Owner", parent, 0) {}
};

// With depth, opening and aspect all 0 the side planes would need 0 · tan(0) / 0, which is NaN,
// and the projection the cotangent of 0, which is infinite. Both must be kept out of the results.
TEST(FrustumTest, AnElementWithoutFrustumGivesZerosAndNoNaN)
{
    CWorldRoot root;
    CFrustumOwner owner(&root);
    owner.Transform();
    const std::string text = "<?xml version=\"1.0\"?>\r\n<Camera Name=\"Camera\"/>\r\n";
    CXMLINode element(text.c_str(), text.size());
    CFrustum frustum(&owner, element);
    EXPECT_EQ(0.0f, float(frustum.ViewDepth()));
    EXPECT_EQ(0.0f, float(frustum.AspectRatio()));
    EXPECT_EQ(0.0f, float(frustum.FOV()));
    frustum.Update();
    CVector extent;
    frustum.Extent(extent);
    EXPECT_TRUE(Finite(extent));
    CMatrix4x4 projection;
    frustum.ProjectionMatrix(projection, 1.0f);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(Finite(frustum.LocalPlanes()[i])) << i;
        EXPECT_TRUE(Finite(frustum.Planes()[i])) << i;
    }
    for (const auto& row : projection.m)
        for (float element : row)
            EXPECT_TRUE(std::isfinite(element));
}

// Each row is depth, opening, aspect with one of them 0. Depth or aspect 0 would bring in a
// division by zero; opening 0 would still give finite planes, yet the rule is the same: all six
// stay zero.
TEST(FrustumTest, EachZeroValueLeavesTheLocalPlanesZero)
{
    CWorldRoot root;
    CFrustumOwner owner(&root);
    const float values[3][3] = {{0, kQuarterTurn, 0.75f}, {100, 0, 0.75f}, {100, kQuarterTurn, 0}};
    for (const auto& v : values)
    {
        CFrustum frustum(&owner, CFloat(v[0]), CFloat(v[1]), CFloat(v[2]));
        for (int i = 0; i < 6; ++i)
            ExpectPlane(CVector(), frustum.LocalPlanes()[i], "zero value");
    }
}

// A zero value is left out of the file, and a missing one reads as 0, so the round trip loses
// nothing. Here the aspect ratio takes that path.
TEST(FrustumTest, SaveWritesTheValuesThatAreNotZeroAndReadsBack)
{
    CWorldRoot root;
    CFrustumOwner owner(&root);
    CFrustum saved(&owner, CFloat(250.0f), CFloat(0.5f), CFloat(0.0f));
    CXMLONode top("Camera");
    saved.Save(top);
    const std::string path = FrustumScratchPath("saved.xml");
    ASSERT_TRUE(top.Save(path.c_str()));
    const std::string text = FrustumReadFile(path);
    std::remove(path.c_str());
    EXPECT_NE(std::string::npos, text.find("ViewDepth=")) << text;
    EXPECT_NE(std::string::npos, text.find("FOV=")) << text;
    EXPECT_EQ(std::string::npos, text.find("AspectRatio")) << text;

    CXMLINode element(text.c_str(), text.size());
    CFrustum read(&owner, element);
    EXPECT_EQ(250.0f, float(read.ViewDepth()));
    EXPECT_EQ(0.5f, float(read.FOV()));
    EXPECT_EQ(0.0f, float(read.AspectRatio()));

    // The copy for a new owner keeps the values.
    CFrustum copy(&owner, saved);
    EXPECT_EQ(250.0f, float(copy.ViewDepth()));
    EXPECT_EQ(0.5f, float(copy.FOV()));
}

// Matching by prefix would show at once: the depth would come out as 9 from the first element, or
// the field of view as 2.
TEST(FrustumTest, AnElementIsReadByWholeNames)
{
    CWorldRoot root;
    CFrustumOwner owner(&root);
    // "Frustums" is not the frustum, "FOVs" not its field of view; a missing value reads as 0.
    CXMLINode element("<?xml version=\"1.0\"?>\r\n<Camera>\r\n<Frustums ViewDepth=\"9\"/>\r\n"
                      "<Frustum FOVs=\"2\" AspectRatio=\"1.5\" ViewDepth=\"40\"/>\r\n</Camera>\r\n");
    CFrustum read(&owner, element);
    EXPECT_EQ(40.0f, float(read.ViewDepth()));
    EXPECT_EQ(1.5f, float(read.AspectRatio()));
    EXPECT_EQ(0.0f, float(read.FOV()));
}
} // namespace
