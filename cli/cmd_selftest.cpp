// selftest: every formula of every city over a sweep of P and t, as the hidden
// "全部测试" button of the main window runs it.
#include "calc/CalcModes.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "hydraulics/PipeCatalogue.h"
#include "shell/TextFile.h"

#include <QElapsedTimer>
#include <QTime>

static int runSelftest(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {QStringLiteral("--out")});
    const QString outFile = a.value(QStringLiteral("--out"), QStringLiteral("testResult.txt"));
    CliEngine cli;
    StormEngine &engine = cli.engine();

    // The main window's inputs in mode 1 as start-up leaves them.
    QStringList materials = engine.materials();
    RemoveDitchKinds(materials);
    const CalcModes::ModeDefaults defaults = CalcModes::defaultsOf(1);
    CalcRequest base;
    base.mode = 1;
    base.runoffCoefficient = defaults.runoffCoefficient;
    base.hengGuanPoDu = defaults.slope;
    base.pipeNum = defaults.pipeNum;
    base.flowK = defaults.flowK;
    base.material = materials.value(defaults.materialIndex);

    QList<int> periods;
    for (int P = 1; P <= 20; ++P)
        periods << P;
    for (int P = 25; P <= 50; P += 5)
        periods << P;

    QStringList memo;
    qint64 count = 0;
    qint64 errors = 0;
    qint64 refusals = 0;
    QElapsedTimer timer;
    timer.start();
    for (const int P : std::as_const(periods)) {
        for (const QString &province : engine.provinces()) {
            const QStringList cities = engine.loadCityList(province);
            for (const QString &city : cities) {
                if (city.contains(QStringLiteral("秦皇岛")) || city.contains(QStringLiteral("启东(长历时)")))
                    continue;
                const CityLoadResult load = engine.loadCity(province, city, false);
                QList<int> entries;
                if (load.listEnabled) {
                    for (int i = 0; i < engine.formulaEntries().size(); ++i)
                        entries << i;
                } else {
                    entries << engine.selectedEntry();
                }
                for (const int entry : std::as_const(entries)) {
                    for (int t = 1; t <= 120; ++t) {
                        if (load.listEnabled)
                            engine.selectEntry(entry);
                        CalcRequest r = base;
                        r.province = province;
                        r.city = city;
                        r.repeatYear = QString::number(P);
                        r.stormTime = QString::number(t);
                        const CalcOutcome o = engine.calculate(r);
                        ++count;
                        if (o.status == CalcOutcome::Status::Refused) {
                            ++refusals;
                        } else if (o.status == CalcOutcome::Status::Error
                                   || o.status == CalcOutcome::Status::InputError) {
                            ++errors;
                            memo << province + QStringLiteral("--") + city
                                 << QStringLiteral("重现期=%1 降雨历时=%2").arg(P).arg(t)
                                 << QStringLiteral("类名称:StormError,信息:")
                                        + (o.status == CalcOutcome::Status::Error ? o.message : o.balloon);
                        }
                    }
                }
            }
            TextFile::writeNew(outFile, memo);
        }
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const QString elapsed = QTime(0, 0).addMSecs(static_cast<int>(ms)).toString(QStringLiteral("hh:mm:ss"));
    out << QStringLiteral("总用时：%1 个数:%2个 单个耗时：%3毫秒")
               .arg(elapsed)
               .arg(count)
               .arg(count ? ms / static_cast<double>(count) : 0.0, 0, 'f', 4)
        << "\n";
    out << QStringLiteral("计算次数：%1").arg(count) << "\n";
    out << QStringLiteral("错误：%1").arg(errors) << "\n";
    out << QStringLiteral("按设计拒绝：%1").arg(refusals) << "\n";
    return errors == 0 ? 0 : 1;
}

STORM_CLI_COMMAND(QStringLiteral("selftest"), QStringLiteral("selftest [--out FILE]"), runSelftest);
