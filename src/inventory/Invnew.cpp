/*
 * Receives vault batches one after another in a modal dialog, with no fixed number of batches. The
 * series combo is filled from the template rows. Choosing a series loads its row, shows its serial
 * masks and turns the serial and quantity fields on. Save is enabled only when ReceiptSaveEnabled
 * accepts the series, both serials and the quantity. Serials are checked when a field is left by
 * keyboard or mouse, or when a scanner's Enter arrives. Save calls receive, which runs
 * ReceiveBatch as long work; on success it emits received and clears the fields for the next
 * batch. Every way of closing passes through done, which may ask to save what was typed.
 */
#include "inventory/Invnew.h"

#include "inventory/core/Receiving.h"
#include "inventory/core/Serials.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "toolkit/ActOnce.h"
#include "toolkit/Edits.h"
#include "toolkit/Help.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ProfileForm.h"
#include "toolkit/WindowKeys.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace brl {

namespace {

// The help context passed to showHelpContext by the Help button.
constexpr int ReceivingHelp = 1210;

// Picks the refusal wording by field: true for Beginning Serial, false for Ending Serial.
QString notMatching(bool beginning) {
    return beginning ? QStringLiteral("The beginning serial does not match the required format.")
                     : QStringLiteral("The ending serial does not match the required format.");
}

} // namespace

TInvNewForm::TInvNewForm(TDM1& dm, const QString& clerk, int templateId, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_clerk(clerk), m_series(new LookupCombo(this)),
      m_beginning(new UpperEdit(SerialLength, this)), m_ending(new UpperEdit(SerialLength, this)),
      m_quantity(new DigitEdit(6, this)), m_beginMask(new QLabel(this)),
      m_endMask(new QLabel(this)), m_units(new QLabel(this)), m_received(new QLabel(this)),
      m_status(new QStatusBar(this)) {
    setWindowTitle(QStringLiteral("New Vault Inventory"));
    setObjectName(QStringLiteral("InvNewForm"));

    m_series->setObjectName(QStringLiteral("SeriesCombo"));
    m_series->setMaxVisibleItems(12);
    m_series->setMinimumContentsLength(30);
    m_series->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // One choice per template row; the clerk sees IvDescription, and the key is TemplateIdCode,
    // which chooseSeries reads back through currentKey.
    for (const TemplateRow& row : m_dm.templates())
        m_series->addChoice(row.IvDescription, row.TemplateIdCode);
    m_beginning->setObjectName(QStringLiteral("BeginningSerial"));
    m_ending->setObjectName(QStringLiteral("EndingSerial"));
    m_quantity->setObjectName(QStringLiteral("Quantity"));
    m_beginMask->setObjectName(QStringLiteral("BeginMask"));
    m_endMask->setObjectName(QStringLiteral("EndMask"));
    m_units->setObjectName(QStringLiteral("Units"));
    const QFontMetrics metrics(font());
    // Both serial edits are eleven 'W' advances wide, since 'W' is about the widest letter; at 10
    // px per 'W' that is 110 px.
    for (QLineEdit* edit : {m_beginning, m_ending})
        edit->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('W')) * 11);
    m_quantity->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('0')) * 8 + 12);
    // Each mask label is at least as wide as a serial edit, so the mask beside it lines up.
    for (QLabel* mask : {m_beginMask, m_endMask})
        mask->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('W')) * 11);
    setHint(m_series, QStringLiteral("Select inventory series to be received"));
    setHint(m_beginning, QStringLiteral("Enter beginning serial number"));
    setHint(m_ending, QStringLiteral("Enter the ending serial number"));
    setHint(m_quantity, QStringLiteral("Enter quantity to be received"));

    m_save = makeButton(QStringLiteral("&Save"), QStringLiteral("Save current changes"), this);
    auto* help = makeButton(QStringLiteral("&Help"), QStringLiteral("Display help information"), this);
    m_exit = makeButton(QStringLiteral("E&xit"), QStringLiteral("Close this screen"), this);
    m_save->setObjectName(QStringLiteral("SaveButton"));
    help->setObjectName(QStringLiteral("HelpButton"));
    m_exit->setObjectName(QStringLiteral("ExitButton"));
    ActOnce::connect(m_save, this, [this] { save(); });
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(ReceivingHelp, this); });
    connect(m_exit, &QPushButton::clicked, this, &TInvNewForm::exit);

    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel(QStringLiteral("Se&ries"), m_series), 0, 0);
    grid->addWidget(m_series, 0, 1, 1, 2);
    grid->addWidget(buddyLabel(QStringLiteral("&Beginning Serial"), m_beginning), 1, 0);
    grid->addWidget(m_beginning, 1, 1);
    grid->addWidget(m_beginMask, 1, 2);
    grid->addWidget(buddyLabel(QStringLiteral("&Ending Serial"), m_ending), 2, 0);
    grid->addWidget(m_ending, 2, 1);
    grid->addWidget(m_endMask, 2, 2);
    grid->addWidget(buddyLabel(QStringLiteral("&Quantity"), m_quantity), 3, 0);
    grid->addWidget(m_quantity, 3, 1, Qt::AlignLeft);
    grid->addWidget(m_units, 3, 2);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(help);
    buttons->addWidget(m_exit);
    buttons->addStretch();
    m_received->setObjectName(QStringLiteral("ReceivedLabel"));
    m_received->setWordWrap(true);
    m_received->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* fields = new QVBoxLayout;
    fields->addLayout(grid);
    fields->addWidget(m_received);
    fields->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(m_status);
    m_status->setSizeGripEnabled(false);
    // Both key callbacks go through exit, so they reach done and its save prompt.
    new WindowKeys(this, [this] { exit(); }, [this] { exit(); });
    // After WindowKeys, so a scanner's Enter is seen before it moves the focus on.
    new ScanEnter(m_beginning, [this] { return scanned(m_beginning); });
    new ScanEnter(m_ending, [this] { return scanned(m_ending); });
    new StatusHints(this, m_status);

    // currentIndexChanged fires on any change, including setCurrentKey below. activated fires only
    // on a choice by the clerk, so only that choice marks the form as typed.
    connect(m_series, &QComboBox::currentIndexChanged, this, &TInvNewForm::chooseSeries);
    connect(m_series, &QComboBox::activated, this, [this] { m_typed = true; });
    // textChanged also fires for setText from scanned and receive, so Save is re-judged on every
    // change. textEdited fires only for typing, which is what sets m_typed.
    for (QLineEdit* edit : {m_beginning, m_ending, static_cast<QLineEdit*>(m_quantity)}) {
        connect(edit, &QLineEdit::textChanged, this, &TInvNewForm::updateSave);
        connect(edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    }
    // Only these three fields are watched, for the FocusOut handling in eventFilter; the quantity
    // field is not.
    for (QWidget* watched : {static_cast<QWidget*>(m_series), static_cast<QWidget*>(m_beginning),
                             static_cast<QWidget*>(m_ending)})
        watched->installEventFilter(this);

    // A templateId of 0 becomes an invalid key, so no series is chosen and the fields stay
    // disabled until one is picked.
    m_series->setCurrentKey(templateId ? QVariant(templateId) : QVariant());
    // Called directly so the masks, tooltip and enabled fields match the starting key before the
    // dialog shows.
    chooseSeries();
    m_series->setFocus();
}

QLineEdit* TInvNewForm::quantity() const { return m_quantity; }

void TInvNewForm::chooseSeries() {
    const QVariant key = m_series->currentKey();
    // No valid key, or no row for it, leaves m_template empty; the rest of the form treats empty
    // as no series.
    m_template = key.isValid() ? m_dm.templateRow(key.toInt()) : std::nullopt;
    const bool chosen = m_template.has_value();
    m_beginMask->setText(chosen ? m_template->IvBeginTemplate : QString());
    m_endMask->setText(chosen ? m_template->IvEndTemplate : QString());
    m_units->setText(chosen ? QStringLiteral("(Units)") : QString());
    m_quantity->setToolTip(chosen ? QStringLiteral("1 to %1").arg(MaxReceiptQuantity) : QString());
    for (QWidget* field : {static_cast<QWidget*>(m_beginning), static_cast<QWidget*>(m_ending),
                           static_cast<QWidget*>(m_quantity)})
        field->setEnabled(chosen);
    updateSave();
}

void TInvNewForm::updateSave() {
    // m_saving keeps Save off for the whole receive, even though the field text still changes.
    m_save->setEnabled(!m_saving && ReceiptSaveEnabled(m_template, m_beginning->text(),
                                                       m_ending->text(), m_quantity->value()));
}

bool TInvNewForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving a field by the keyboard or the mouse; not another window taking the focus.
        const bool left = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                          || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason
                          || reason == Qt::OtherFocusReason;
        // For a series of type "Q", a forward Tab out of the series skips both serials and lands
        // on Quantity. It is deferred with a zero timer so it runs after Qt has already moved the
        // focus in tab order; Backtab is not redirected.
        if (left && watched == m_series && m_template && m_template->IvType == QLatin1String("Q")
            && reason == Qt::TabFocusReason)
            QTimer::singleShot(0, m_quantity, [this] { m_quantity->setFocus(); });
        else if (left && !m_saving && (watched == m_beginning || watched == m_ending)
                 && focusWidget() != m_exit)
            checkSerialLeft(static_cast<QLineEdit*>(watched));
    }
    // The event is always passed on; the filter only reacts and never consumes it.
    return QDialog::eventFilter(watched, event);
}

void TInvNewForm::checkSerialLeft(QLineEdit* field) {
    // An empty field is not checked. Neither is a hidden dialog, so closing does not raise the
    // message.
    if (!m_template || field->text().isEmpty() || !isVisible())
        return;
    if (SerialFitsTemplate(field->text(), m_template->IvBeginTemplate, m_template->IvEndTemplate,
                           m_template->IvTagType))
        return;
    // After the message the focus is sent back to the field with a zero timer, because the move
    // the clerk started is still under way.
    messageBoxes().information(notMatching(field == m_beginning));
    // The focus is moving on; it comes back once the move is done.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

bool TInvNewForm::scanned(QLineEdit* field) {
    // With no series or no text, Enter is not treated as a refusal and goes on as usual.
    if (!m_template || field->text().isEmpty())
        return false;
    if (!SerialFitsTemplate(field->text(), m_template->IvBeginTemplate, m_template->IvEndTemplate,
                            m_template->IvTagType)) {
        // Refused where it was read: the clerk scans again over the selected text.
        messageBoxes().information(ScanRefusalText(*m_template, field == m_beginning));
        field->setFocus();
        field->selectAll();
        return true;
    }
    // Only a good ending serial fills Quantity, counted from the two serials. m_typed is set
    // because setText does not raise textEdited.
    if (field == m_ending) {
        const std::optional<int> count =
            ReceiptQuantityBetween(*m_template, m_beginning->text(), m_ending->text());
        if (count) {
            m_quantity->setText(QString::number(*count));
            m_typed = true;
        } else {
            // When no count can be worked out, Quantity keeps its value and only the status bar
            // says why.
            m_status->showMessage(
                QStringLiteral("The ending serial cannot be counted from the beginning serial"));
        }
    }
    return false; // Enter goes on to the next field: Ending Serial, then Quantity
}

QWidget* TInvNewForm::control(ReceiptField field) const {
    switch (field) {
    case ReceiptField::Series:
        return m_series;
    case ReceiptField::BeginningSerial:
        return m_beginning;
    case ReceiptField::EndingSerial:
        return m_ending;
    case ReceiptField::Quantity:
        return m_quantity;
    }
    // Reached only for a value outside the listed enumerators.
    return nullptr;
}

// The agency of the first agency row; 0 when the table has none.
int TInvNewForm::agencyId() {
    const std::optional<AgencyRow> agency = firstRow<AgencyRow>(m_dm.connection());
    return agency ? agency->AgencyIdCode : 0;
}

bool TInvNewForm::save() {
    // Checked again so a call while Save would be disabled does nothing and returns false.
    if (!ReceiptSaveEnabled(m_template, m_beginning->text(), m_ending->text(), m_quantity->value()))
        return false;
    return receive();
}

bool TInvNewForm::receive() {
    // The inputs are copied before the work starts, so the worker uses fixed values. A series must
    // be chosen: save checks this through ReceiptSaveEnabled, and done checks m_template.
    const TemplateRow series = *m_template;
    const QString beginning = m_beginning->text();
    const QString ending = m_ending->text();
    const int count = m_quantity->value();
    const int agency = agencyId();
    ReceiptOutcome outcome;
    // Set before the work so done ignores closes, and focus checks and Save stay off while the
    // receipt runs.
    m_saving = true;
    bool finished = false;
    try {
        TLongWork work(this, QStringLiteral("Receiving inventory..."));
        work.disable({m_series, m_beginning, m_ending, m_quantity, m_save, m_exit});
        finished = work.run([&](const Progress& progress) {
            outcome = ReceiveBatch(m_dm, series, beginning, ending, count, m_clerk, agency,
                                   progress);
        });
    } catch (...) {
        // On an exception the flag is cleared and Save re-judged before the exception goes on, so
        // the form is usable again.
        m_saving = false;
        updateSave();
        throw;
    }
    m_saving = false;
    if (!finished) { // cancelled: nothing was written
        updateSave();
        return false;
    }
    // A refusal keeps everything typed and puts the focus on the field the refusal names.
    if (outcome.refusal) {
        updateSave();
        messageBoxes().information(outcome.refusal->message);
        control(outcome.refusal->field)->setFocus();
        return false;
    }
    m_lastMasterId = outcome.masterId;
    m_received->setText(ReceivedText(series, beginning, ending, count));
    emit received(outcome.masterId);
    // After a receipt the serials are emptied and Quantity reset to "0", while the series stays
    // for the next batch. m_typed is cleared so closing does not ask to save.
    m_beginning->clear();
    m_ending->clear();
    m_quantity->setText(QStringLiteral("0"));
    m_typed = false;
    updateSave();
    m_series->setFocus();
    return true;
}

void TInvNewForm::done(int result) {
    // Every way of closing comes through here: Exit, Esc, Alt+X, the title bar.
    if (m_saving)
        return;
    // Yes with a series chosen receives first, and a refusal keeps the window open. Yes with no
    // series closes without receiving. No closes and drops the input. Cancel keeps the window.
    if (m_typed) {
        switch (messageBoxes().yesNoCancel(QStringLiteral("Save changes ?"))) {
        case Answer::Yes:
            // A refused receipt keeps the window, so what was typed is not lost; with no series
            // chosen there is nothing to receive.
            if (m_template && !receive())
                return;
            break;
        case Answer::No:
            break;
        case Answer::Cancel:
            return;
        }
    }
    QDialog::done(result);
}

} // namespace brl
