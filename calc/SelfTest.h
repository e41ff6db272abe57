#pragma once
// The catalogue self-test: every formula of every city over a sweep of P (1 to 20, then 25
// to 50 by 5) and t (1 to 120 minutes), calculated with the main window's inputs of mode 1
// as start-up leaves them. Cities whose formulas are known not to cover the sweep
// (秦皇岛, 启东(长历时)) are left out.
#include "calc/StormEngine.h"

#include <QStringList>
#include <functional>

namespace SelfTest {

// The return periods of the sweep, in order.
QList<int> periods();

// The sweep, one calculation at a time: next() loads the next city or selects the next
// formula in the engine as needed and gives the request of the next calculation.
class Sweep {
public:
    explicit Sweep(StormEngine &engine);
    // False at the end of the sweep. `provinceDone` is true for the last calculation of a
    // province at one P.
    bool next(CalcRequest &request, bool *provinceDone = nullptr);
    int currentP() const { return m_periods.value(m_p); }

private:
    bool advanceCity();
    StormEngine &m_engine;
    CalcRequest m_base;
    QList<int> m_periods;
    QStringList m_provinces;
    QStringList m_cities;
    QList<int> m_entries;
    bool m_listEnabled = false;
    qsizetype m_p = 0, m_province = -1, m_city = -1, m_entry = 0;
    int m_t = 121;
};

struct Totals {
    qint64 count = 0;
    qint64 errors = 0;
    qint64 refusals = 0;
    QStringList memo; // three lines per error: city, P and t, the message
};

// Runs the whole sweep. `provinceDone` gets the memo so far after each province at each P
// (the self-test writes its result file then).
Totals run(StormEngine &engine, const std::function<void(const QStringList &memo)> &provinceDone = {});

} // namespace SelfTest
