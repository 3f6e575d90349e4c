#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IGraphBuilder;

namespace NDShow
{
// Reads the whole file of a name (Windows-1252, as the system writes its names) into `bytes`; false when
// there is no such file. The engine installs one that reads its archives first; without one the layer
// reads the disk through the path layer.
using FileReader = std::function<bool(const std::string& name, std::vector<std::uint8_t>& bytes)>;
void SetFileReader(FileReader reader);
} // namespace NDShow

namespace NDShowTest
{
// Filter graphs alive in the process.
int LiveGraphs();
// Blocks until the graph's video frames up to that time are decoded (or its video has ended); false after
// ten seconds of real time, or for a graph without video.
bool WaitUntilDecoded(IGraphBuilder* graph, double seconds);
} // namespace NDShowTest
