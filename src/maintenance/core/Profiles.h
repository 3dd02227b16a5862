#pragma once

#include "store/Rows.h"

#include <QDate>
#include <QString>

#include <optional>

namespace brl {

// Why a profile cannot be saved, and the field the clerk should be put back into.
struct ProfileRefusal {
    QString message;
    QString focusField; // a field name of the row
};

// A dealer needs its name and its host code: orders and address lines from the host find the
// dealer by that code.
std::optional<ProfileRefusal> CheckDealer(const DealerRow& dealer);

// A contact needs a name.
std::optional<ProfileRefusal> CheckContact(const ContactRow& contact);

// A dealer entered by a clerk: it belongs to the agency's vault and was installed today.
DealerRow NewDealer(const std::optional<AgencyRow>& agency, const QDate& today);

// A new contact of a dealer starts with the phone and fax of the contact that was current, who
// usually shares the dealership's switchboard.
ContactRow NewContact(int dealerId, const std::optional<ContactRow>& current);

} // namespace brl
