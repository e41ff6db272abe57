#pragma once
// InputsPanel: the inputs of the main window's lower group. The mode buttons (屋面单斗重力流,
// 屋面多斗重力流, 室外估算, 室外详算), the caption buttons and edits of the mode's fields, the
// return-period list, the material list with 按内径计算 and the ditch fields; the rows each
// mode and material shows, the mode's defaults, and the request the inputs form.
//
// The widgets are the panel's own; they are children of the group given at construction and
// keep the window's object names (RadioButton1…4, EditRepeatYear, cbb_Pipe, …). The owner
// puts modeRow() and rowGrid() in its layout and calculates when inputsChanged() is sent.
#include "calc/StormEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;
struct DetailFileSettings;

class InputsPanel : public QObject {
    Q_OBJECT
public:
    InputsPanel(QWidget *group, QObject *parent = nullptr);

    QHBoxLayout *modeRow() const { return m_modeRow; }
    QGridLayout *rowGrid() const { return m_rows; }

    // The mode of the checked button (1..4), 0 when none is checked.
    int currentMode() const;
    // The inputs as they stand, as the calculation reads them (the place is not the panel's:
    // province, city and 总公式优先 are left as a new request has them).
    CalcRequest readRequest() const;
    // The edit or list a balloon points at for a field.
    QWidget *fieldWidget(CalcField field) const;
    // The text of a field's edit, and setting it (no calculation follows).
    QString fieldText(CalcField field) const;
    void setFieldText(CalcField field, const QString &text);

    // --- the handlers ---------------------------------------------------------------------
    // The mode switch: the mode's rows and defaults, then a calculation.
    void RadioButton1Click(int tag);
    // The material or 按内径计算 changed: the rows follow a ditch, then a calculation.
    void cbb_PipeChange();
    void ComboBoxRepeatYearChange();
    // Places the rows of a mode for the selected material.
    void layoutRows(int mode);

    // --- choices --------------------------------------------------------------------------
    // Checks the mode's button as a click does (the switch runs when it was not checked).
    void checkMode(int mode);
    // Checks the mode's button without its signal and runs the mode switch.
    void switchMode(int mode);
    bool calcByInner() const;
    // Changing the state runs the material handler, as a click does.
    void setCalcByInner(bool on);
    QStringList materialItems() const;
    void setMaterialItems(const QStringList &items);
    int materialIndex() const;
    // Selects the entry (none when out of range) and runs the material handler.
    void selectMaterial(int index);
    // The return period in the edit, and the list's entry of that text (none when absent).
    void setRepeatYear(const QString &text);
    // A city with one formula per return period lists them in place of the edit (the edit
    // takes the first); any other city has the edit.
    void showRepeatYears(bool listed, const QStringList &years);
    // The inputs of a loaded segment table (the mode is already the detailed one).
    void restoreDetailInputs(const DetailFileSettings &settings);

signals:
    // An input changed (a key released in an edit, a mode, material or list choice): the
    // inputs are to be calculated.
    void inputsChanged();
    // The rows of a mode were placed: whether the mode shows the book or the segment panel.
    void rowsChanged(bool book, bool detailPanel);
    // A field's caption was clicked: its help picture (tag) with the caption's text.
    void helpRequested(int tag, const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets(QWidget *group);
    void setRowCaptions(int mode, bool ditch);
    void writeModeDefaults(int mode);
    void captionClicked(QToolButton *button);
    QLineEdit *edit(CalcField field) const;

    QHBoxLayout *m_modeRow = nullptr;
    QGridLayout *m_rows = nullptr;
    QList<QLineEdit *> m_inputEdits;

    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QRadioButton *RadioButton4 = nullptr;
    QToolButton *btn_RepeatYear = nullptr;
    QLineEdit *EditRepeatYear = nullptr;
    QComboBox *ComboBoxRepeatYear = nullptr;
    QToolButton *btn_StormTime = nullptr;
    QLineEdit *EditStormTime = nullptr;
    QToolButton *btn_FlowArea = nullptr;
    QLineEdit *EditFlowArea = nullptr;
    QToolButton *btn_RunoffCoefficient = nullptr;
    QLineEdit *EditRunoffCoefficient = nullptr;
    QToolButton *btn_HengGuanPoDu = nullptr;
    QLineEdit *EditHengGuanPoDu = nullptr;
    QToolButton *btn_CalcAreaNum = nullptr;
    QLineEdit *EditPipeNum = nullptr;
    QToolButton *btn_Pipe = nullptr;
    QComboBox *cbb_Pipe = nullptr;
    QCheckBox *chk_CalcByInner = nullptr;
    QToolButton *btn_FlowK = nullptr;
    QLineEdit *EditFlowK = nullptr;
    QToolButton *btn_XuanDiaoGuanPoDu = nullptr;
    QLineEdit *EditXuanDiaoGuanPoDu = nullptr;
    QToolButton *btn_GouKuan = nullptr;
    QLineEdit *EditGouKuan = nullptr;
    QToolButton *btn_GouCuCaoXiShu = nullptr;
    QLineEdit *EditGouCuCaoXiShu = nullptr;
    QToolButton *btn_BianPoXiShu = nullptr;
    QLineEdit *EditBianPoXiShu = nullptr;
};
