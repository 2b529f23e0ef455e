#pragma once

#include <QString>

namespace korvale::test {

// A fresh temporary folder for one test, removed with the object.
QString makeTempDir();

} // namespace korvale::test
