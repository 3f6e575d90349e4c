#pragma once

#include <exception>

// The chunk-file exceptions, caught by their base. They carry no data.
class CVersionedFileException : public std::exception
{
public:
    const char* what() const noexcept override;
};

// A read or write moved fewer bytes than asked, or a stored length does not fit where it goes.
class CExceptionEof : public CVersionedFileException
{
public:
    const char* what() const noexcept override;
};

// No file is open for the direction asked.
class CExceptionFileNotOpen : public CVersionedFileException
{
public:
    const char* what() const noexcept override;
};
