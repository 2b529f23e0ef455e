#pragma once

#include "ForkedChild.h"

#include <string>

namespace korvale::test {

// Another Korvale on a board: a child process that holds the board's folder in
// the program folder, as a running Korvale does. The constructor returns once
// the claim is held.
class OtherKorvale
{
public:
    explicit OtherKorvale(const std::string &boardFolder);

    bool held() const { return m_child.ready(); }
    pid_t pid() const { return m_child.pid(); }

private:
    ForkedChild m_child;
};

} // namespace korvale::test
