#pragma once

// A world manager on fixed timing of 1 ms per step and frame, over a resource manager on the test's own archive,
// so animators can be driven to any millisecond and scene files written and read back.

#include "GanSceneParser.h"
#include "GenericException.h"
#include "ManualClock.h"
#include "Matrix4x3.h"
#include "MeshFixture.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "WorldTestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

inline CMatrix4x3 AnimTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The turn about axis 0 x, 1 y or 2 z written out for row vectors, apart from the code's; any other axis none.
inline CMatrix4x3 AnimAxis(unsigned axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix4x3 m;
    if (axis == 0)
        m.m[1][1] = c, m.m[1][2] = s, m.m[2][1] = -s, m.m[2][2] = c;
    else if (axis == 1)
        m.m[0][0] = c, m.m[0][2] = -s, m.m[2][0] = s, m.m[2][2] = c;
    else if (axis == 2)
        m.m[0][0] = c, m.m[0][1] = s, m.m[1][0] = -s, m.m[1][1] = c;
    return m;
}

inline CMatrix4x3 AnimProduct(const CMatrix4x3& a, const CMatrix4x3& b)
{
    CMatrix4x3 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
        {
            double sum = r == 3 ? b.m[3][c] : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += static_cast<double>(a.m[r][k]) * b.m[k][c];
            out.m[r][c] = static_cast<float>(sum);
        }
    return out;
}

inline ::testing::AssertionResult AnimMatrixNear(const CMatrix4x3& expected, const CMatrix4x3& actual,
                                                 float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(expected.m[r][c] - actual.m[r][c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "m[" << r << "][" << c << "] expected " << expected.m[r][c] << ", got " << actual.m[r][c];
    return ::testing::AssertionSuccess();
}

// The error id and info text of the engine exception the call threw; id -100 when it threw none (-1 for an
// engine exception that is not a generic one).
template <class F> std::pair<long, std::string> AnimThrown(F call)
{
    const SResrcError caught = CatchResrcError(call);
    return {caught.thrown ? caught.id : -100, caught.info};
}

class AnimatorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved scenes note when they were written: a fixed calendar keeps two saves of one test alike.
        NWin32::SetCalendarClock(&m_calendar);
        m_world = new CWorldManager();
        ASSERT_EQ(m_world, CWorldManager::Current());
        m_world->SetFixedTiming(1, 1);
    }
    void TearDown() override
    {
        delete m_world;
        EXPECT_EQ(nullptr, CWorldManager::Current());
        NWin32::SetCalendarClock(nullptr);
    }

    // A world of its own for each case of a table, its clock at 0 again; everything of the old one is gone.
    void NewWorld()
    {
        delete m_world;
        m_world = new CWorldManager();
        m_world->SetFixedTiming(1, 1);
    }
    CTransformationNode* Root() const { return m_world->WorldRoot(); }
    CTransformationNode* Node(const char* name, CTransformationNode* parent = nullptr, const CMatrix4x3& local = {})
    {
        return new CTransformationNode(name, parent ? parent : Root(), local, CMatrix4x3());
    }
    // Runs the world's steps, each followed by a frame, up to and including the step at that time; the
    // nodes then hold the matrices of that step.
    void StepTo(unsigned time)
    {
        for (;;)
        {
            while (m_world->Step())
                if (m_world->StepTime() >= time)
                    return;
            m_world->BeginFrame();
        }
    }

    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(m_files.Folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Saved(const char* file, const IBaseObject* object)
    {
        m_world->SaveScene(file, object);
        return ReadFile(file);
    }
    void Archive(const std::string& name, const std::string& text)
    {
        m_files.Add(name, NMeshWriter::Bytes(text.begin(), text.end()));
        m_files.Mount();
    }

    CArchiveFiles m_files;
    CWorldManager* m_world = nullptr;
    NWin32::CManualCalendarClock m_calendar{SYSTEMTIME{2025, 7, 5, 4, 9, 5, 3, 0}};
};

// A scene file whose root holds the given attached objects.
inline std::string AnimScene(const std::string& attached)
{
    return "<?xml version=\"1.0\"?>\r\n<GantrovaScene Version=\"2.00\">\r\n"
           "<Object Type=\".?AVCWorldRoot@@\" Flags=\"98304\">\r\n<AttachedObjects>\r\n" +
           attached + "</AttachedObjects>\r\n</Object>\r\n</GantrovaScene>\r\n";
}
