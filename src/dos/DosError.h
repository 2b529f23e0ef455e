#pragma once

#include <stdexcept>
#include <string>

namespace korvale {

// DOS / Turbo Pascal error codes the program reasons with.
enum DosErrorCode : int {
    DosOk = 0,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosInvalidDrive = 15,
    DosReadError = 100,
    DosWriteError = 101,
    DosHardwareFailure = 162,
};

// The one mapping of errno values to DOS codes.
int DosErrorFromErrno(int err);

// An input/output error in the middle of a file that did open. It travels up to
// the running event handler, where the application shows it in an error box.
class IoError : public std::runtime_error
{
public:
    IoError(int code, const std::string &fileName);
    int code() const { return m_code; }
    const std::string &fileName() const { return m_fileName; }

private:
    int m_code;
    std::string m_fileName;
};

} // namespace korvale
