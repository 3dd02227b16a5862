#pragma once

#include <QApplication>

namespace brl {

// The application object. Every event goes through notify(), so an exception thrown from any
// slot or event handler ends here, is logged and shown, and the program goes on. A routine the
// clerk cancelled (Cancelled) passes quietly.
class BrlApplication : public QApplication {
    Q_OBJECT
public:
    BrlApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace brl
