#include "maintenance/BR_EdtDlr.h"

#include "maintenance/BR_CntEdt.h"
#include "maintenance/ProfileForm.h"
#include "maintenance/Profiles.h"
#include "store/DM1.h"
#include "toolkit/Edits.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/WindowKeys.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brl {

namespace {

constexpr int DealerEditHelp = 465;

enum class Rule { Upper, Letters, Any };

struct FieldSpec {
    const char* name;
    int maxLength;
    Rule rule;
    const char* hint;
    QString DealerRow::*member;
};

// Every field of the window: its stored name, longest input, input rule and hint.
const FieldSpec DealerFields[] = {
    {"Name", 35, Rule::Upper, "Enter the dealership name", &DealerRow::Name},
    {"QelCode", 8, Rule::Upper, "Dealer code issued by Qel", &DealerRow::QelCode},
    {"DMVLicense", 11, Rule::Upper, "DMV License Number", &DealerRow::DMVLicense},
    {"Phone", 15, Rule::Any, "Phone number", &DealerRow::Phone},
    {"PhoneFax", 15, Rule::Any, "Fax number", &DealerRow::PhoneFax},
    {"AgencyId", 5, Rule::Upper, "Special code issued by agency", &DealerRow::AgencyId},
    {"Route", 5, Rule::Upper, "Inventory routing 0-4", &DealerRow::Route},
    {"SchedCode", 5, Rule::Upper, "Schedule for delivery", &DealerRow::SchedCode},
    {"County", 25, Rule::Upper, "Brastia county", &DealerRow::County},
    {"Address1", 30, Rule::Upper, "Shipping Address Line 1", &DealerRow::Address1},
    {"Address2", 30, Rule::Upper, "Shipping Address Line 2", &DealerRow::Address2},
    {"City", 18, Rule::Upper, "Shipping Address City", &DealerRow::City},
    {"State", 2, Rule::Letters, "Shipping Address State", &DealerRow::State},
    {"Zip", 10, Rule::Upper, "Shipping Address Zip Code", &DealerRow::Zip},
    {"MailAddress1", 30, Rule::Upper, "Mailing Address Line 1", &DealerRow::MailAddress1},
    {"MailAddress2", 30, Rule::Upper, "Mailing Address Line 2", &DealerRow::MailAddress2},
    {"MailCity", 20, Rule::Upper, "Mailing Address City", &DealerRow::MailCity},
    {"MailState", 2, Rule::Letters, "Mailing Address State", &DealerRow::MailState},
    {"MailZip", 10, Rule::Upper, "Mailing Address Zip Code", &DealerRow::MailZip},
};

QLineEdit* makeField(const FieldSpec& spec) {
    QLineEdit* field = nullptr;
    switch (spec.rule) {
    case Rule::Upper:
        field = new UpperEdit(spec.maxLength);
        break;
    case Rule::Letters:
        field = new LettersEdit(spec.maxLength);
        break;
    case Rule::Any:
        field = new QLineEdit;
        break;
    }
    field->setObjectName(QString::fromLatin1(spec.name));
    fitField(field, spec.maxLength, spec.maxLength);
    setHint(field, QString::fromLatin1(spec.hint));
    return field;
}

} // namespace

TfrmDlrEdit::TfrmDlrEdit(TDM1& dm, int dealerId, QWidget* parent)
    : EditWindow(parent), m_dm(dm),
      m_contacts(makeButton(QStringLiteral("Contact  Names"),
                            QStringLiteral("View/Edit contact names"), this)),
      m_previous(new QToolButton(this)), m_next(new QToolButton(this)) {
    setWindowTitle(QStringLiteral("Dealer Edit"));
    setObjectName(QStringLiteral("frmDlrEdit"));
    for (const FieldSpec& spec : DealerFields) {
        QLineEdit* field = makeField(spec);
        m_fields.insert(field->objectName(), field);
        watch(field);
    }
    const auto f = [this](const char* name) { return m_fields.value(QString::fromLatin1(name)); };

    auto* grid = new QGridLayout;
    addFieldRow(grid, QStringLiteral("&Name"), f("Name"));
    addFieldRow(grid, QStringLiteral("&Qel Code"),
                {f("QelCode"), buddyLabel(QStringLiteral("D&MV License"), f("DMVLicense")),
                 f("DMVLicense")});
    addFieldRow(grid, QStringLiteral("&Phone"),
                {f("Phone"), buddyLabel(QStringLiteral("Fa&x"), f("PhoneFax")), f("PhoneFax")});
    addFieldRow(grid, QStringLiteral("&Agency ID"), f("AgencyId"));
    addFieldRow(grid, QStringLiteral("&Route"), f("Route"));
    addFieldRow(grid, QStringLiteral("Sc&hed. Code"), f("SchedCode"));
    addFieldRow(grid, QStringLiteral("Co&unty"), f("County"));

    const auto addressGroup = [&f](const QString& title, const char* line1, const char* line2,
                                   const char* city, const char* state, const char* zip) {
        auto* box = new QGroupBox(title);
        auto* lines = new QGridLayout(box);
        lines->addWidget(f(line1), 0, 0, 1, 6);
        lines->addWidget(f(line2), 1, 0, 1, 6);
        lines->addWidget(buddyLabel(QStringLiteral("City"), f(city)), 2, 0);
        lines->addWidget(f(city), 2, 1);
        lines->addWidget(buddyLabel(QStringLiteral("State"), f(state)), 2, 2);
        lines->addWidget(f(state), 2, 3);
        lines->addWidget(buddyLabel(QStringLiteral("Zip"), f(zip)), 2, 4);
        lines->addWidget(f(zip), 2, 5);
        return box;
    };
    auto* addresses = new QHBoxLayout;
    addresses->addWidget(addressGroup(QStringLiteral("Shipping Address"), "Address1", "Address2",
                                      "City", "State", "Zip"));
    addresses->addWidget(addressGroup(QStringLiteral("Mailing Address"), "MailAddress1",
                                      "MailAddress2", "MailCity", "MailState", "MailZip"));

    m_previous->setArrowType(Qt::LeftArrow);
    m_next->setArrowType(Qt::RightArrow);
    m_previous->setObjectName(QStringLiteral("PriorButton"));
    m_next->setObjectName(QStringLiteral("NextButton"));
    setHint(m_previous, QStringLiteral("Previous dealer"));
    setHint(m_next, QStringLiteral("Next dealer"));
    connect(m_previous, &QToolButton::clicked, this, &TfrmDlrEdit::previous);
    connect(m_next, &QToolButton::clicked, this, &TfrmDlrEdit::next);
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(m_previous);
    navigator->addWidget(m_next);
    navigator->addStretch();
    navigator->addWidget(m_contacts);
    m_contacts->setObjectName(QStringLiteral("ContactsButton"));
    connect(m_contacts, &QPushButton::clicked, this, &TfrmDlrEdit::showContacts);

    auto* buttonColumn = new QVBoxLayout;
    const ProfileButtons buttons = addProfileButtons(this, buttonColumn, DealerEditHelp);
    auto* newButton = makeButton(QStringLiteral("&New"), QStringLiteral("Enter a new dealer"), this);
    auto* deleteButton =
        makeButton(QStringLiteral("&Delete"), QStringLiteral("Delete this dealer"), this);
    newButton->setObjectName(QStringLiteral("NewButton"));
    deleteButton->setObjectName(QStringLiteral("DeleteButton"));
    m_delete = deleteButton;
    buttonColumn->insertWidget(2, newButton);
    buttonColumn->insertWidget(3, deleteButton);
    buttonColumn->addStretch();
    connect(newButton, &QPushButton::clicked, this, &TfrmDlrEdit::newDealer);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmDlrEdit::deleteDealer);

    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addLayout(grid);
    fieldsColumn->addLayout(addresses);
    fieldsColumn->addLayout(navigator);
    fieldsColumn->addStretch();
    auto* layout = new QHBoxLayout(body());
    layout->addLayout(fieldsColumn, 1);
    layout->addLayout(buttonColumn);
    addSelectionControl(m_previous);
    addSelectionControl(m_next);
    addSelectionControl(m_contacts);
    setEditButtons(buttons.save, buttons.cancel, newButton, deleteButton);

    reloadOrder();
    const qsizetype start = m_order.indexOf(dealerId);
    if (!m_order.isEmpty()) {
        showDealer(start >= 0 ? int(start) : 0);
    } else {
        // Nothing to show: the window starts on a new dealer, saved only once typed into.
        m_row = NewDealer(m_dm.agency(), QDate::currentDate());
        showRow();
    }
    f("Name")->setFocus();
}

void TfrmDlrEdit::reloadOrder() {
    m_order.clear();
    for (const DealerRow& dealer : m_dm.dealers())
        m_order.append(dealer.DealerIdCode);
}

void TfrmDlrEdit::showDealer(int index) {
    m_index = index;
    m_row = m_dm.dealer(m_order.at(index)).value_or(DealerRow{});
    showRow();
    updateActions();
}

void TfrmDlrEdit::showRow() {
    for (const FieldSpec& spec : DealerFields)
        m_fields.value(QString::fromLatin1(spec.name))->setText(m_row.*spec.member);
}

DealerRow TfrmDlrEdit::rowFromFields() const {
    DealerRow row = m_row;
    for (const FieldSpec& spec : DealerFields)
        row.*spec.member = m_fields.value(QString::fromLatin1(spec.name))->text();
    return row;
}

void TfrmDlrEdit::newDealer() {
    m_returnTo = m_index;
    m_index = -1;
    m_row = NewDealer(m_dm.agency(), QDate::currentDate());
    showRow();
    setModified(true);
    m_fields.value(QStringLiteral("Name"))->setFocus();
}

bool TfrmDlrEdit::saveChanges() {
    DealerRow row = rowFromFields();
    if (const auto refusal = CheckDealer(row)) {
        messageBoxes().error(refusal->message);
        m_fields.value(refusal->focusField)->setFocus();
        return false;
    }
    m_dm.postDealer(row);
    m_row = row;
    reloadOrder();
    m_index = int(m_order.indexOf(row.DealerIdCode));
    return true;
}

void TfrmDlrEdit::cancelChanges() {
    if (m_index < 0 && m_returnTo >= 0 && m_returnTo < m_order.size()) {
        showDealer(m_returnTo);
        return;
    }
    showRow();
}

void TfrmDlrEdit::deleteDealer() {
    if (m_row.DealerIdCode == 0)
        return;
    if (m_dm.dealerHasGroups(m_row.DealerIdCode)) {
        messageBoxes().information(QStringLiteral("Cannot delete dealers with inventory assigned"));
        return;
    }
    if (!messageBoxes().yesNo(QStringLiteral("Delete ? ") + m_row.Name))
        return;
    m_dm.deleteDealer(m_row.DealerIdCode);
    const int was = m_index;
    reloadOrder();
    if (m_order.isEmpty()) {
        m_index = -1;
        m_returnTo = -1;
        m_row = NewDealer(m_dm.agency(), QDate::currentDate());
        showRow();
        updateActions();
        return;
    }
    showDealer(std::min(was, int(m_order.size()) - 1));
}

void TfrmDlrEdit::showContacts() {
    if (m_row.DealerIdCode == 0)
        return;
    TfrmContactEdit contacts(m_dm, m_row.DealerIdCode, m_fields.value(QStringLiteral("Name"))->text(),
                             this);
    contacts.exec();
}

void TfrmDlrEdit::previous() {
    if (m_index > 0)
        showDealer(m_index - 1);
}

void TfrmDlrEdit::next() {
    if (m_index >= 0 && m_index + 1 < m_order.size())
        showDealer(m_index + 1);
}

void TfrmDlrEdit::updateActions() {
    EditWindow::updateActions();
    const bool browsing = !isModified();
    // Only a stored row can be deleted.
    if (m_delete)
        m_delete->setEnabled(browsing && m_row.DealerIdCode != 0);
    m_previous->setEnabled(browsing && m_index > 0);
    m_next->setEnabled(browsing && m_index >= 0 && m_index + 1 < m_order.size());
    m_contacts->setEnabled(browsing && m_row.DealerIdCode != 0);
}

} // namespace brl
