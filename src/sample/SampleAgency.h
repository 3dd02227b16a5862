#pragma once

#include "toolkit/core/WorkingDirs.h"

#include <QDate>
#include <QString>

#include <functional>

namespace brl {

// A made-up agency with a year of work, for a newcomer, a trainer, a screenshot or a
// benchmark: the agency and its DMV offices, 30 dealers with contacts, 8 series of plates,
// stickers and title forms, and fortnightly rounds of receipts, host orders imported and
// filled, packing lists printed, status batches from the host, dealer returns, damaged stock
// and quarterly DMV return lists. The last day's orders are left open, to be filled. Everything goes through the program's own routines, the
// host's files included, each stamped with the day it stands for. Every name is invented.
struct SampleOptions {
    quint32 seed = 1;
    QDate through = QDate::currentDate(); // the day of the last round of work
    int rounds = 26;                      // fortnightly rounds: 26 make a year
    // Scales every quantity (orders and receipts); 1 gives about 200,000 items.
    double scale = 1.0;
    // The one clerk account, so that the sample can be logged on to at once. An empty password
    // makes a random one (returned in the summary): no password is built in.
    QString trainerId = QStringLiteral("TRAINER");
    QString trainerPassword;
};

struct SampleSummary {
    int dealers = 0;
    int series = 0;
    qint64 items = 0;
    qint64 itemsAtDealers = 0;
    int batches = 0;
    int groups = 0;
    int orderLines = 0; // imported from the host's order files
    int statusRecords = 0;
    int dmvLists = 0;
    QString trainerId, trainerPassword;
};

// The reports of a step of the build ("Round 3 of 26: orders of 11/04/2026"), for a progress line.
using SampleStep = std::function<void(const QString& text)>;

// Builds the sample agency in dirs' folders, which must hold no tables yet (an agency's
// records are never replaced). Throws Error when a folder already holds tables or a routine
// refuses what the builder asks of it. The same options give the same tables.
SampleSummary BuildSampleAgency(const WorkingDirs& dirs, const SampleOptions& options,
                                const SampleStep& step = {});

} // namespace brl
