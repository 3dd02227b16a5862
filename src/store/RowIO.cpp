#include "store/RowIO.h"

namespace brl {

namespace {

template <class Row>
RowMeta<Row> meta(const char* table, std::vector<typename RowMeta<Row>::Member> members) {
    RowMeta<Row> m;
    m.table = &tableDef(QLatin1String(table));
    m.members = std::move(members);
    bool fits = m.members.size() == m.table->fields.size();
    for (size_t i = 0; fits && i < m.members.size(); ++i) {
        const auto& member = m.members[i];
        switch (m.table->fields[i].type) {
        case FieldType::AutoInc:
            fits = std::holds_alternative<int Row::*>(member);
            break;
        case FieldType::Integer:
            fits = std::holds_alternative<int Row::*>(member) ||
                   std::holds_alternative<OptInt Row::*>(member);
            break;
        case FieldType::Char:
            fits = std::holds_alternative<QString Row::*>(member);
            break;
        case FieldType::Date:
            fits = std::holds_alternative<QDate Row::*>(member);
            break;
        case FieldType::Timestamp:
            fits = std::holds_alternative<QDateTime Row::*>(member);
            break;
        case FieldType::Boolean:
            fits = std::holds_alternative<bool Row::*>(member);
            break;
        }
    }
    if (!fits)
        throw Error(QStringLiteral("Row description of %1 does not match its table")
                        .arg(QLatin1String(table)));
    return m;
}

} // namespace

template <>
const RowMeta<AgencyRow>& rowMeta<AgencyRow>() {
    using R = AgencyRow;
    static const auto m = meta<R>(
        "BRAgency", {&R::AgencyIdCode, &R::Type, &R::QelCode, &R::DMVLicense, &R::County,
                     &R::Name, &R::Address1, &R::Address2, &R::City, &R::State, &R::Zip,
                     &R::Contact, &R::Phone, &R::FaxPhone, &R::EMail});
    return m;
}

template <>
const RowMeta<DealerRow>& rowMeta<DealerRow>() {
    using R = DealerRow;
    static const auto m = meta<R>(
        "BRDealer", {&R::DealerIdCode, &R::QelCode, &R::DMVLicense, &R::VaultID,
                     &R::InstallDate, &R::Name, &R::Address1, &R::Address2, &R::City,
                     &R::County, &R::State, &R::Zip, &R::MailAddress1, &R::MailAddress2,
                     &R::MailCity, &R::MailState, &R::MailZip, &R::Phone, &R::PhoneFax,
                     &R::AgencyId, &R::Route, &R::SchedCode});
    return m;
}

template <>
const RowMeta<ContactRow>& rowMeta<ContactRow>() {
    using R = ContactRow;
    static const auto m = meta<R>("BRContct", {&R::ContactIdCode, &R::DealerID, &R::Name,
                                               &R::Title, &R::Phone, &R::Ext, &R::FAX, &R::EMail});
    return m;
}

template <>
const RowMeta<DMVRow>& rowMeta<DMVRow>() {
    using R = DMVRow;
    static const auto m = meta<R>("BRDMV", {&R::DMVIdCode, &R::Name, &R::Address1, &R::Address2,
                                            &R::City, &R::County, &R::State, &R::Zip});
    return m;
}

template <>
const RowMeta<TemplateRow>& rowMeta<TemplateRow>() {
    using R = TemplateRow;
    static const auto m =
        meta<R>("IvTplate", {&R::TemplateIdCode, &R::IvDescription, &R::IvType, &R::IvTagType,
                             &R::IvTagCode, &R::IvCounty, &R::IvBeginTemplate,
                             &R::IvEndTemplate});
    return m;
}

template <>
const RowMeta<MasterRow>& rowMeta<MasterRow>() {
    using R = MasterRow;
    static const auto m = meta<R>(
        "IvMaster", {&R::MasterIdCode, &R::TemplateID, &R::AgencyID, &R::IvSerialBeg,
                     &R::IvSerialEnd, &R::IvCount, &R::IvAvailable, &R::IvRcvdDate,
                     &R::IvModDate, &R::IvClerk, &R::IvCounty, &R::Ver101});
    return m;
}

template <>
const RowMeta<GroupRow>& rowMeta<GroupRow>() {
    using R = GroupRow;
    static const auto m = meta<R>(
        "IvGroups", {&R::GroupIdCode, &R::IvMasterID, &R::IvDealerID, &R::IvStat,
                     &R::IvDescription, &R::IvCounty, &R::IvSerialBeg, &R::IvSerialEnd,
                     &R::IvCount, &R::IvAvailable, &R::IvRcvdDate, &R::IvModDate, &R::IvPrint,
                     &R::IvPrintDate, &R::IvClerk, &R::IvPoNum});
    return m;
}

template <>
const RowMeta<DetailRow>& rowMeta<DetailRow>() {
    using R = DetailRow;
    static const auto m = meta<R>(
        "IvDetail", {&R::DetailIdCode, &R::IvMasterID, &R::IvGroupID, &R::IvDealerID,
                     &R::IvSerial, &R::IvStat, &R::IvControlID, &R::IvPoliceID,
                     &R::IvReasonCode, &R::IvRcvdDate, &R::IvAssignDate, &R::IvIssueDate,
                     &R::IvModDate, &R::IvClerk});
    return m;
}

template <>
const RowMeta<SpDetailRow>& rowMeta<SpDetailRow>() {
    using R = SpDetailRow;
    static const auto m =
        meta<R>("SpDetail", {&R::DetailIdCode, &R::BatchNumber, &R::Description,
                             &R::IvDetailIdCode, &R::IvBegSerial, &R::IvEndSerial, &R::ShipQTY,
                             &R::ProcessDate});
    return m;
}

template <>
const RowMeta<HistoryRow>& rowMeta<HistoryRow>() {
    using R = HistoryRow;
    static const auto m =
        meta<R>("IvHistry", {&R::HistoryIdCode, &R::IvDetailID, &R::IvDealerID, &R::IvOldStat,
                             &R::IvNewStat, &R::IvAction, &R::IvModDate, &R::IvClerk});
    return m;
}

template <>
const RowMeta<OrderRow>& rowMeta<OrderRow>() {
    using R = OrderRow;
    static const auto m = meta<R>(
        "IvOrders", {&R::IdCode, &R::DealerID, &R::POnum, &R::CMF, &R::IvMasterID,
                     &R::IvGroupID, &R::IvTemplateID, &R::IvDescription, &R::IvTagCode,
                     &R::IvSerialBeg, &R::IvSerialEnd, &R::OrderQty, &R::ShipQty,
                     &R::BackOrderQty, &R::OrderDate, &R::ShipDate, &R::OrderChangeFlag,
                     &R::MVSDealerID, &R::ClerkID});
    return m;
}

} // namespace brl
