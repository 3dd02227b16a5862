#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace brl {

// One struct per table, members named and ordered like the fields. Conventions:
// - the AUTOINC key is 0 until the row is first posted;
// - a reference to another table (a field ending in ID) is 0 for none, stored as NULL;
// - other numbers are std::optional (NULL when empty);
// - empty text is stored as NULL; text longer than its field is cut to the field's size;
// - an invalid QDate / QDateTime is NULL.
using OptInt = std::optional<int>;

struct AgencyRow {
    int AgencyIdCode = 0;
    QString Type, QelCode, DMVLicense;
    OptInt County;
    QString Name, Address1, Address2, City, State, Zip, Contact, Phone, FaxPhone, EMail;
};

struct DealerRow {
    int DealerIdCode = 0;
    QString QelCode, DMVLicense;
    int VaultID = 0;
    QDate InstallDate;
    QString Name, Address1, Address2, City, County, State, Zip;
    QString MailAddress1, MailAddress2, MailCity, MailState, MailZip;
    QString Phone, PhoneFax, AgencyId, Route, SchedCode;
};

struct ContactRow {
    int ContactIdCode = 0;
    int DealerID = 0;
    QString Name, Title, Phone, Ext, FAX, EMail;
};

struct DMVRow {
    int DMVIdCode = 0;
    QString Name, Address1, Address2, City, County, State, Zip;
};

struct TemplateRow {
    int TemplateIdCode = 0;
    QString IvDescription, IvType, IvTagType, IvTagCode;
    OptInt IvCounty;
    QString IvBeginTemplate, IvEndTemplate;
};

struct MasterRow {
    int MasterIdCode = 0;
    int TemplateID = 0;
    int AgencyID = 0;
    QString IvSerialBeg, IvSerialEnd;
    OptInt IvCount, IvAvailable;
    QDate IvRcvdDate, IvModDate;
    QString IvClerk;
    OptInt IvCounty;
    QString Ver101;
    // Calculated, not stored: the series description of the range's template (filled by the
    // reads of the data module).
    QString IvDescription;
};

struct GroupRow {
    int GroupIdCode = 0;
    int IvMasterID = 0;
    int IvDealerID = 0;
    QString IvStat, IvDescription;
    OptInt IvCounty;
    QString IvSerialBeg, IvSerialEnd;
    OptInt IvCount, IvAvailable;
    QDate IvRcvdDate, IvModDate;
    bool IvPrint = false;
    QDate IvPrintDate;
    QString IvClerk, IvPoNum;
};

struct DetailRow {
    int DetailIdCode = 0;
    int IvMasterID = 0;
    int IvGroupID = 0;
    int IvDealerID = 0;
    QString IvSerial, IvStat, IvControlID, IvPoliceID, IvReasonCode;
    QDate IvRcvdDate, IvAssignDate, IvIssueDate, IvModDate;
    QString IvClerk;
};

struct SpDetailRow {
    int DetailIdCode = 0;
    QString BatchNumber, Description;
    int IvDetailIdCode = 0;
    QString IvBegSerial, IvEndSerial;
    OptInt ShipQTY;
    QDate ProcessDate;
};

struct HistoryRow {
    int HistoryIdCode = 0;
    int IvDetailID = 0;
    int IvDealerID = 0;
    QString IvOldStat, IvNewStat, IvAction;
    QDateTime IvModDate;
    QString IvClerk;
};

struct OrderRow {
    int IdCode = 0;
    int DealerID = 0;
    QString POnum, CMF;
    int IvMasterID = 0;
    int IvGroupID = 0;
    int IvTemplateID = 0;
    QString IvDescription, IvTagCode, IvSerialBeg, IvSerialEnd;
    OptInt OrderQty, ShipQty, BackOrderQty;
    QDate OrderDate, ShipDate;
    QString OrderChangeFlag, MVSDealerID, ClerkID;
};

// Ranges, groups and items carry the data module's rules (stamps; a history row per item post),
// and history rows are written only by item posts: these four tables are posted through TDM1
// alone. Every other table takes the plain posts of store/PlainRows.h, which refuse these four
// at compile time.
template <class Row>
inline constexpr bool postedWithRules = false;
template <>
inline constexpr bool postedWithRules<MasterRow> = true;
template <>
inline constexpr bool postedWithRules<GroupRow> = true;
template <>
inline constexpr bool postedWithRules<DetailRow> = true;
template <>
inline constexpr bool postedWithRules<HistoryRow> = true;

template <class Row>
concept PlainRow = !postedWithRules<Row>;

} // namespace brl
