#include "editing/gui/FormulaTableCommands.h"

#include "calc/StormEngine.h"
#include "editing/FormulaTable.h"
#include "editing/gui/UnitImportFormulas.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QFile>
#include <QWidget>

namespace FormulaTableCommands {

namespace {

const QString tableFilter = QStringLiteral("公式表格(*.csv);;文本文件(*.txt);;所有文件(*.*)");

void showError(const FormulaCommandHost &host, const QString &message)
{
    Seam::error(host.window, Messages::errorText(message));
}

} // namespace

TFormImportFormulas *importDialog(const FormulaCommandHost &host)
{
    if (auto *dialog = host.window->findChild<TFormImportFormulas *>())
        return dialog;
    return new TFormImportFormulas(host.window);
}

void importFormulaTable(const FormulaCommandHost &host)
{
    const QString fileName = Seam::getOpenFileName(host.window, QStringLiteral("从表格导入公式"), QString(), tableFilter);
    if (fileName.isEmpty())
        return;
    QByteArray bytes;
    if (const QString error = FormulaTable::readFileBytes(fileName, &bytes); !error.isEmpty()) {
        showError(host, error);
        return;
    }

    const QString path = host.engine->userFormulaFile();
    UserFormulaLines lines;
    FormulaTable::Table table;
    try {
        lines.load(path);
        table = FormulaTable::readTable(bytes, [&](const QString &province, const QString &city) {
            return FormulaTable::placeFormulas(host.engine->db(), lines, province, city);
        }, FormulaTable::placeResolver(host.engine->db(), lines));
    } catch (const StormError &e) {
        showError(host, e.message());
        return;
    }
    if (!table.error.isEmpty()) {
        showError(host, table.error);
        return;
    }

    TFormImportFormulas *dialog = importDialog(host);
    dialog->setTable(table, fileName);
    if (Seam::execDialog(dialog) != QDialog::Accepted)
        return;
    dialog->hide();
    QStringList ids;
    try {
        ids = FormulaTable::appendAccepted(lines, path, table);
    } catch (const StormError &e) {
        showError(host, e.message());
        return;
    }
    if (ids.isEmpty())
        return;
    // Like the formula dialog's add: the catalogue reopened, the first new formula selected.
    for (const FormulaTable::Row &row : table.rows) {
        if (row.accepted) {
            if (!FormulaCommands::reopenAndSelect(host, row.province, row.city, ids.first()))
                return;
            break;
        }
    }
    Seam::information(host.window, QStringLiteral("已导入%1个公式（编号%2）").arg(ids.size()).arg(ids.join(QStringLiteral("、"))));
}

void exportFormulaTable(const FormulaCommandHost &host)
{
    StormEngine &engine = *host.engine;
    bool currentCity = false;
    if (!engine.curCity().isEmpty() && !engine.curProvince().isEmpty()) {
        const QMessageBox::StandardButton answer = Seam::message(
            host.window, Seam::Icon::Question, QStringLiteral("导出公式"),
            QStringLiteral("导出当前城市“%1-%2”的公式请选“当前城市”，导出全部自定义公式请选“全部”。")
                .arg(engine.curProvince(), engine.curCity()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
            {{QMessageBox::Yes, QStringLiteral("当前城市")},
             {QMessageBox::No, QStringLiteral("全部")},
             {QMessageBox::Cancel, QStringLiteral("取消")}});
        if (answer == QMessageBox::Cancel)
            return;
        currentCity = answer == QMessageBox::Yes;
    }
    QList<FormulaTable::ExportFormula> formulas;
    try {
        if (currentCity) {
            const int choice =
                FormulaTable::placeChoice(engine.db(), engine.userFormulaLines(), engine.curProvince(), engine.curCity());
            for (const auto &record : engine.cityFormulas())
                formulas.append({engine.curProvince(), engine.curCity(), record.second, choice});
        } else {
            formulas = FormulaTable::allUserFormulas(engine.userFormulaLines());
        }
    } catch (const StormError &e) {
        showError(host, e.message());
        return;
    }
    if (formulas.isEmpty()) {
        Seam::information(host.window, QStringLiteral("没有可导出的公式"));
        return;
    }
    // The name says what the table holds: the city's formulas, or all of the user's own.
    const QString proposed = currentCity ? QStringLiteral("暴雨强度公式(%1-%2).csv").arg(engine.curProvince(), engine.curCity())
                                         : QStringLiteral("暴雨强度公式(全部自定义公式).csv");
    const QString fileName = Seam::getSaveFileName(host.window, QStringLiteral("导出公式"), proposed, tableFilter);
    if (fileName.isEmpty())
        return;
    QStringList skipped;
    const QStringList lines = TextFile::splitLines(FormulaTable::exportTable(formulas, &skipped));
    if (lines.size() <= 1) {
        Seam::information(host.window, QStringLiteral("没有可导出的公式：\n") + skipped.join(QLatin1Char('\n')));
        return;
    }
    // GBK like the program's other text files; a name GBK cannot hold keeps the file in UTF-8.
    std::optional<QByteArray> bytes = TextFile::encode(lines, TextFile::Encoding::Gbk);
    if (!bytes)
        bytes = TextFile::encode(lines, TextFile::Encoding::Utf8Bom);
    try {
        TextFile::writeBytes(fileName, *bytes);
    } catch (const StormError &e) {
        showError(host, e.message());
        return;
    }
    QString notice = QStringLiteral("已导出%1个公式到%2").arg(lines.size() - 1).arg(fileName);
    if (!skipped.isEmpty())
        notice += QStringLiteral("\n未导出：\n") + skipped.join(QLatin1Char('\n'));
    Seam::information(host.window, notice);
}

} // namespace FormulaTableCommands
