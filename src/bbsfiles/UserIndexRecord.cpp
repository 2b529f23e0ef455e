#include "bbsfiles/UserIndexRecord.h"

#include "bbsfiles/UserRecord.h"

namespace korvale {

UserIndexRecord UserIndexRecord::fromUser(const UserRecord &user)
{
    UserIndexRecord entry;
    entry.set(IndexName, user.get(UserRecord::UserName));
    entry.set(IndexLastDate, user.get(UserRecord::LastDate));
    entry.set(IndexLevel, static_cast<std::uint8_t>(user.get(UserRecord::SecurityLevel) & 0xff));
    return entry;
}

} // namespace korvale
