/*
 * Holds the rules a clerk's dealer or contact must meet before saving, and the starting values for
 * a new one.
 */
#include "maintenance/core/Profiles.h"

namespace brl {

// A missing name puts the focus on Name even when the code is also missing. Only a missing code
// puts the focus on QelCode.
std::optional<ProfileRefusal> CheckDealer(const DealerRow& dealer) {
    const bool hasName = !dealer.Name.trimmed().isEmpty();
    if (hasName && !dealer.QelCode.trimmed().isEmpty())
        return std::nullopt;
    return ProfileRefusal{QStringLiteral("Name and Qel Code are both required for\r"
                                         "automated inventory to work correctly"),
                          hasName ? QStringLiteral("QelCode") : QStringLiteral("Name")};
}

std::optional<ProfileRefusal> CheckContact(const ContactRow& contact) {
    if (!contact.Name.trimmed().isEmpty())
        return std::nullopt;
    return ProfileRefusal{QStringLiteral("Contact name is required"), QStringLiteral("Name")};
}

// With no agency row, VaultID is 0.
DealerRow NewDealer(const std::optional<AgencyRow>& agency, const QDate& today) {
    DealerRow dealer;
    dealer.VaultID = agency ? agency->AgencyIdCode : 0;
    dealer.InstallDate = today;
    return dealer;
}

// With no current contact, phone and fax start at their defaults.
ContactRow NewContact(int dealerId, const std::optional<ContactRow>& current) {
    ContactRow contact;
    contact.DealerID = dealerId;
    if (current) {
        contact.Phone = current->Phone;
        contact.FAX = current->FAX;
    }
    return contact;
}

} // namespace brl
