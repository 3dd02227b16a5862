#pragma once

#include "toolkit/ReportDefinition.h"

namespace brl {

// "Qel Agency Dealer Listing": one line per dealer with its first contact's name, title,
// phone and extension, under bold headings on a silver band. Rows as dealerListRows gives them.
class TrptDlrList : public ReportDefinition {
public:
    static const QString Title;

    TrptDlrList();
};

} // namespace brl
