#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace brl {

class TDM1;

// Checking a shipment before it is sealed: the shipping clerk scans every item of the dealers'
// groups being packed (their unprinted groups), and each scan is accepted or refused with the
// reason. Nothing is written to the tables; the outcome is which dealers' lists are checked.
class TPackCheck {
public:
    struct Group {
        qint64 groupId = 0;
        qint64 dealerId = 0;
        QString dealerName;
        QString description;
        QString serialBeg;
        QString serialEnd;
        int expected = 0; // its items in "S" (Shipped), the ones to pack
        int scanned = 0;
    };

    enum class Verdict { Accepted, AlreadyScanned, NotFound, OtherDealer, OtherGroup, WrongStatus };

    struct Scan {
        Verdict verdict = Verdict::NotFound;
        QString message;    // what the clerk reads
        int group = -1;     // the index of the group in groups() the item counted for
    };

    // Reads the unprinted groups of the named dealers (names as the packing list has them) and
    // the number of their items to pack.
    TPackCheck(TDM1& dm, const QStringList& dealers);

    // One scanned serial (blanks around it ignored, case as scanned is made upper).
    Scan scan(const QString& serial);

    const std::vector<Group>& groups() const { return m_groups; }
    int expected() const;
    int scanned() const;
    // Every item of every group scanned (and there is something to check).
    bool complete() const;
    // Dealers whose every group is scanned in full.
    QSet<qint64> checkedDealers() const;

private:
    TDM1& m_dm;
    std::vector<Group> m_groups;
    QSet<qint64> m_scannedItems;
};

} // namespace brl
