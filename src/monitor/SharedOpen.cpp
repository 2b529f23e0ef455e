/*
 * Opens a file that a node may hold locked: the default 40 retries make 41 attempts with at most 4
 * seconds of waiting.
 */
#include "monitor/SharedOpen.h"

#include "shell/DosError.h"
#include "shell/Helpers.h"

namespace korvale {

int OpenWithRetries(DosFile &file, const std::string &path, ShareMode mode, CreateMode create, int retries)
{
    int code = file.open(path, mode, create);
    for (int retry = 0; code == DosAccessDenied && retry < retries; ++retry) {
        Delay(100);
        code = file.open(path, mode, create);
    }
    return code;
}

} // namespace korvale
