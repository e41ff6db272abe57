#pragma once
// Shared by the widget tests of the detailed calculation: an engine over the engine test
// catalogue (测试省/手动市 with q = 2001(1+0.811 lgP)/(t+8)^0.711, and 甘肃/平凉), and a
// plain top-level window that holds the detail panel the way the main window does, with
// the main window's mode-4 inputs kept in a CalcRequest.
#include "detail/gui/DetailPanel.h"
#include "detail/gui/UnitAddModifyData.h"
#include "detail/gui/UnitDetailCalc.h"
#include "hydraulics/PipeCatalogue.h"
#include "book/BookFont.h"
#include "common/gui/Seam.h"
#include "common/gui/UnitMyHint.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

class DetailTestHost {
public:
    std::unique_ptr<FixtureCatalogue> catalogue;
    std::unique_ptr<StormEngine> engine;
    std::unique_ptr<QTemporaryDir> dir;
    CalcRequest inputs;
    QList<DetailFileSettings> restored;
    std::unique_ptr<QWidget> main;
    QVBoxLayout *mainColumn = nullptr;
    DetailPanel *panel = nullptr;

    // initTestCase: the seam answers, the catalogue and the engine.
    bool open()
    {
        Seam::setTestMode(true);
        catalogue = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
        dir = std::make_unique<QTemporaryDir>();
        engine = std::make_unique<StormEngine>(BookFont::measure());
        engine->setUserFormulaFile(dir->filePath(QStringLiteral("none.txt")));
        engine->setUserPipesFile(dir->filePath(QStringLiteral("none.ini")));
        return engine->openCatalogue(catalogue->path()).status == OpenCatalogueResult::Status::Ok;
    }

    // init: the main window's state in mode 4 after choosing 测试省/手动市, and a new
    // window with a new panel.
    void start()
    {
        Seam::clearRecords();
        restored.clear();
        engine->loadCityList(QStringLiteral("测试省"));
        engine->loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
        inputs = CalcRequest{};
        inputs.mode = 4;
        inputs.province = QStringLiteral("测试省");
        inputs.city = QStringLiteral("手动市");
        inputs.repeatYear = QStringLiteral("3");
        inputs.stormTime = QStringLiteral("10");
        inputs.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
        inputs.hengGuanPoDu = QStringLiteral("3.0");
        inputs.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
        inputs.gouKuan = QStringLiteral("0.40");
        inputs.gouCuCaoXiShu = QStringLiteral("0.013");
        inputs.material = QStringLiteral("钢筋混凝土管");

        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("FormStormCalc"));
        mainColumn = new QVBoxLayout(main.get());
        mainColumn->addWidget(new QLabel(QStringLiteral("输入"), main.get()));
        panel = new DetailPanel(DetailHost{.engine = *engine,
                                           .mainInputs = [this] { return inputs; },
                                           .materials = [this] { return materials(); },
                                           .restoreSettings = [this](const DetailFileSettings &s) { restore(s); }},
                                main.get());
        mainColumn->addWidget(panel, 1);
        main->resize(466, 623);
        main->show();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }

    // cleanup
    void stop()
    {
        main.reset();
        panel = nullptr;
        if (TFormMyHint *hint = myHintWindow())
            hint->hide();
        Seam::hideBalloon();
    }

    QStringList materials() const
    {
        QStringList list = engine->materials();
        AddDitchKinds(list);
        return list;
    }

    // What the main window does with a loaded file's settings.
    void restore(const DetailFileSettings &s)
    {
        restored << s;
        if (engine->provinces().contains(s.province)) {
            const QStringList cities = engine->loadCityList(s.province);
            inputs.province = s.province;
            inputs.city = cities.value(0);
            if (cities.contains(s.city))
                inputs.city = s.city;
            engine->loadCity(inputs.province, inputs.city, false);
        }
        inputs.repeatYear = s.repeatYear;
        inputs.stormTime = s.stormTime;
        if (materials().contains(s.pipeMaterial))
            inputs.material = s.pipeMaterial;
        inputs.byInner = s.calcByInner;
        inputs.hengGuanPoDu = s.defaultSlope;
    }

    // --- reading the panel ------------------------------------------------------------------
    QString cell(int row, int column) const
    {
        if (row == 0) {
            const QTableWidgetItem *h = panel->SG_DetailCalc->horizontalHeaderItem(column);
            return h ? h->text() : QString();
        }
        const QTableWidgetItem *item = panel->SG_DetailCalc->item(row - 1, column);
        return item ? item->text() : QString();
    }
    int dataRows() const { return panel->SG_DetailCalc->rowCount(); }
    TFormAddDetailData *dialog() const { return panel->detailDialog(); }

    // A pipe segment as the dialog stores it.
    static TDetailCalcData pipe(double length, double areaHa, double slope = 3,
                                const QString &material = QStringLiteral("钢筋混凝土管"))
    {
        TDetailCalcData d = NewDetailCalcData();
        d.D_管段长度_m = length;
        d.D_本段汇水面积_ha = areaHa;
        d.D_本段径流系数 = 0.6;
        d.D_重现期_y = 3;
        d.D_管道材质 = material;
        d.D_坡度千分之 = slope;
        return d;
    }

    // Puts records into the table as the dialog would, one redisplay for all.
    void fill(const DetailCalcList &records)
    {
        panel->detailCalcList() = records;
        panel->RefreshDetailRows(1, static_cast<int>(records.size()));
    }

    // Presses a shortcut key in the grid, as the user does with the grid focused.
    void keyInGrid(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *top = panel->window();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        panel->SG_DetailCalc->setFocus();
        QTest::keyClick(panel->SG_DetailCalc, Qt::Key(key), mods);
    }
};
