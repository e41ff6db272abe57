#pragma once
// TFormAbout: the about box with the product, the program version, the number of formulas
// in the catalogue, the catalogue's last update and a link to the maker's web site.
#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    // Fills "版本：Ver%s", "公式总数：%s" and "最后更新：%s".
    void setTexts(const QString &version, const QString &formulaCount, const QString &updateDate);

    QGroupBox *GroupBox5 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label_Version = nullptr;
    QLabel *Label_FormulaNum = nullptr;
    QLabel *Label_LastUpdateDate = nullptr;
    QLabel *LinkLabel1 = nullptr;
    QPushButton *ButtonOK = nullptr;

    void LinkLabel1LinkClick();
};

// ShowAboutBox: creates the box on first use (it belongs to the application and is kept),
// fills the three lines and shows it modally, centred on `centreOn`.
void ShowAboutBox(QWidget *centreOn, const QString &version, const QString &formulaCount,
                  const QString &updateDate);

// The box once it has been created (nullptr before).
TFormAbout *aboutBox();
