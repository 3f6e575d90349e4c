#pragma once

#include <QIcon>

// Icon 128: a small red warning sign, the detailed dialog's window icon.
QIcon ReporterIcon();
