#include "inventory/core/Templates.h"

#include "inventory/core/VaultQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

namespace brl {

namespace {

// A field of blanks is no value: the table keeps no trailing blanks of a fixed-size field.
bool isEmpty(const QString& text) { return text.trimmed().isEmpty(); }

} // namespace

std::optional<TemplateRefusal> CheckTemplate(Connection& connection, const TemplateRow& row,
                                             bool rowChanged) {
    const QString empty = QStringLiteral("Field cannot be empty");
    if (isEmpty(row.IvDescription))
        return TemplateRefusal{empty, TemplateField::Description};
    if (isEmpty(row.IvTagCode))
        return TemplateRefusal{empty, TemplateField::TagCode};
    if (isEmpty(row.IvType))
        return TemplateRefusal{empty, TemplateField::InvType};
    if (row.IvType == QLatin1String("D")) {
        if (isEmpty(row.IvBeginTemplate))
            return TemplateRefusal{empty, TemplateField::BeginTemplate};
        if (isEmpty(row.IvEndTemplate))
            return TemplateRefusal{empty, TemplateField::EndTemplate};
    }
    if (!rowChanged)
        return std::nullopt;
    if (DescriptionTaken(connection, row.IvDescription, row.TemplateIdCode))
        return TemplateRefusal{QStringLiteral("Duplicate Description's are not allowed."),
                               TemplateField::Description};
    if (TagCodeTaken(connection, row.IvTagCode, row.TemplateIdCode))
        return TemplateRefusal{QStringLiteral("Duplicate Tag Code's are not allowed."),
                               TemplateField::TagCode};
    return std::nullopt;
}

std::optional<TemplateRefusal> SaveTemplate(TDM1& dm, TemplateRow& row) {
    // Run again whole when it lost against another workstation's write (on a server), each
    // time from the row as it was given.
    const TemplateRow asGiven = row;
    return retryingWrites(dm.connection(), [&]() -> std::optional<TemplateRefusal> {
        row = asGiven;
        Transaction transaction = dm.connection().transaction();
        if (auto refusal = CheckTemplate(dm.connection(), row))
            return refusal;
        dm.postTemplate(row);
        try {
            transaction.commit();
        } catch (...) {
            row = asGiven; // rolled back: a new row is still new
            throw;
        }
        return std::nullopt;
    });
}

bool MaskFieldAcceptsKey(QChar key) {
    const char16_t c = key.unicode();
    return c == u'\b' || (c >= u'1' && c <= u'9') || c == u'@' || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

bool TemplateWindowDropsKey(QChar key) { return key == u'#' || key == u'&'; }

std::optional<QString> CheckTemplateDelete(Connection& connection, int templateId) {
    if (TemplateInUse(connection, templateId))
        return QStringLiteral("You cannot delete a template that is in use");
    return std::nullopt;
}

QString DeleteTemplateQuestion(const QString& description) {
    return QStringLiteral("Delete ") + description;
}

void DeleteTemplate(TDM1& dm, int templateId) {
    // Run again whole when it lost against another workstation's write (on a server).
    retryingWrites(dm.connection(), [&] {
        Transaction transaction = dm.connection().transaction();
        if (const auto refusal = CheckTemplateDelete(dm.connection(), templateId))
            throw Error(*refusal);
        dm.deleteTemplate(templateId);
        transaction.commit();
    });
}

} // namespace brl
