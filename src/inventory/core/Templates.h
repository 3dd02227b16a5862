#pragma once

#include "store/Rows.h"

#include <QChar>
#include <QString>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// The template window's fields, for the one that takes the focus after a refusal.
enum class TemplateField { Description, TagType, TagCode, InvType, BeginTemplate, EndTemplate };

struct TemplateRefusal {
    QString message;
    TemplateField field;
};

// The first reason Save refuses the template row, in the window's order:
// 1. required fields Description, Tag Code, Inv. Type and, for a "D" series only, Begin
//    Template and End Template: "Field cannot be empty" (a field of blanks counts as empty);
// 2. when `rowChanged` is false (the row is neither edited nor new) nothing more is tested;
// 3. another template with exactly this description: "Duplicate Description's are not allowed.";
// 4. another template with exactly this tag code: "Duplicate Tag Code's are not allowed.".
// The row itself (same TemplateIdCode) never counts as a duplicate.
std::optional<TemplateRefusal> CheckTemplate(Connection& connection, const TemplateRow& row,
                                             bool rowChanged = true);

// Checks the row and posts it, in one transaction so that no other copy can store the same
// description in between. The row's key is filled in when it was new. Nothing is written when
// a refusal comes back.
std::optional<TemplateRefusal> SaveTemplate(TDM1& dm, TemplateRow& row);

// The keys a mask field takes: Backspace, the digits 1 to 9 (not 0), "@", A-Z and a-z.
bool MaskFieldAcceptsKey(QChar key);
// Keys the template window drops in every field: "#" and "&".
bool TemplateWindowDropsKey(QChar key);

// "You cannot delete a template that is in use" while any vault batch belongs to it.
std::optional<QString> CheckTemplateDelete(Connection& connection, int templateId);
// The confirmation the window asks before deleting: "Delete " + the description.
QString DeleteTemplateQuestion(const QString& description);
// Deletes the template; throws Error with the refusal's text when it is in use (checked again
// in the same transaction as the delete).
void DeleteTemplate(TDM1& dm, int templateId);

} // namespace brl
