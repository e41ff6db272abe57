#include "calc/SelfTest.h"

#include "calc/CalcModes.h"
#include "hydraulics/PipeCatalogue.h"

namespace SelfTest {

namespace {

// Cities whose formulas are known not to cover the sweep.
bool leftOut(const QString &city)
{
    return city.contains(QStringLiteral("秦皇岛")) || city.contains(QStringLiteral("启东(长历时)"));
}

} // namespace

QList<int> periods()
{
    QList<int> list;
    for (int P = 1; P <= 20; ++P)
        list << P;
    for (int P = 25; P <= 50; P += 5)
        list << P;
    return list;
}

Sweep::Sweep(StormEngine &engine) : m_engine(engine), m_periods(periods())
{
    QStringList materials = engine.materials();
    RemoveDitchKinds(materials);
    const CalcModes::ModeDefaults defaults = CalcModes::defaultsOf(1);
    m_base.mode = 1;
    m_base.runoffCoefficient = defaults.runoffCoefficient;
    m_base.hengGuanPoDu = defaults.slope;
    m_base.pipeNum = defaults.pipeNum;
    m_base.flowK = defaults.flowK;
    m_base.material = materials.value(defaults.materialIndex);
    m_provinces = engine.provinces();
}

// Moves to the next city to test (the next province, and the next P, as needed) and
// loads it. False at the end of the sweep.
bool Sweep::advanceCity()
{
    for (;;) {
        ++m_city;
        while (m_city >= m_cities.size()) {
            ++m_province;
            if (m_province >= m_provinces.size()) {
                m_province = 0;
                ++m_p;
            }
            if (m_p >= m_periods.size() || m_provinces.isEmpty())
                return false;
            m_cities = m_engine.loadCityList(m_provinces.at(m_province));
            m_city = 0;
        }
        const QString &city = m_cities.at(m_city);
        if (leftOut(city))
            continue;
        const CityLoadResult load = m_engine.loadCity(m_provinces.at(m_province), city, false);
        m_listEnabled = load.listEnabled;
        m_entries.clear();
        if (m_listEnabled) {
            for (int i = 0; i < m_engine.formulaEntries().size(); ++i)
                m_entries << i;
        } else {
            m_entries << m_engine.selectedEntry();
        }
        m_entry = 0;
        m_t = 1;
        if (!m_entries.isEmpty())
            return true;
    }
}

bool Sweep::next(CalcRequest &request, bool *provinceDone)
{
    if (m_t > 120) {
        ++m_entry;
        m_t = 1;
    }
    if (m_province < 0 || m_entry >= m_entries.size()) {
        if (!advanceCity())
            return false;
    }
    if (m_listEnabled)
        m_engine.selectEntry(m_entries.at(m_entry));
    request = m_base;
    request.province = m_provinces.at(m_province);
    request.city = m_cities.at(m_city);
    request.repeatYear = QString::number(m_periods.at(m_p));
    request.stormTime = QString::number(m_t);
    if (provinceDone) {
        // The last t of the last formula of the province's last tested city.
        bool last = m_t == 120 && m_entry == m_entries.size() - 1;
        for (qsizetype c = m_city + 1; last && c < m_cities.size(); ++c) {
            if (!leftOut(m_cities.at(c)))
                last = false;
        }
        *provinceDone = last;
    }
    ++m_t;
    return true;
}

Totals run(StormEngine &engine, const std::function<void(const QStringList &)> &provinceDone)
{
    Totals totals;
    Sweep sweep(engine);
    CalcRequest r;
    bool done = false;
    while (sweep.next(r, &done)) {
        const CalcOutcome o = engine.calculate(r);
        ++totals.count;
        if (o.status == CalcOutcome::Status::Refused) {
            ++totals.refusals;
        } else if (o.status == CalcOutcome::Status::Error || o.status == CalcOutcome::Status::InputError) {
            ++totals.errors;
            totals.memo << r.province + QStringLiteral("--") + r.city
                        << QStringLiteral("重现期=%1 降雨历时=%2").arg(r.repeatYear, r.stormTime)
                        << QStringLiteral("类名称:StormError,信息:")
                               + (o.status == CalcOutcome::Status::Error ? o.message : o.balloon);
        }
        if (done && provinceDone)
            provinceDone(totals.memo);
    }
    return totals;
}

} // namespace SelfTest
