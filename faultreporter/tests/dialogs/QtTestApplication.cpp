// The test program's one application of the window toolkit, on its offscreen platform: the dialogs run without a
// display, as in CI.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class CQtTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_program[32] = "faultreporter_dialog_tests";
    char* m_argv[2] = {m_program, nullptr};
    std::unique_ptr<QApplication> m_application;
};

::testing::Environment* const g_qtTestApplication = ::testing::AddGlobalTestEnvironment(new CQtTestApplication);
} // namespace
