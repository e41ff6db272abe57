#pragma once
// TFormAddModifyFormula: the dialog in which the user types a formula of their own or
// changes one, laid out as the formula reads (q = 167A1(1+C lgP) / (t+b)^n), with the
// optional group that shares the new formula with the maker. The dialog only collects and
// checks the texts; saving, sharing and reloading are the main window's commands
// (editing/gui/FormulaCommands.h).
#include "catalogue/FormulaObject.h"
#include "editing/FormulaEdit.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// CheckEditValue: true when the edit's text is not blank after trimming; otherwise the
// focus goes to the edit, the validation balloon ("出错：" + label + "数值有误，请检查！",
// error icon, no title, 1500 ms) points at it and the answer is false.
bool CheckEditValue(QLineEdit *edit, const QString &label);

class TFormAddModifyFormula : public QDialog {
    Q_OBJECT
public:
    // Client width and the two client heights (without and with the share group).
    static constexpr int clientWidth = 294;
    static constexpr int heightWithoutShare = 250;
    static constexpr int heightWithShare = 391;

    explicit TFormAddModifyFormula(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;
    QLineEdit *EditProvince = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *EditCity = nullptr;
    QLabel *Label4 = nullptr;
    QComboBox *ComboBoxType_DanWei = nullptr;
    QLabel *Label10 = nullptr;
    QComboBox *ComboBoxType_YangShi = nullptr;
    QLabel *Label16 = nullptr;
    QComboBox *ComboBoxType_DuiShu = nullptr;
    QFrame *PanelExpression_1 = nullptr;
    QLabel *Label_qi_1 = nullptr;
    QLineEdit *Edit_a1_1 = nullptr;
    QLabel *Label_LeftBracket_1 = nullptr;
    QLineEdit *Edit_c_1 = nullptr;
    QLabel *Label_LGLN_1 = nullptr;
    QLabel *Label_RightBracket_1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Label17 = nullptr;
    QLineEdit *Edit_b_1 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Edit_n_1 = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancle = nullptr;
    QCheckBox *CheckBoxShare = nullptr;
    QGroupBox *GroupBox_Share = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EditMemo = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *EditFormulaSourth = nullptr;
    QLabel *Label9 = nullptr;
    QListWidget *ListBoxAboutFiles = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonDel = nullptr;

    // --- handlers -------------------------------------------------------------------------
    void FormShow();
    void ComboBoxType_YangShiChange();
    void ButtonOKClick();
    void CheckBoxShareClick();
    void ButtonAddClick();
    void ButtonDelClick();

    // --- what the main window's commands use -----------------------------------------------
    // Sets the dialog up for adding (caption "添加", empty editable fields, first items).
    void prepareAdd();
    // Sets the dialog up for modifying a formula of the given province and city (caption
    // "修改", province and city fixed, lists from the type bits, the parameters).
    void prepareModify(const QString &province, const QString &city, const TFormulaObject &formula);

    FormulaEdit::TypeChoices choices() const;
    void setChoices(const FormulaEdit::TypeChoices &choices);
    // The texts as typed and the lists' choices.
    FormulaEdit::FormulaInput input() const;
    // The full paths kept by the attachment items, in list order.
    QStringList attachmentPaths() const;
    // Appends an attachment item (file name shown, full path kept) unless one holds the path.
    void addAttachment(const QString &path);
    // The file filter of the attachment dialog, in Qt's form.
    static QString attachmentFilter();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPanel();
    void buildShareGroup();
};
