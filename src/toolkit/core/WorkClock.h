#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

namespace brl {

// The moment stock work is stamped with: the machine's clock, except while a WorkClock is set
// (the sample agency's builder replays a year of work day by day). Records of the files
// themselves (logs, applied-file records) keep the machine's clock.
QDateTime workDateTime();
QDate workDate();

// Sets the moment work is stamped with for as long as it lives; the previous setting comes
// back afterwards. One thread sets it; it is not meant for windows.
class WorkClock {
public:
    explicit WorkClock(const QDateTime& moment);
    ~WorkClock();
    WorkClock(const WorkClock&) = delete;
    WorkClock& operator=(const WorkClock&) = delete;

    void set(const QDateTime& moment);

private:
    std::optional<QDateTime> m_previous;
};

} // namespace brl
