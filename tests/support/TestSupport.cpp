#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace korvale::test {

QString makeTempDir()
{
    static QTemporaryDir root;
    static int counter = 0;
    const QString dir = root.path() + QStringLiteral("/t%1").arg(++counter);
    QDir().mkpath(dir);
    return dir;
}

} // namespace korvale::test
