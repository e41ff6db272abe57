#pragma once
// TFormAddDetailData: enters one segment of the detailed calculation (add, insert) or
// changes it (modify). Not modal: it stays open after storing, so similar segments can be
// entered one after the other, and it closes when another window of the program becomes
// active or on "关闭". Closing destroys it; the panel creates a new one next time.
#include <QDialog>
#include <QStringList>

class DetailPanel;
enum class SegmentField;
struct SegmentInput;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

enum class DetailDialogMode { Add, Insert, Modify };

class TFormAddDetailData : public QDialog {
    Q_OBJECT
public:
    // `owner` is the maximised detail window while it exists, else the main window.
    TFormAddDetailData(DetailPanel &panel, QWidget *owner);

    // --- left column ------------------------------------------------------------------------
    QLineEdit *edt_PipeLength = nullptr;
    QComboBox *cbb_PipeLengthUnit = nullptr;   // "m", "km"
    QLineEdit *edt_WaterArea = nullptr;
    QComboBox *cbb_WaterAreaUnit = nullptr;    // "ha", "m2"
    QLineEdit *edt_JingLiuXiShu = nullptr;
    QLineEdit *edt_RepeatYear = nullptr;
    QCheckBox *chk_HaveSub = nullptr;
    QPushButton *btn_HelpSub = nullptr;
    QGroupBox *Group_sub = nullptr;
    QLineEdit *edt_WaterAreaSub = nullptr;
    QComboBox *cbb_WaterAreaUnitSub = nullptr; // "ha", "m2"
    QLineEdit *edt_JingLiuXiShuSub = nullptr;
    QLineEdit *edt_FlowSub = nullptr;
    // --- right column -----------------------------------------------------------------------
    QLabel *Lbl_GuanCaiZHi = nullptr;
    QComboBox *cbb_Pipe = nullptr;
    QLabel *lbl_diameter = nullptr;
    QComboBox *cbb_Diameter = nullptr;
    QLabel *lbl_GouShen = nullptr;
    QLineEdit *edt_GouShen = nullptr;
    QLabel *lbl_GouKuan = nullptr;
    QLineEdit *edt_GouKuan = nullptr;
    QLabel *lbl_BianPoXiShu = nullptr;
    QLineEdit *edt_BianPoXiShu = nullptr;
    QLabel *lbl_GouCuCaoXiShu = nullptr;
    QLineEdit *edt_GouCuCaoXiShu = nullptr;
    QLabel *lbl_HengGuanPoDu = nullptr;
    QLineEdit *edt_HengGuanPoDu = nullptr;
    QLabel *lbl_ZhuanFlow = nullptr;
    QLineEdit *edt_ZhuanFlow = nullptr;
    // The manholes of a network segment (起点井, 终点井): free text; both empty for a chain.
    QLineEdit *edt_QiDianJing = nullptr;
    QLineEdit *edt_ZhongDianJing = nullptr;
    QPushButton *btn_Add = nullptr;
    QPushButton *btn_Close = nullptr;

    DetailDialogMode mode() const { return m_mode; }
    // The window caption and btn_Add's caption of the mode.
    void setMode(DetailDialogMode mode);
    // What opening for adding writes: the main window's material list with its selection,
    // default slope, return period, ditch width and roughness, additional flow "0"; then
    // the material's layout.
    void prefillFromMain();
    // What opening for modifying writes: the material list, then every field from the
    // texts of grid row `row`.
    void prefillFromRow(int row);

    // The segment-kind number of a material: its 1-based place among the ditch kinds
    // (whole names, ignoring case), 0 for a pipe (SegmentKind).
    static int segmentKind(const QString &material);
    // The dialog's texts and choices as they stand, for StoreSegment.
    SegmentInput readInput() const;
    // The edit of a field; nullptr for the diameter list.
    QLineEdit *editOf(SegmentField field) const;
    // Places the rows of the right column for the mode and the kind; hides the others.
    void LayoutDetailDialog(bool addMode, int kind);
    void cbb_PipeChange();
    void chk_HaveSubClick();
    void btn_HelpSubClick();
    // Stores the segment as StoreSegment decides: the accepted texts are written back, the
    // first failing field gets the focus and the balloon, else the panel's document takes it.
    void btn_AddClick();
    // Reads the edit as a number that is not negative; on failure focuses it, shows the
    // balloon naming the field and returns false. An accepted value is written back in
    // general form.
    bool ReadEditNumber(QLineEdit *edit, double &value, const QString &fieldName);

    // The inner diameters belonging to the entries of cbb_Diameter, in the same order.
    const QStringList &innerDiameters() const { return m_inner; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void setMaterials(const QStringList &items, int selected);
    // FormDeactivate: another window of the program became active.
    void FormDeactivate();

    DetailPanel &m_panel;
    DetailDialogMode m_mode = DetailDialogMode::Add;
    QStringList m_inner;
    QList<QLineEdit *> m_edits;
};
