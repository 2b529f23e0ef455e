// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/LoggingGui.h"

#include "dos/Diagnostics.h"

// Info and debug lines are off unless a rule switches them on.
Q_LOGGING_CATEGORY(lcKorvaleFiles, "korvale.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKorvaleIndex, "korvale.index", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKorvaleNodes, "korvale.nodes", QtWarningMsg)

namespace korvale {

namespace {

// Maps an area to its category; Files leaves the switch and shares the final return, which also
// gives a value outside the enumeration a category.
const QLoggingCategory &categoryOf(LogArea area)
{
    switch (area) {
    case LogArea::Index:
        return lcKorvaleIndex();
    case LogArea::Nodes:
        return lcKorvaleNodes();
    case LogArea::Files:
        break;
    }
    return lcKorvaleFiles();
}

} // namespace

void InstallLoggingGui()
{
    LogSink sink;
    sink.enabled = [](LogArea area, LogLevel level) {
        const QLoggingCategory &category = categoryOf(area);
        // Any level other than Debug counts as info, here and in write below, so the check and the
        // output agree.
        return level == LogLevel::Debug ? category.isDebugEnabled() : category.isInfoEnabled();
    };
    sink.write = [](LogArea area, LogLevel level, const std::string &line) {
        // The length is passed along, so the line need not end at a null byte.
        const QString text = QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
        const QMessageLogger logger;
        if (level == LogLevel::Debug) {
            logger.debug(categoryOf(area)).noquote() << text;
        } else {
            logger.info(categoryOf(area)).noquote() << text;
        }
    };
    // The sink is moved away here, so both callbacks must be set before.
    SetLogSink(std::move(sink));
}

void EnableVerboseLoggingGui()
{
    // A rule without a level covers debug and info alike, and the pattern matches all three
    // categories.
    QLoggingCategory::setFilterRules(QStringLiteral("korvale.*=true"));
}

} // namespace korvale
