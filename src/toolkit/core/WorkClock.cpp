#include "toolkit/core/WorkClock.h"

namespace brl {

namespace {

std::optional<QDateTime>& setMoment() {
    static std::optional<QDateTime> moment;
    return moment;
}

} // namespace

QDateTime workDateTime() { return setMoment().value_or(QDateTime::currentDateTime()); }

QDate workDate() { return workDateTime().date(); }

WorkClock::WorkClock(const QDateTime& moment) : m_previous(setMoment()) { set(moment); }

WorkClock::~WorkClock() { setMoment() = m_previous; }

void WorkClock::set(const QDateTime& moment) { setMoment() = moment; }

} // namespace brl
