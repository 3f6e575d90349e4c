#pragma once

#include <string>

// The file to play for a video name: the Windows Media form of a QVM video ("video....qvm" as "video....wmv")
// when the mounted archives hold it, else the name as it is.
std::string LocateVideoFile(const std::string& name);
