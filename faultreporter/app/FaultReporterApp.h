#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ExceptionReport;
class QApplication;
class QDialog;

// The reporter's command line: the report file, whether it is deleted afterwards and whether the launch switch
// was given.
struct SReporterCommandLine
{
    std::string reportFile;
    bool deleteReport = true;
    bool launched = false;
};

// The arguments after the program's name, in any order: an argument beginning with '-' is an option ("-nodelete"
// and "-nd" keep the file, the launch switch enables the program, others are ignored, all without regard to case);
// the first other argument is the report file, later ones are ignored.
SReporterCommandLine ParseReporterCommandLine(const std::vector<std::string>& arguments);

// The reporter deletes only what a writer left for it: a regular file, named as the writers name their reports
// ("GanException.txt", "K2DLibTemp.txt", without regard to case), from which the report read an "Exception"
// element.
bool IsDeletableReport(const ExceptionReport& report);

// The application object: one run shows one report.
class FaultReporterApp
{
public:
    // Runs a dialog modally and returns its result; tests put their own in its place.
    using ModalRun = std::function<int(QDialog&)>;

    FaultReporterApp();
    ~FaultReporterApp();
    FaultReporterApp(const FaultReporterApp&) = delete;
    FaultReporterApp& operator=(const FaultReporterApp&) = delete;

    // The start-up, which does all the work: reads the report, plays its sound, shows the simple or the detailed
    // dialog and deletes the report afterwards. The window toolkit starts only once the launch switch has been
    // seen, so any other start needs no display. The exit status.
    int InitInstance(const std::vector<std::string>& argv, const ModalRun& runModal);

private:
    int m_toolkitArgc = 1;
    char m_toolkitProgram[16] = "FaultReporter";
    char* m_toolkitArgv[2] = {m_toolkitProgram, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// The program: argv with the program's name first.
int FaultReporterMain(const std::vector<std::string>& argv, const FaultReporterApp::ModalRun& runModal);
