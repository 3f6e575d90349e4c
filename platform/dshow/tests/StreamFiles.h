#pragma once

// The media files of the stream tests: sound files written by libsndfile, videos by the sample world's
// writer, handed to the layer through its file reader as an archive would hand them.

#include "DShowLayer.h"
#include "SampleWorld.h"
#include "ToneFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

class CStreamFiles
{
public:
    CStreamFiles()
    {
        NDShow::SetFileReader(
            [this](const std::string& name, std::vector<std::uint8_t>& bytes)
            {
                auto it = m_files.find(name);
                if (it == m_files.end())
                    return false;
                bytes = it->second;
                return true;
            });
    }
    ~CStreamFiles() { NDShow::SetFileReader(nullptr); }
    CStreamFiles(const CStreamFiles&) = delete;
    CStreamFiles& operator=(const CStreamFiles&) = delete;

    void Add(const std::string& name, std::vector<std::uint8_t> bytes) { m_files[name] = std::move(bytes); }

    // The bytes of NSampleWorld::WriteVideo, written once a program run for each set of arguments.
    static const std::vector<std::uint8_t>& Video(int seconds, int width, int height, bool tone)
    {
        static std::map<std::string, std::vector<std::uint8_t>> written;
        const std::string key = std::to_string(seconds) + "_" + std::to_string(width) + "_" + std::to_string(height) +
                                (tone ? "_tone" : "");
        auto it = written.find(key);
        if (it != written.end())
            return it->second;
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vendral_video_" + std::to_string(::getpid()) + key + ".wmv");
        NSampleWorld::WriteVideo(path, seconds, width, height, tone);
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(path);
        return written[key] = std::move(bytes);
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> m_files;
};
