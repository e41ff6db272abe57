#pragma once
// The choice of a zone for a place that names a city the catalogue gives only per zone
// (an older data file saying "广东 广州" while the list holds "广州(从化区)", "广州(中心城区)",
// …): the question above, the zones in a list, 确定 and 取消. Nothing is taken for the user:
// no zone is selected until one is clicked.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TFormZoneChoice : public QDialog {
    Q_OBJECT
public:
    TFormZoneChoice(QWidget *parent, const QString &question, const QStringList &zones);

    // The dialog's result for the zone at `index` of the list (0 is the first zone):
    // 1 + index. QDialog::Rejected (0) is 取消.
    static int resultOf(int index) { return 1 + index; }

    QLabel *Label_Question = nullptr;
    QListWidget *lst_Zones = nullptr;
    QPushButton *btn_OK = nullptr;
    QPushButton *btn_Cancel = nullptr;

private:
    void accept() override;
};

// Asks through the seam which zone is meant; empty when the user cancelled.
QString ChooseCityZone(QWidget *parent, const QString &province, const QString &city, const QStringList &zones);
