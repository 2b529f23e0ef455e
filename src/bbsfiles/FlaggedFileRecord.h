// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FixedRecord.h"

#include <cstdint>
#include <string>

namespace korvale {

// The layout of a flagged-files entry: kind, field name, offset, size.
#define KORVALE_FLAGGED_FILE_RECORD_FIELDS(X)                                                                \
    X(String, FlaggedName, 0, 13)                                                                            \
    X(I16, FlaggedConference, 13, 2)                                                                         \
    X(I32, FlaggedSize, 15, 4)                                                                               \
    X(I16, FlaggedArea, 19, 2)                                                                               \
    X(Flag, FlaggedFree, 21, 1)                                                                              \
    X(Byte, FlaggedSkip, 22, 1)

// One 23-byte entry of a user's flagged-files database FLAGS\<r+1>.DAT
// (Board::flaggedFiles).
class FlaggedFileRecord : public FixedRecord<23>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_FLAGGED_FILE_RECORD_FIELDS)
};

} // namespace korvale
