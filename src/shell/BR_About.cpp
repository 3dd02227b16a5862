/*
 * Builds the About box, which is also the start-up window, from a small file of numbered strings
 * beside the program and an optional credits file. The constructor has StringTable::load read the
 * strings once, before any label is filled. read then looks each id up, reports a missing table or
 * id in an error box and leaves that label empty. Mode sets the title and whether the OK button
 * shows.
 */
#include "shell/BR_About.h"

#include "shell/Emblem.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ScrollingStrip.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int ProductNameString = 19000;
constexpr int CaptionString = 19001;
constexpr int VersionString = 19002;
constexpr int CommentsString = 19004;

QString stringFile() { return workingDirs().ProgramDir + QLatin1String("BRLMBSR.DLL"); }
QString creditsFile() { return workingDirs().ProgramDir + QLatin1String("PoweredBy.Txt"); }

} // namespace

// m_loaded is set from the open before the table is cleared, so a failed load leaves an empty
// table that string() reports as not initialized.
bool StringTable::load(const QString& fileName) {
    QFile file(fileName);
    m_loaded = file.open(QIODevice::ReadOnly | QIODevice::Text);
    m_strings.clear();
    if (!m_loaded)
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A line counts only when a number stands before its first '='. A line of the form
        // '=text', a line with no '=' or a key that is not a number is skipped. For "7 = Agency"
        // the key is 7 and the text is " Agency", with its leading space kept. Texts are cut to
        // 100 characters, and a repeated id keeps the later text.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int id = line.left(equals).trimmed().toInt(&ok);
        if (equals > 0 && ok)
            m_strings.insert(id, line.mid(equals + 1).left(100));
    }
    return true;
}

QString StringTable::string(int id, QString* failure) const {
    if (!m_loaded) {
        *failure = QStringLiteral("String resource table not initialized.");
        return {};
    }
    const auto found = m_strings.constFind(id);
    if (found == m_strings.constEnd()) {
        *failure = QStringLiteral("String resource %1 not found.").arg(id);
        return {};
    }
    return *found;
}

TAboutBox::TAboutBox(Mode mode, QWidget* parent)
    : QDialog(parent), m_product(new QLabel(this)), m_version(new QLabel(this)),
      m_comments(new QLabel(this)) {
    setObjectName(QStringLiteral("AboutBox"));
    // A failed load is reported here, and each read below then also reports that the table is not
    // initialized.
    if (!m_strings.load(stringFile()))
        messageBoxes().error(QStringLiteral("Unable to load ") + stringFile());

    auto* picture = new QLabel(this);
    picture->setPixmap(plateEmblem(160));
    QFont large = m_product->font();
    large.setPointSize(14);
    large.setBold(true);
    m_product->setFont(large);
    m_product->setText(read(ProductNameString));
    m_version->setText(read(VersionString));
    m_comments->setText(read(CommentsString));
    m_comments->setWordWrap(true);
    m_comments->setMinimumWidth(380);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(m_product);
    layout->addWidget(m_version);
    layout->addWidget(m_comments);

    // The credit strip is added only when the credits file opens; its lines run as one text,
    // joined by five spaces.
    QFile credits(creditsFile());
    if (credits.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&credits);
        while (!in.atEnd())
            m_credits.append(in.readLine());
        auto* strip = new ScrollingStrip(this);
        strip->setObjectName(QStringLiteral("CreditStrip"));
        strip->stop();
        strip->setText(m_credits.join(QStringLiteral("     ")));
        strip->start();
        m_creditStrip = strip;
        layout->addWidget(m_creditStrip);
    }
    layout->addWidget(buttons);

    // No border icons: the start-up window goes by itself, the About box by its OK button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (mode == Mode::StartUp) {
        setWindowTitle(QStringLiteral("Loading Agency Application"));
        buttons->hide();
    } else {
        setWindowTitle(QStringLiteral("About ") + read(CaptionString));
    }
    // The fixed-size constraint makes the dialog take its layout's size hint and keep it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Shows the failure, if any, and still returns the text, which is empty in that case, so callers
// always get a string.
QString TAboutBox::read(int id) const {
    QString failure;
    const QString text = m_strings.string(id, &failure);
    if (!failure.isEmpty())
        messageBoxes().error(failure);
    return text;
}

QString TAboutBox::productName() const { return m_product->text(); }
QString TAboutBox::version() const { return m_version->text(); }
QString TAboutBox::comments() const { return m_comments->text(); }

} // namespace brl
