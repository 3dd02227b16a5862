/*
 * Opens a file with the desktop's default handler, or for the "print" verb (in any case) hands it
 * to lp, resolving the path against the folder.
 */
#include "shell/ShellRun.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace brl {

void ShellRun(const QString& verb, const QString& file, const QString& parameters,
              const QString& folder) {
    const QString path = QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(file);
    if (verb.compare(QLatin1String("print"), Qt::CaseInsensitive) == 0) {
        QStringList arguments = QProcess::splitCommand(parameters);
        // "--" ends the options, so a path beginning with '-' is not taken as an lp option.
        arguments << QStringLiteral("--") << path;
        QProcess::startDetached(QStringLiteral("lp"), arguments, folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace brl
