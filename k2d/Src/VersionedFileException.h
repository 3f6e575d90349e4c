#pragma once

#include <exception>
#include <string>
#include <utility>

// The chunk-file exceptions, caught by their base.
class CVersionedFileException : public std::exception
{
public:
    const char* what() const noexcept override;
};

// A read or write moved fewer bytes than asked, or a stored length does not fit where it goes.
class CExceptionEof : public CVersionedFileException
{
public:
    CExceptionEof() = default;
    // The file that ended, so that the player hears which one to reinstall.
    explicit CExceptionEof(std::string file) : m_file(std::move(file)) {}
    const char* what() const noexcept override;
    const std::string& GetFile() const { return m_file; }

private:
    std::string m_file;
};

// No file is open for the direction asked.
class CExceptionFileNotOpen : public CVersionedFileException
{
public:
    const char* what() const noexcept override;
};
