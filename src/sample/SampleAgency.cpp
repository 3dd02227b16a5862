/*
 * Builds a sample agency by simulating fortnights of work through the program's own routines.
 * BuildSampleAgency checks the target, builds in a sibling ".building" folder, adds the first
 * clerk and renames the folder into place; on any exception it removes the folder instead.
 * SampleBuilder opens the tables and posts an agency and two DMV offices. It then adds thirty
 * dealers from a generated host address file and eight series templates. For each round it runs
 * workRound at clock times set through WorkClock: status batches, discrepancy reports, order
 * import, receiving, order processing, packing lists, returns and damage. Apart from the trainer
 * password, every random choice comes from the seeded Dice, so equal options give equal data.
 */
#include "sample/SampleAgency.h"
#include "sample/SampleQueries.h"

#include "host/core/AddressFile.h"
#include "host/core/HostFiles.h"
#include "host/core/StatusBatch.h"
#include "inventory/core/OrderImport.h"
#include "inventory/core/PurchaseOrderQueries.h"
#include "inventory/core/PurchaseOrders.h"
#include "inventory/core/DealerStatus.h"
#include "inventory/core/Receiving.h"
#include "inventory/core/Serials.h"
#include "inventory/core/Templates.h"
#include "inventory/core/VaultBatches.h"
#include "maintenance/core/ProfileQueries.h"
#include "maintenance/core/Profiles.h"
#include "shell/core/ClerkAccounts.h"
#include "shipping/core/DmvReturns.h"
#include "shipping/core/PackListQueries.h"
#include "store/ConvertMask.h"
#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/TableFiles.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkClock.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>


#include <algorithm>
#include <cmath>
#include <random>

namespace brl {

namespace {

// The generator's numbers, the same on every machine: std::mt19937 is fully specified, the
// standard's distributions are not.
class Dice {
public:
    explicit Dice(quint32 seed) : m_engine(seed) {}
    // For n ≤ 1 this is 0; otherwise it is the engine's output mod n, so below(10) gives 0 to 9.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(m_engine() % static_cast<quint32>(n)); }
    // Both ends can come out: between(200, 989) is 200 + below(790).
    int between(int low, int high) { return low + below(high - low + 1); }
    // This is true when below(100) is 0 to 19 for chance(20), that is 20 times in 100. A percent
    // of 100 or more is always true, and 0 or less is never true.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const QList<T>& list) { return list.at(below(int(list.size()))); }

private:
    std::mt19937 m_engine;
};

// One series as the sample builds it: the template fields that setUpSeries posts, the first serial
// to receive, and the figures that size receipts and dealer orders.
struct SeriesPlan {
    const char* description;
    const char* tagType;
    const char* tagCode;
    const char* beginTemplate;
    const char* endTemplate;
    const char* firstSerial;
    int receipt;     // items per receipt before scaling
    int orderStep;   // orders come in multiples of this
    int orderSteps;  // ... up to this many of them
    int orderChance; // percent of a dealer's orders that take this series
};

// Title forms are never sent to dealers: they are received, counted and returned only.
const QList<SeriesPlan>& seriesPlans() {
    // Index 0, passenger plates, is on every dealer order (line(0) in hostOrders). Indexes 1 to 6
    // are the optional series that setUpDealers rolls for. The last index, title forms, has
    // orderStep 0: it is never ordered and is restocked by its own rule in workRound.
    static const QList<SeriesPlan> plans{
        {"PASSENGER PLATES", "P", "PC", "1aaa999", "1ZZZ999", "1BRA000", 10000, 25, 6, 100},
        {"COMMERCIAL PLATES", "P", "CP", "C999999", "C999999", "C100000", 5000, 10, 5, 25},
        {"MOTORCYCLE PLATES", "P", "MC", "M99999", "M99999", "M10000", 2500, 5, 4, 15},
        {"TRAILER PLATES", "P", "TL", "T999999", "T999999", "T200000", 2500, 10, 3, 20},
        {"DEALER PLATES", "A", "DL", "D9999", "D9999", "D1000", 1000, 5, 2, 5},
        {"REGISTRATION STICKERS", "Y", "RS", "99999999", "99999999", "21000000", 10000, 50, 6, 60},
        {"MONTH STICKERS", "Y", "MS", "99999999", "99999999", "31000000", 10000, 50, 4, 35},
        {"CERTIFICATE OF TITLE FORMS", "T", "TF", "X9999999", "X9999999", "X1000000", 10000, 0, 0, 0},
    };
    return plans;
}

// A round's clerk is round % 3, so the three take turns.
const QStringList& clerks() {
    static const QStringList ids{QStringLiteral("RVALDERO"), QStringLiteral("TKOWSKA"),
                                 QStringLiteral("JPELLAND")};
    return ids;
}

// Invented dealer names, towns and people.
const QStringList& familyNames() {
    static const QStringList names{
        "HARLOWE", "BRENNICK", "CALDMORE", "DUNSTAVE", "ELLERBY", "FAIRWEN", "GODSELL",
        "HASKETT", "IVERSLEY", "JORRELL", "KETTERMAN", "LANGWITH", "MARRABY", "NETHERCOTT",
        "ORSWELL", "PENDLEBY", "QUARRINGTON", "ROSSITER", "SALTERBY", "THORNDALE", "UPWELL",
        "VARNHAM", "WESTACRE", "YARDLEY", "ASHBRIDGE", "BELLWOOD", "CORRINGHAM", "DELLAPORT",
        "EASTMERE", "FROBISHAW"};
    return names;
}
const QStringList& dealerKinds() {
    static const QStringList kinds{"MOTORS", "AUTO SALES", "AUTO GROUP", "TRUCK CENTER",
                                   "CARS AND TRUCKS", "AUTOMOTIVE", "MOTOR COMPANY",
                                   "CYCLE AND MARINE", "TRAILER SALES", "AUTO MALL"};
    return kinds;
}
const QStringList& towns() {
    static const QStringList names{"MILLBRACK", "ASHFORD HOLLOW", "KESTON FALLS", "BRIARMOOR",
                                   "LOWDEN", "PARRISH CROSSING", "OAKHEVEN", "SALTMARSH",
                                   "WILLOWBRAND", "EAST TARRANT"};
    return names;
}
const QStringList& streets() {
    static const QStringList names{"COMMERCE DR", "MAIN ST", "INDUSTRIAL PKWY", "RIVER RD",
                                   "AUTO PLAZA WAY", "STATE ROUTE 9", "OLD MILL RD",
                                   "LINCOLNSHIRE AVE", "HARBOR BLVD", "CEDAR LN"};
    return names;
}
const QStringList& givenNames() {
    static const QStringList names{"Alden", "Brisa", "Corwin", "Delphine", "Emory", "Fenna",
                                   "Gideon", "Halle", "Ivo", "Jessamy", "Kendric", "Lorna",
                                   "Milo", "Nerys", "Osric", "Perrin", "Quilla", "Rowan",
                                   "Sabine", "Tobiah"};
    return names;
}
const QStringList& contactTitles() {
    static const QStringList titles{"Title Clerk", "Office Manager", "General Manager",
                                    "Fleet Manager", "Controller"};
    return titles;
}

// Returns n random decimal digits with leading zeros kept; digits(4) might be "0371".
QString digits(Dice& dice, int n) {
    QString text;
    for (int k = 0; k < n; ++k)
        text += QChar(u'0' + dice.below(10));
    return text;
}

QString phone(Dice& dice) {
    // An exchange from 200 to 989 and four digits, for example "(555) 417-0093".
    return QStringLiteral("(555) %1-%2").arg(dice.between(200, 989)).arg(digits(dice, 4));
}

// Replaces any existing file and writes each line as Latin-1 followed by CR LF. A short write or a
// failed flush throws with the file's error text.
void writeHostFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// A record of OvraRecordSize spaces, which WriteOvraField then fills by field number.
QString blankRecord() { return QString(OvraRecordSize, QLatin1Char(' ')); }

QString yyyymmdd(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

// The builder's own note of a dealer. The id comes from the table after the address file is
// applied; cmf and license are the keys the host files use.
struct Dealer {
    int id = 0;
    QString cmf, license;
    int size = 1; // 1 small, 2 middling, 3 large: how much it orders
    QList<int> series; // the series it orders besides passenger plates
};

// A posted template together with its plan, the next serial to receive and the per-receipt
// quantity after scaling.
struct Series {
    SeriesPlan plan;
    TemplateRow row;
    QString nextSerial;
    int receipt = 0;
};

class SampleBuilder {
public:
    SampleBuilder(const WorkingDirs& dirs, const SampleOptions& options, const SampleStep& step)
        : m_dirs(dirs), m_options(options), m_step(step), m_dice(options.seed),
          m_dm(dirs.AppDir, dirs.TablesDir),
          m_shipFile(QStringLiteral("BRINVShip"), dirs.ReportsDir, false) {}

    SampleSummary build() {
        openTables();
        // The rounds are 14 days apart and the last one falls on through. With 5 rounds, first is
        // 14 × 4 = 56 days before through.
        const QDate first = m_options.through.addDays(-14 * (m_options.rounds - 1));
        // The clock is set before anything is posted, so all setup happens at 8:00 on the first
        // round's day.
        at(first, 8);
        setUpAgency();
        setUpDealers(first);
        setUpSeries();
        for (int round = 0; round < m_options.rounds; ++round) {
            const QDate day = first.addDays(14 * round);
            report(QStringLiteral("Round %1 of %2: the work of %3")
                       .arg(round + 1)
                       .arg(m_options.rounds)
                       .arg(day.toString(QStringLiteral("MM/dd/yyyy"))));
            workRound(round, day);
        }
        return summary();
    }

private:
    void report(const QString& text) {
        // The step callback may be empty; the progress text is then dropped.
        if (m_step)
            m_step(text);
    }

    void at(const QDate& day, int hour, int minute = 0) {
        // Every later step takes its time from this clock. Only the hour and minute are given, so
        // seconds are zero.
        m_clock.set(QDateTime(day, QTime(hour, minute)));
    }

    const QString& clerk() const { return clerks().at(m_clerk); }

    void openTables() {
        for (const QString& folder : {m_dirs.AppDir, m_dirs.TablesDir, m_dirs.ArchiveDir,
                                      m_dirs.ReportsDir, m_dirs.LogsDir})
            if (!QDir().mkpath(folder))
                throw Error(QStringLiteral("Unable to create directory %1").arg(folder));
        // Both table sets must open; otherwise the build throws with the connection's
        // creationError added to the message.
        if (!m_dm.OpenProfileTables() || !m_dm.OpenInventoryTables())
            throw Error(QStringLiteral("The tables do not open: ") + m_dm.creationError());
        // The folder is a new one that becomes the sample only once it is whole: a build cut
        // off leaves nothing to keep, so no commit needs to wait for the disk.
        CommitWithoutDiskSync(m_dm.connection());
    }

public:
    // BuildSampleAgency calls this after build(), so the tables are closed before the clerk file
    // is written and the folder is renamed.
    void closeTables() {
        m_dm.CloseInventoryTables();
        m_dm.CloseProfileTables();
    }

private:

    void setUpAgency() {
        ProfileQueries profiles(m_dm.connection());
        AgencyRow agency;
        agency.QelCode = QStringLiteral("V0417");
        agency.Name = QStringLiteral("NORTH BRASTIA REGISTRATION SERVICES");
        agency.Address1 = QStringLiteral("1200 TELLER WAY");
        agency.Address2 = QStringLiteral("SUITE 4");
        agency.City = QStringLiteral("MILLBRACK");
        agency.State = QStringLiteral("BR");
        agency.Zip = QStringLiteral("40412-1200");
        agency.County = 7;
        agency.Contact = QStringLiteral("Verena Halloway");
        agency.Phone = QStringLiteral("(555) 310-4400");
        agency.FaxPhone = QStringLiteral("(555) 310-4401");
        agency.EMail = QStringLiteral("vault@northbrastia.example");
        // The agency's id becomes every dealer's VaultID and is passed to each receipt.
        m_agencyId = profiles.postAgency(agency);

        // The first office is the profile that return lists are addressed to.
        DMVRow central;
        central.Name = QStringLiteral("BRASTIA DMV CENTRAL INVENTORY");
        central.Address1 = QStringLiteral("88 CAPITOL SQUARE");
        central.Address2 = QStringLiteral("RETURNS DOCK B");
        central.City = QStringLiteral("KESTON FALLS");
        central.State = QStringLiteral("BR");
        central.Zip = QStringLiteral("40100-0088");
        profiles.postDMV(central);
        DMVRow district;
        district.Name = QStringLiteral("BRASTIA DMV NORTH DISTRICT");
        district.Address1 = QStringLiteral("410 LOWDEN RD");
        district.City = QStringLiteral("LOWDEN");
        district.State = QStringLiteral("BR");
        district.Zip = QStringLiteral("40455-0410");
        profiles.postDMV(district);
    }

    // The dealers arrive as the host sends them, in its address file; the agency then adds
    // what the host does not know (route, county) and the people to call.
    void setUpDealers(const QDate& day) {
        QStringList lines;
        QList<Dealer> planned;
        for (int d = 0; d < 30; ++d) {
            Dealer dealer;
            // The keys are evenly spaced and unique. Dealer 0 is CMF 41000 with license D70210;
            // dealer 1 is 41037 with D70323.
            dealer.cmf = QStringLiteral("%1").arg(41000 + 37 * d);
            dealer.license = QStringLiteral("D%1").arg(70210 + 113 * d);
            dealer.size = 1 + m_dice.below(3);
            const QString name = familyNames().at(d) + QLatin1Char(' ') + m_dice.pick(dealerKinds());
            const QString town = m_dice.pick(towns());
            // The fields of the address line, joined by '|': CMF, license, name, street, a PO box
            // for about one dealer in five, town, state, a zip of 404 plus two digits, an empty
            // field and two 555 numbers.
            lines << QStringList{dealer.cmf,
                                 dealer.license,
                                 name,
                                 QStringLiteral("%1 %2").arg(m_dice.between(10, 9800)).arg(m_dice.pick(streets())),
                                 m_dice.chance(20) ? QStringLiteral("PO BOX %1").arg(m_dice.between(100, 999)) : QString(),
                                 town,
                                 QStringLiteral("BR"),
                                 QStringLiteral("404%1").arg(digits(m_dice, 2)),
                                 QString(),
                                 QStringLiteral("555%1").arg(digits(m_dice, 7)),
                                 QStringLiteral("555%1").arg(digits(m_dice, 7))}
                         .join(QLatin1Char('|'));
            // Series 1 to 6 are rolled for, and the chance grows by 10 points per size. A large
            // dealer therefore takes commercial plates at 25 + 30 = 55 percent.
            for (int s = 1; s < seriesPlans().size() - 1; ++s)
                if (m_dice.chance(seriesPlans().at(s).orderChance + 10 * dealer.size))
                    dealer.series << s;
            planned << dealer;
        }
        writeHostFile(m_dirs.ReportsDir + QStringLiteral("BRINVAddress"), lines);
        // The dealers are created by the same import that the host's file goes through. Each is
        // then looked up by its CMF to get its id and the agency's own fields.
        UpdateDealersFromAddressFile(m_dm.connection(), m_dirs.ReportsDir);

        ProfileQueries profiles(m_dm.connection());
        for (Dealer& dealer : planned) {
            std::optional<DealerRow> row = profiles.dealerByQelCode(dealer.cmf);
            if (!row)
                throw Error(QStringLiteral("The address file did not add dealer %1").arg(dealer.cmf));
            dealer.id = row->DealerIdCode;
            row->VaultID = m_agencyId;
            // The install date is 30 to 3000 days before the first round.
            row->InstallDate = day.addDays(-m_dice.between(30, 3000));
            row->County = QString::number(m_dice.between(1, 12));
            row->Route = QString::number(1 + m_dice.below(4));
            row->AgencyId = QStringLiteral("V0417");
            if (const auto refusal = CheckDealer(*row))
                throw Error(refusal->message);
            profiles.postDealer(*row);
            const int people = 1 + m_dice.below(2);
            std::optional<ContactRow> previous;
            for (int p = 0; p < people; ++p) {
                // NewContact is given the dealer's previous contact, if there is one. A phone
                // number it fills in is kept; otherwise one is made up.
                ContactRow contact = NewContact(dealer.id, previous);
                // The name is a given name followed by one family name's initial and the
                // lower-cased rest of another pick. "HARLOWE" and "ELLERBY" give "Hllerby".
                contact.Name = m_dice.pick(givenNames()) + QLatin1Char(' ') +
                               familyNames().at(m_dice.below(int(familyNames().size()))).left(1) +
                               familyNames().at(m_dice.below(int(familyNames().size()))).mid(1).toLower();
                // The first contact is always the title clerk; a second contact gets one of the
                // other four titles.
                contact.Title = contactTitles().at(p == 0 ? 0 : 1 + m_dice.below(4));
                if (contact.Phone.isEmpty())
                    contact.Phone = phone(m_dice);
                contact.Ext = m_dice.chance(40) ? QString::number(m_dice.between(10, 499)) : QString();
                contact.EMail = contact.Name.section(QLatin1Char(' '), 0, 0).toLower() +
                                QStringLiteral("@dealer%1.example").arg(dealer.cmf);
                if (const auto refusal = CheckContact(contact))
                    throw Error(refusal->message);
                profiles.postContact(contact);
                previous = contact;
            }
            m_dealers << dealer;
        }
    }

    void setUpSeries() {
        for (const SeriesPlan& plan : seriesPlans()) {
            Series series{plan, {}, QString::fromLatin1(plan.firstSerial),
                          std::max(100, int(std::lround(plan.receipt * m_options.scale)))};
            series.row.IvDescription = QString::fromLatin1(plan.description);
            series.row.IvType = QStringLiteral("D");
            series.row.IvTagType = QString::fromLatin1(plan.tagType);
            series.row.IvTagCode = QString::fromLatin1(plan.tagCode);
            series.row.IvBeginTemplate = QString::fromLatin1(plan.beginTemplate);
            series.row.IvEndTemplate = QString::fromLatin1(plan.endTemplate);
            if (const auto refusal = SaveTemplate(m_dm, series.row))
                throw Error(QStringLiteral("%1: %2").arg(series.row.IvDescription, refusal->message));
            m_series << series;
        }
    }

    void receive(Series& series) {
        // A receipt is capped at MaxReceiptQuantity. The ending serial follows from the template,
        // the first serial and the quantity; no ending means the series has run out of serials.
        const int quantity = std::min(series.receipt, MaxReceiptQuantity);
        const std::optional<QString> ending =
            ExpectedEndingSerial(series.row, series.nextSerial, quantity);
        if (!ending)
            throw Error(QStringLiteral("%1 ran out of serials").arg(series.row.IvDescription));
        const ReceiptOutcome outcome = ReceiveBatch(m_dm, series.row, series.nextSerial, *ending,
                                                    quantity, clerk(), m_agencyId);
        if (outcome.refusal)
            throw Error(QStringLiteral("%1 %2: %3")
                            .arg(series.row.IvDescription, series.nextSerial, outcome.refusal->message));
        // The next receipt starts one past this receipt's last serial, counted through the mask of
        // the begin template.
        series.nextSerial = AddToSerial(*ending, ConvertMask(*ending, series.row.IvBeginTemplate), 1);
    }

    int vaultStock(const Series& series) {
        return VaultStockOfSeries(m_dm.connection(), series.row.TemplateIdCode);
    }

    int openDemand(const Series& series) {
        return OpenDemandOfSeries(m_dm.connection(), series.row.TemplateIdCode);
    }

    void workRound(int round, const QDate& day) {
        m_clerk = round % int(clerks().size());
        // Morning: the night's exchange left a status batch, now and then a discrepancy report.
        at(day, 7, 30);
        // Status batches start from the third round, and discrepancy reports come on odd rounds.
        if (round >= 2)
            applyHostStatusBatch(day);
        if (round % 2 == 1)
            fileDiscrepancyReport(day);
        at(day, 8, 15);
        hostOrders(round, day);
        const OrderImportOutcome imported =
            ImportOrderFile(m_dm.connection(), m_dirs.ReportsDir, noProgress(), day);
        if (imported.stopped())
            throw Error(QStringLiteral("The sample orders did not import: %1 %2")
                            .arg(imported.error, imported.detail));
        m_orderLines += imported.stored;
        // Stock comes in before it runs short; title forms whenever the vault runs low.
        at(day, 9);
        for (Series& series : m_series) {
            // Title forms (orderStep 0) are kept at or above half a receipt; other series at or
            // above open demand plus a quarter receipt. With 300 ordered and a receipt of 400,
            // receipts continue until the vault holds at least 400.
            const int wanted = series.plan.orderStep == 0 ? series.receipt / 2 : openDemand(series) + series.receipt / 4;
            while (vaultStock(series) < wanted)
                receive(series);
        }
        // The last day is left half done for whoever tries the program: the first half of its
        // orders filled, their packing lists waiting to be printed; the rest still on the
        // Purchase Orders page.
        if (round + 1 == m_options.rounds) {
            at(day, 10);
            QList<PurchaseOrderKey> orders = openOrders();
            // Halving rounds down: of 7 open orders the first 3 are processed, and with 1 open
            // order none are and the call is skipped.
            orders.resize(orders.size() / 2);
            if (!orders.isEmpty())
                ProcessPurchaseOrders(m_dm, clerk(), orders);
            return;
        }
        at(day, 10);
        ProcessPurchaseOrders(m_dm, clerk(), openOrders());
        at(day, 14);
        // At 14:00 the packing lists of every dealer that packingListDealers returns are saved,
        // logged to m_shipFile.
        const QStringList dealers = packingListDealers(m_dm);
        if (!dealers.isEmpty())
            SavePrintedPackingLists(m_dm, dealers, m_shipFile, QDateTime(day, QTime(14, 0)));
        at(day, 15);
        dealerReturns();
        // Damage in the vault comes on every third round (2, 5, 8, ...), and DMV returns on every
        // sixth round (5, 11, ...).
        if (round % 3 == 2)
            damagedInVault();
        if (round % 6 == 5) {
            at(day, 16);
            const QDateTime moment(day, QTime(16, 0));
            // The batch number is derived from the same moment that the returns are stamped with.
            BuildDmvReturns(m_dm, DmvBatchNumber(moment), moment);
        }
        // The night's exchange sent the shipments file; the day before the last one's stays.
        if (round + 2 < m_options.rounds)
            QFile::remove(m_shipFile.fullName());
    }

    // The host's order file: most dealers order every fortnight, larger ones more.
    void hostOrders(int round, const QDate& day) {
        QStringList lines;
        for (const Dealer& dealer : m_dealers) {
            // A dealer orders with a chance of 45 + 15 × size, that is 60, 75 or 90 percent.
            if (!m_dice.chance(45 + 15 * dealer.size))
                continue;
            // The PO is 100000 + 100 × round + the lines written so far. In round 2, after 5
            // lines, it is 100205; right(7) keeps all six digits.
            const QString po = QStringLiteral("%1").arg(100000 + round * 100 + int(lines.size()));
            const auto line = [&](int s) {
                const SeriesPlan& plan = seriesPlans().at(s);
                // The steps run from 1 to orderSteps, plus one for each size above small, and are
                // then multiplied by orderStep and scale, rounded, with at least 1. A large
                // dealer's passenger order at scale 1 is 25 × (3 to 8), that is 75 to 200.
                const int steps = m_dice.between(1, plan.orderSteps) + (dealer.size - 1);
                const int quantity = std::max(1, int(std::lround(steps * plan.orderStep * m_options.scale)));
                QString record = blankRecord();
                // Fills the order date, CMF, tag code, quantity, license, source, PO and a date 1
                // to 6 days earlier, each at its OVRA field number.
                WriteOvraField(record, 0, yyyymmdd(day));
                WriteOvraField(record, 2, dealer.cmf);
                WriteOvraField(record, 3, QString::fromLatin1(plan.tagCode));
                WriteOvraField(record, 4, QString::number(quantity));
                WriteOvraField(record, 9, dealer.license);
                WriteOvraField(record, 10, QStringLiteral("HOSTWEB"));
                WriteOvraField(record, 11, po.right(7));
                WriteOvraField(record, 12, yyyymmdd(day.addDays(-m_dice.between(1, 6))));
                lines << record;
            };
            // Passenger plates are on every order the dealer sends; each of its other series joins
            // at 55 percent.
            line(0);
            for (int s : dealer.series)
                if (m_dice.chance(55))
                    line(s);
        }
        writeHostFile(OrderFilePath(m_dirs.ReportsDir), lines);
    }

    QList<PurchaseOrderKey> openOrders() { return OpenPurchaseOrders(m_dm.connection()); }

    // What the host reports back: dealers issued (transmitted) most of the stock they have held
    // for a fortnight or more; now and then an item was damaged or returned at the counter.
    void applyHostStatusBatch(const QDate& day) {
        struct Run {
            QString first;
            int count = 0;
        };
        // Runs are taken in the order ItemsHeldSince gives the items. A new group starts a run at
        // its first item, and the run counts on while detail ids stay consecutive. The first gap
        // closes the run, and later items of that group are ignored, so ids 11, 12, 13, 15 give a
        // run of 3.
        QList<Run> runs; // the first run of items on hand in each group
        int group = 0, previousId = 0;
        bool open = false;
        for (const HeldItem& item : ItemsHeldSince(m_dm.connection(), day.addDays(-13))) {
            const int g = item.groupId, id = item.detailId;
            if (g != group) {
                group = g;
                runs.append({item.serial, 1});
                open = true;
            } else if (open && id == previousId + 1) {
                ++runs.last().count;
            } else {
                open = false;
            }
            previousId = id;
        }
        QStringList lines;
        for (const Run& run : runs) {
            QString letter = QStringLiteral("I");
            int count = run.count;
            const int roll = m_dice.below(100);
            // Roll 0 to 2 damages one item (D) and roll 3 to 4 returns one (R). Roll 5 to 69
            // issues 40 to 100 percent of the run (I, at least 1), and roll 70 to 99 leaves the
            // group out. A run of 10 at 55 percent issues 5.
            if (roll < 3) {
                letter = QStringLiteral("D");
                count = 1;
            } else if (roll < 5) {
                letter = QStringLiteral("R");
                count = 1;
            } else if (roll < 70) {
                count = std::max(1, run.count * m_dice.between(40, 100) / 100);
            } else {
                continue; // nothing issued from this group yet
            }
            QString record = blankRecord();
            WriteOvraField(record, 4, QString::number(count));
            WriteOvraField(record, 6, run.first);
            WriteOvraField(record, 8, letter);
            // The reported date is 1 to 10 days back.
            WriteOvraField(record, 12, yyyymmdd(day.addDays(-m_dice.between(1, 10))));
            lines << record;
        }
        // When no group was picked, no file is written and no batch is applied.
        if (lines.isEmpty())
            return;
        writeHostFile(m_dirs.ReportsDir + QStringLiteral("INVBatch.BR"), lines);
        // The batch is applied from the folder just written, and its record count is added to the
        // summary's total.
        m_statusRecords += ApplyStatusBatch(m_dm, clerk(), m_dirs.ReportsDir, m_dirs.LogsDir).records;
    }

    void fileDiscrepancyReport(const QDate& day) {
        // The report names one randomly chosen dealer and one to four items, and is then stored
        // from the reports folder for the day.
        const Dealer& dealer = m_dealers.at(m_dice.below(int(m_dealers.size())));
        writeHostFile(m_dirs.ReportsDir + QStringLiteral("BRINVDisc"),
                      {QStringLiteral("INVENTORY DISCREPANCY REPORT          %1")
                           .arg(day.toString(QStringLiteral("MM/dd/yyyy"))),
                       QString(),
                       QStringLiteral("DEALER %1  LICENSE %2").arg(dealer.cmf, dealer.license),
                       QStringLiteral("  %1 ITEMS REPORTED ISSUED BEFORE THEIR SHIP DATE")
                           .arg(m_dice.between(1, 4)),
                       QStringLiteral("  PLEASE REVIEW THE DEALER'S RECORDS AND REPLY BY FAX.")});
        StoreDiscrepancyReport(m_dirs.ReportsDir, day);
    }

    // A few dealers send items back to the vault (vault returns).
    void dealerReturns() {
        // The three picks may repeat a dealer. Each pick returns that dealer's 1 to 4 newest items
        // on hand, keyed by group, and each group's ids go to status B in one update.
        for (int k = 0; k < 3; ++k) {
            const Dealer& dealer = m_dealers.at(m_dice.below(int(m_dealers.size())));
            const QMap<int, QList<int>> byGroup =
                NewestItemsOnHand(m_dm.connection(), dealer.id, m_dice.between(1, 4));
            for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it)
                UpdateDealerItemStatus(m_dm, it.key(), it.value(), QStringLiteral("B"), clerk(),
                                       m_dirs.ReportsDir);
        }
    }

    // Now and then the vault finds a damaged item, to go back to the DMV.
    void damagedInVault() {
        const Series& series = m_series.at(m_dice.below(int(m_series.size())));
        const VaultItems items = NewestAvailableItems(m_dm.connection(),
                                                      series.row.TemplateIdCode,
                                                      m_dice.between(1, 3));
        // A series with no available items is skipped; otherwise its 1 to 3 newest available items
        // get status C.
        if (!items.detailIds.isEmpty())
            UpdateItemStatus(m_dm, items.masterId, items.detailIds, QStringLiteral("C"), clerk());
    }

    SampleSummary summary() {
        SampleSummary s;
        // The table counts come from the tables themselves; order lines and status records are the
        // totals kept during the rounds.
        CountSampleTables(m_dm.connection(), s);
        s.orderLines = m_orderLines;
        s.statusRecords = m_statusRecords;
        return s;
    }

    const WorkingDirs m_dirs;
    const SampleOptions m_options;
    const SampleStep m_step;
    // The Dice is seeded from options.seed in the constructor.
    Dice m_dice;
    // The clock is declared before m_dm, so it exists before the tables are opened.
    WorkClock m_clock{QDateTime()};
    TDM1 m_dm;
    TAutoLog m_shipFile;
    int m_agencyId = 0;
    int m_clerk = 0;
    int m_statusRecords = 0;
    int m_orderLines = 0;
    QList<Dealer> m_dealers;
    QList<Series> m_series;
};

// Twelve letters and digits from the system's generator, without look-alikes (0/O, 1/l/I).
QString randomPassword() {
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY23456789");
    QString password;
    for (int k = 0; k < 12; ++k)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return password;
}

} // namespace

SampleSummary BuildSampleAgency(const WorkingDirs& dirs, const SampleOptions& options,
                                const SampleStep& step) {
    // Zero rounds, an invalid end date or a scale of zero or less are refused before anything on
    // disk is touched.
    if (options.rounds < 1 || !options.through.isValid() || options.scale <= 0)
        throw Error(QStringLiteral("A sample agency needs at least one round of work."));
    QString target = QDir::cleanPath(dirs.AppDir);
    // An existing folder must be completely empty, hidden and system entries included; a target
    // that does not exist is accepted.
    if (QFileInfo(target).isDir() &&
        !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        throw Error(QStringLiteral("%1 is not empty; a sample agency is built only in a new or "
                                   "empty folder.")
                        .arg(QDir::toNativeSeparators(target)));
    if (QFileInfo::exists(target) && !QFileInfo(target).isDir())
        throw Error(QStringLiteral("%1 is a file, not a folder.").arg(QDir::toNativeSeparators(target)));

    // Built beside the target and moved into place whole.
    const QString building = target + QStringLiteral(".building");
    if (QFileInfo::exists(building))
        throw Error(QStringLiteral("%1 is in the way: a sample build was cut off there, or "
                                   "another one is running. Remove it and build again.")
                        .arg(QDir::toNativeSeparators(building)));
    SampleSummary summary;
    try {
        // The builder's working folders are derived from the building folder, with ProgramDir kept
        // from dirs.
        SampleBuilder builder(workingDirsFor(building + QLatin1Char('/'), {}, dirs.ProgramDir),
                              options, step);
        summary = builder.build();
        builder.closeTables();
        summary.trainerId = options.trainerId;
        // An empty trainer password is replaced by a random one, which the summary returns.
        summary.trainerPassword = options.trainerPassword.isEmpty() ? randomPassword()
                                                                    : options.trainerPassword;
        TClerkAccounts(building + QStringLiteral("/BRClerks.db"))
            .addFirstClerk(summary.trainerId, summary.trainerPassword);
    } catch (...) {
        // Any failure in the build, the close or the clerk file lands here. The builder has
        // already been destroyed, since the exception left the try block; the partial folder is
        // then removed and the exception rethrown.
        QDir(building).removeRecursively();
        throw;
    }
    if (QFileInfo(target).isDir())
        QDir().rmdir(target);
    // If the rename fails, the built folder stays where it is and the error names both paths.
    if (!QDir().rename(building, target))
        throw Error(QStringLiteral("The sample agency was built in %1 but could not be moved to %2.")
                        .arg(QDir::toNativeSeparators(building), QDir::toNativeSeparators(target)));
    return summary;
}

} // namespace brl
