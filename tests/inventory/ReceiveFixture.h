#pragma once

#include "inventory/core/Receiving.h"
#include "store/DM1.h"

#include <QtGlobal>

namespace brl::test {

// Receives a batch the way the receiving window does, as clerk "ANNA" for agency 1; a refusal
// ends the test program, since every caller sets up stock it expects to get. The new batch's id.
inline int receive(TDM1& dm, const TemplateRow& series, const QString& beginning,
                   const QString& ending, int quantity) {
    const ReceiptOutcome outcome =
        ReceiveBatch(dm, series, beginning, ending, quantity, QStringLiteral("ANNA"), 1);
    if (outcome.refusal)
        qFatal("receipt refused: %s", qPrintable(outcome.refusal->message));
    return outcome.masterId;
}

} // namespace brl::test
