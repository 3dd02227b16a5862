#pragma once

#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;

namespace brl {

// The About box's texts: a small string table of our own beside the program ("BRLMBSR.DLL",
// lines "number=text"), read when the box is created.
class StringTable {
public:
    // False when the file cannot be read.
    bool load(const QString& fileName);
    bool isLoaded() const { return m_loaded; }
    // The string, or the message that says why there is none, in `failure`.
    QString string(int id, QString* failure) const;

private:
    bool m_loaded = false;
    QHash<int, QString> m_strings;
};

// The About box; also the start-up window shown while the main window is built.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    enum class Mode { StartUp, FromHelpMenu };

    explicit TAboutBox(Mode mode, QWidget* parent = nullptr);

    QString productName() const;
    QString version() const;
    QString comments() const;
    QStringList credits() const { return m_credits; }

private:
    QString read(int id) const;

    StringTable m_strings;
    QLabel* m_product;
    QLabel* m_version;
    QLabel* m_comments;
    QWidget* m_creditStrip = nullptr;
    QStringList m_credits;
};

} // namespace brl
