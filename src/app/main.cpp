#include "shell/BR_About.h"
#include "shell/BR_Main.h"
#include "shell/BrlApplication.h"
#include "shell/Emblem.h"
#include "shell/SingleInstance.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/QtMessageBoxes.h"

#include <QIcon>

int main(int argc, char* argv[]) {
    brl::BrlApplication app(argc, argv);

    QApplication::setWindowIcon(QIcon(brl::plateEmblem(64)));
    brl::QtMessageBoxes boxes;
    const brl::InstallMessageBoxes installed(boxes);

    brl::SingleInstance instance;
    if (int exitCode = 0; !brl::goOnAsOnlyCopy(instance, exitCode))
        return exitCode;

    // Shipped files sit beside the program; the data folder is known once the main window has
    // made it, so the start-up window reads from the program's own folder.
    brl::setWorkingDirs(brl::workingDirsFor(QCoreApplication::applicationDirPath(), {},
                                            QCoreApplication::applicationDirPath()));
    auto splash = std::make_unique<brl::TAboutBox>(brl::TAboutBox::Mode::StartUp);
    splash->show();
    QCoreApplication::processEvents();

    brl::TMain main;
    if (!main.initialise())
        return 1;
    QObject::connect(&instance, &brl::SingleInstance::activationRequested, &main,
                     &brl::TMain::bringToFront);
    main.showMaximized();
    splash.reset();
    return app.exec();
}
