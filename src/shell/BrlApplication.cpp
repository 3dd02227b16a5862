#include "shell/BrlApplication.h"

#include "shell/UnexpectedError.h"
#include "store/LockWait.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/Progress.h"

namespace brl {

BrlApplication::BrlApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The title goes on message boxes and the task bar; window captions stay exactly as set.
    setApplicationName(QLatin1String(ApplicationTitle));
    setOrganizationName(QStringLiteral("Qel"));
}

bool BrlApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Cancelled&) {
        // The clerk stopped a long routine, which has undone its work: nothing to tell.
    } catch (const std::exception& e) {
        if (isTablesLockedError(e))
            HandleTablesLocked(errorText(e));
        else
            HandleUnexpectedError(errorText(e));
    } catch (...) {
        HandleUnexpectedError(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace brl
