#pragma once

#include "ReporterTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A report file in the form the engine writes: every text on its own line, indented by four blanks.
struct SReportFields
{
    std::string dialogTitle = "Gantrova Exception";
    std::string module = "Vendral";
    std::string source = "Resource\\Mesh";
    std::string error = "INVALID_FILE";
    std::string description = "The file is not valid";
    std::string info = "first line\nsecond line";
    std::vector<std::string> callStack = {"World\\Scene(12)", "Main(3)"};
    std::string help;
    std::string playWave;
};

inline std::string ReportFileText(const SReportFields& fields)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<Exception>\r\n";
    const auto element = [&text](const char* tag, const std::string& value)
    {
        text += std::string("  <") + tag + ">\r\n";
        std::string line;
        for (const char c : value + "\n")
            if (c == '\n')
            {
                text += "    " + line + "\r\n";
                line.clear();
            }
            else
                line += c;
        text += std::string("  </") + tag + ">\r\n";
    };
    element("DialogTitle", fields.dialogTitle);
    element("Module", fields.module);
    if (!fields.help.empty())
        element("Help", fields.help);
    if (!fields.playWave.empty())
        element("PlayWave", fields.playWave);
    element("Source", fields.source);
    element("Error", fields.error);
    element("Description", fields.description);
    element("Info", fields.info);
    text += "  <CallStack>\r\n";
    for (const std::string& entry : fields.callStack)
        text += entry + "\r\n";
    text += "  </CallStack>\r\n</Exception>\r\n";
    return text;
}

// The dialogs' tests: the core's test setting (working folder, registry, win.ini, recording launcher and sink)
// with the toolkit's offscreen platform, and helpers that act as the player in dialogs that run modally.
class DialogTest : public ReporterTest
{
protected:
    void TearDown() override
    {
        m_timers.clear();
        // A test that failed half way may leave a dialog up or the wait cursor set.
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
        ReporterTest::TearDown();
    }

    // Runs the action, once, on the first modal window that the test accepts, as soon as it is on the screen.
    // One that never comes within about ten seconds fails the test, and the window that is up then is closed, so a
    // fault never leaves the test waiting.
    void WhenModal(std::function<bool(QWidget&)> isWanted, std::function<void(QWidget&)> action)
    {
        auto timer = std::make_unique<QTimer>();
        QTimer* raw = timer.get();
        auto tries = std::make_shared<int>(0);
        QObject::connect(raw, &QTimer::timeout, raw,
                         [raw, tries, isWanted = std::move(isWanted), action = std::move(action)]
                         {
                             QWidget* modal = QApplication::activeModalWidget();
                             if (modal != nullptr && modal->isVisible() && isWanted(*modal))
                             {
                                 raw->stop();
                                 action(*modal);
                             }
                             else if (++*tries > 1000)
                             {
                                 raw->stop();
                                 ADD_FAILURE() << "the modal window awaited did not come";
                                 if (modal != nullptr)
                                     modal->close();
                             }
                         });
        raw->start(10);
        m_timers.push_back(std::move(timer));
    }

    // The same for a dialog of ours, known by its template id.
    void WhenDialog(int id, std::function<void(QDialog&)> action)
    {
        WhenModal([id](QWidget& widget) { return widget.objectName() == QString::number(id); },
                  [action = std::move(action)](QWidget& widget) { action(static_cast<QDialog&>(widget)); });
    }

    static QPushButton* ButtonOf(QWidget& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }

    struct SButtonText
    {
        int id;
        const char* text;
    };
    static void ExpectButtonTexts(QWidget& dialog, std::initializer_list<SButtonText> buttons)
    {
        for (const SButtonText& button : buttons)
        {
            QPushButton* control = ButtonOf(dialog, button.id);
            ASSERT_NE(control, nullptr) << button.id;
            EXPECT_EQ(control->text().toStdString(), button.text) << button.id;
        }
    }

    // Clicks the button as the player does, with the mouse.
    static void Click(QWidget& dialog, int id)
    {
        QPushButton* button = ButtonOf(dialog, id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The picture of a window, kept for a person to look at.
    static void SavePicture(QWidget& window, const std::string& name)
    {
        std::filesystem::create_directories(FAULTREPORTER_PICTURES);
        QCoreApplication::processEvents();
        window.grab().save(QString::fromStdString(std::string(FAULTREPORTER_PICTURES) + "/" + name + ".png"));
    }

    // Mail is set up and the desktop's mail command is found along PATH; the launcher answers for it.
    void EnableMail()
    {
        WriteWinIni("[MAIL]\nMAPI=1\n");
        WriteProgram(m_tools.Path() / "xdg-email");
    }

    static bool IsCollector(const NWin32::CProcessStart& start)
    {
        return std::filesystem::path(start.program).filename() == "GanDiag";
    }
    static bool IsMailCommand(const NWin32::CProcessStart& start)
    {
        return !start.arguments.empty() && start.arguments[0] == "xdg-email";
    }
    int CollectorRuns() const
    {
        return static_cast<int>(std::count_if(m_launcher.starts.begin(), m_launcher.starts.end(), IsCollector));
    }
    int MailRuns() const
    {
        return static_cast<int>(std::count_if(m_launcher.starts.begin(), m_launcher.starts.end(), IsMailCommand));
    }

    // The collector writes its text into the file it is given, the mail command ends with the code given; each
    // first runs the test's look around, when there is one.
    void AnswerCollectorAndMail(int mailExitCode, std::function<void(const NWin32::CProcessStart&)> during = {})
    {
        m_launcher.action = [this, mailExitCode, during](const NWin32::CProcessStart& start)
        {
            if (during)
                during(start);
            if (IsCollector(start))
            {
                std::ofstream(start.arguments.at(1), std::ios::binary) << m_collectorText;
                return CReporterLauncher::Ended(0);
            }
            return CReporterLauncher::Ended(IsMailCommand(start) ? mailExitCode : 0);
        };
    }

    // The text a report dialog assembles for the report file: its bytes, then the collector's between the
    // markers.
    std::string AssembledText(const std::string& reportFile) const
    {
        return m_folder.Read(reportFile) + "<Dxdiag>\n" + m_collectorText + "</Dxdiag>\n";
    }

    std::string m_collectorText = "System: a test machine\n";
    CTempFolder m_tools{"reporter_dialog_tools"};
    CEnvironmentSetting m_path{"PATH", m_tools.Path().c_str()};
    std::vector<std::unique_ptr<QTimer>> m_timers;
};
