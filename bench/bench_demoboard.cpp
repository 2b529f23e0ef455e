// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the demo board generator at the size of a big board.
#include "BenchSupport.h"

#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosFile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace korvale;
using namespace korvale::bench;

int main(int argc, char **argv)
{
    const int users = argc > 1 ? std::atoi(argv[1]) : demo::DemoMaxUsers;
    const std::string root = "/tmp/korvale-bench-demo-" + std::to_string(::getpid());
    std::filesystem::create_directories(root);

    // The limit: writing a USERS.DAT of the same size once, whole, the way the
    // generator puts it in place (beside, flushed, renamed).
    const std::vector<char> bytes(static_cast<std::size_t>(users) * UserRecord::Size, 'u');
    const double writeOnce = medianSeconds(
        [&] {
            AtomicFileWriter out;
            out.open(root + "/USERS.DAT");
            for (std::size_t at = 0; at < bytes.size(); at += 4 << 20) {
                out.write(bytes.data() + at, std::min<std::size_t>(4 << 20, bytes.size() - at));
            }
            out.commit();
        },
        5);

    int run = 0;
    const double generate = medianSeconds(
        [&] {
            demo::DemoBoardOptions options;
            options.dir = root + "/b" + std::to_string(run++);
            options.users = users;
            options.seed = 1;
            if (demo::GenerateDemoBoard(options) != 0) {
                std::fprintf(stderr, "generation failed\n");
            }
        },
        5);
    std::printf("Demo board of %d users (%zu bytes of USERS.DAT)\n", users, bytes.size());
    printRatio("GenerateDemoBoard, whole board", generate, writeOnce, "write USERS.DAT once", 0);

    std::filesystem::remove_all(root);
    return 0;
}
