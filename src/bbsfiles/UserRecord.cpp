/*
 * Expands the field table into one shared array of rows for layout().
 */
#include "bbsfiles/UserRecord.h"

namespace korvale {

const std::array<FieldLayoutRow, 61> &UserRecord::layout()
{
    static const std::array<FieldLayoutRow, 61> rows {{KORVALE_USER_RECORD_FIELDS(KORVALE_LAYOUT_ROW)}};
    return rows;
}

} // namespace korvale
