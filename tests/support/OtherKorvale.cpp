#include "OtherKorvale.h"

#include "dos/DosError.h"
#include "dos/FolderClaim.h"

namespace korvale::test {

OtherKorvale::OtherKorvale(const std::string &boardFolder)
{
    // The child never comes back from start(): the claim lives as long as it.
    FolderClaim claim;
    m_child.start([&]() { return claim.claim(boardFolder) == DosOk; });
}

} // namespace korvale::test
