#pragma once

// The guide's files as the build made them (build/bin/guide), copied into a test's program
// folder so that its windows find the guide where the program's own do.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace guidetest {

inline QString builtGuide() { return QStringLiteral(SARVELON_GUIDE_DIR); }

inline bool copyGuide(const QString &appDirectory)
{
    const QDir from(builtGuide());
    const QString to = appDirectory + QStringLiteral("guide");
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    bool copied = false;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + from.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
        copied = true;
    }
    return copied;
}

} // namespace guidetest
