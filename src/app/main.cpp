#include "cli/CommandLine.h"
#include "cli/RunCommand.h"
#include "shell/BR_About.h"
#include "shell/BR_Main.h"
#include "shell/BrlApplication.h"
#include "shell/Emblem.h"
#include "shell/core/DatabaseSetting.h"
#include "shell/SingleInstance.h"
#include "toolkit/core/Dates.h"
#include "toolkit/core/Memory.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/QtMessageBoxes.h"

#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// "--database URL" or "--database=URL": the server for this run. nullopt when not given;
// `error` says why a given one cannot be used.
std::optional<QString> databaseArgument(const QStringList& arguments, QString& error) {
    std::optional<QString> url;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const QString& argument = arguments[k];
        if (argument == QLatin1String("--database")) {
            if (k + 1 >= arguments.size()) {
                error = QStringLiteral("--database needs the server's URL.");
                return std::nullopt;
            }
            url = arguments[++k];
        } else if (argument.startsWith(QLatin1String("--database="))) {
            url = argument.mid(11);
        }
    }
    return url;
}

} // namespace

int main(int argc, char* argv[]) {
    brl::settleLocalTimeZone();
    brl::keepFreedMemoryForReuse();
    // Answered before any window: an installed program can be checked without a display.
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--version") == 0) {
            std::printf("brlmb %s\n", BRL_VERSION);
            return 0;
        }
    }
    // A command runs its work without any window and ends with its exit status.
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    if (brl::isCommandLine(arguments))
        return brl::runCommandLine(argc, argv);

    brl::BrlApplication app(argc, argv);

    QApplication::setWindowIcon(QIcon(brl::plateEmblem(64)));
    brl::QtMessageBoxes boxes;
    const brl::InstallMessageBoxes installed(boxes);

    brl::SingleInstance instance;
    if (int exitCode = 0; !brl::goOnAsOnlyCopy(instance, exitCode))
        return exitCode;

    // The data folder is known once the main window has made it; the start-up window needs
    // only the shipped files (beside the program, or in share/brlmb once installed).
    brl::setWorkingDirs(brl::workingDirsFor(QCoreApplication::applicationDirPath(), {},
                                            brl::programFilesDir()));
    auto splash = std::make_unique<brl::TAboutBox>(brl::TAboutBox::Mode::StartUp);
    splash->show();
    QCoreApplication::processEvents();

    brl::TMain main;
    QString databaseError;
    if (const std::optional<QString> url = databaseArgument(arguments, databaseError)) {
        const std::optional<brl::DatabaseSetting> setting =
            brl::DatabaseSettingFromUrl(*url, databaseError);
        if (!setting) {
            brl::messageBoxes().error(QStringLiteral("--database: ") + databaseError);
            return 2;
        }
        main.overrideDatabase(*setting);
    } else if (!databaseError.isEmpty()) {
        brl::messageBoxes().error(databaseError);
        return 2;
    }
    if (!main.initialise())
        return 1;
    QObject::connect(&instance, &brl::SingleInstance::activationRequested, &main,
                     &brl::TMain::bringToFront);
    main.showMaximized();
    splash.reset();
    return app.exec();
}
