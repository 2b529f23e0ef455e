// SPDX-License-Identifier: GPL-3.0-or-later
// PROTOCOL.CFG: the protocol names and the list the user form builds of them.
// Seeds: PROTOCOL.CFG

#include "FuzzBoard.h"

#include "bbsfiles/BbsConfig.h"
#include "usereditor/UserFormRules.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    return fuzz::ReadInput(board, "PROTOCOL.CFG", data, size, [&] {
        ProtocolNames protocols;
        ReadProtocolNames(board.files(), protocols);
        const auto names = ProtocolListNames(protocols);
        // The sysop picked the last protocol where the display showed none.
        ListReadBack(static_cast<int>(names.size()) - 1, -1, 0, 0, 255);
    });
}
