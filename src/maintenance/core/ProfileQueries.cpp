/*
 * Reads and posts rows of the profile tables through the generic row helpers in store. Each call
 * runs directly on the connection the object was built with, and the only multi-statement write is
 * deleteDealer.
 */
#include "maintenance/core/ProfileQueries.h"

#include "store/PlainRows.h"
#include "store/Query.h"

namespace brl {

// The agency table has no key column but numbers its rows in the order they came: the first
// row is the lowest number.
std::optional<AgencyRow> ProfileQueries::agency() { return firstRow<AgencyRow>(m_connection); }
int ProfileQueries::postAgency(AgencyRow& row) { return postRow(m_connection, row); }

QList<DealerRow> ProfileQueries::dealers() {
    // Sorted by name, with the dealer code breaking ties between equal names.
    return selectRows<DealerRow>(m_connection, {}, {}, QStringLiteral("Name, DealerIdCode"));
}

std::optional<DealerRow> ProfileQueries::dealer(int dealerId) {
    return findRow<DealerRow>(m_connection, dealerId);
}

std::optional<DealerRow> ProfileQueries::dealerByQelCode(const QString& qelCode) {
    return firstRow<DealerRow>(m_connection, QStringLiteral("QelCode = ?"), {qelCode});
}

int ProfileQueries::postDealer(DealerRow& row) { return postRow(m_connection, row); }

// The existence test stops at the first matching group row.
bool ProfileQueries::dealerHasGroups(int dealerId) {
    Query q(m_connection, QStringLiteral("SELECT 1 FROM IvGroups WHERE IvDealerID = ? LIMIT 1"));
    q.bind(1, dealerId);
    return q.next();
}

// The dealer's contacts are deleted before the dealer, inside one transaction. If retryingWrites
// reruns the lambda, both deletes run again in a fresh transaction.
void ProfileQueries::deleteDealer(int dealerId) {
    // Run again whole when it lost against another workstation's write (on a server).
    retryingWrites(m_connection, [&] {
        Transaction transaction = m_connection.transaction();
        Query contacts(m_connection, QStringLiteral("DELETE FROM BRContct WHERE DealerID = ?"));
        contacts.bind(1, dealerId);
        contacts.exec();
        deleteRow<DealerRow>(m_connection, dealerId);
        transaction.commit();
    });
}

QList<ContactRow> ProfileQueries::contactsOfDealer(int dealerId) {
    return selectRows<ContactRow>(m_connection, QStringLiteral("DealerID = ?"), {dealerId});
}

int ProfileQueries::postContact(ContactRow& row) { return postRow(m_connection, row); }

void ProfileQueries::deleteContact(int contactId) {
    deleteRow<ContactRow>(m_connection, contactId);
}

std::optional<DMVRow> ProfileQueries::dmv() { return firstRow<DMVRow>(m_connection); }
int ProfileQueries::postDMV(DMVRow& row) { return postRow(m_connection, row); }

} // namespace brl
