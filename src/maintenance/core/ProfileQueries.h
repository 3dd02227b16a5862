#pragma once

#include "store/Rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace brl {

class Connection;

// The reads and posts of the profile tables (agency, dealers, contacts, DMV): no rules, plain
// SQL on the logged-on connection. Short-lived: make one where it is used.
class ProfileQueries {
public:
    explicit ProfileQueries(Connection& connection) : m_connection(connection) {}

    std::optional<AgencyRow> agency(); // the profile is the first row
    int postAgency(AgencyRow& row);

    QList<DealerRow> dealers(); // by name
    std::optional<DealerRow> dealer(int dealerId);
    std::optional<DealerRow> dealerByQelCode(const QString& qelCode); // first match, exact
    int postDealer(DealerRow& row);
    bool dealerHasGroups(int dealerId);
    // Removes the dealer and every contact of it, all or nothing.
    void deleteDealer(int dealerId);

    QList<ContactRow> contactsOfDealer(int dealerId); // by contact id
    int postContact(ContactRow& row);
    void deleteContact(int contactId);

    std::optional<DMVRow> dmv(); // the first row
    int postDMV(DMVRow& row);

private:
    Connection& m_connection;
};

} // namespace brl
