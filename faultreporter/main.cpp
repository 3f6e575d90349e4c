// FaultReporter: started by the engine or the 2D library on the crash report they wrote.
#include "FaultReporterApp.h"

#include <QDialog>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    return FaultReporterMain(arguments, [](QDialog& dialog) { return dialog.exec(); });
}
