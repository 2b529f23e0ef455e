// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small readers the tool tests share: whole files, their records, and the
// line form of a DSZ-style transfer log.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

namespace korvale::test {

inline QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

inline QByteArray readWhole(const std::string &path)
{
    return readWhole(QString::fromStdString(path));
}

template <class Record> std::vector<Record> recordsOf(const QByteArray &bytes)
{
    std::vector<Record> out(static_cast<std::size_t>(bytes.size()) / Record::Size);
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::memcpy(out[i].data(), bytes.constData() + i * Record::Size, Record::Size);
    }
    return out;
}

// kind letter, size, speed " bps ", cps " cps ", errors and blocks, the file with
// its folder, and the serial number or -1. Captures: 1 kind, 2 size, 3 cps,
// 4 folder, 5 name, 6 serial.
inline const QRegularExpression &dszLinePattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^([zZhHeELR]) +([0-9]+) +[0-9]+ bps  ?([0-9]+) cps .* (\\S*[\\\\/])(\\S+) (-1|[0-9]+)$"));
    return re;
}

// The lines of a CR LF text file, without their line ends; false when a line
// ends without CR or the text does not end with a line end.
inline bool dosLines(const QByteArray &text, QList<QByteArray> &lines)
{
    lines.clear();
    if (text.isEmpty()) {
        return true;
    }
    if (!text.endsWith("\r\n")) {
        return false;
    }
    const QList<QByteArray> parts = text.split('\n');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].endsWith('\r')) {
            return false;
        }
        lines.append(parts[i].chopped(1));
    }
    return true;
}

} // namespace korvale::test
