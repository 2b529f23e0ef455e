#pragma once

#include "bbsfiles/FixedRecord.h"

#include <cstdint>
#include <string>

namespace korvale {

// One 23-byte entry of a user's flagged-files database FLAGS\<r+1>.DAT.
class FlaggedFileRecord : public FixedRecord<23>
{
public:
    static constexpr StringField FlaggedName {0, 12};
    static constexpr I16Field FlaggedConference {13};
    static constexpr I32Field FlaggedSize {15};
    static constexpr I16Field FlaggedArea {19};
    static constexpr FlagField FlaggedFree {21};
    static constexpr ByteField FlaggedSkip {22};
};

// The flagged-files database of the user at 0-based record number r.
inline std::string FlaggedFilesPath(const std::string &bbsDir, std::int32_t record)
{
    return bbsDir + "FLAGS\\" + std::to_string(record + 1) + ".DAT";
}

} // namespace korvale
