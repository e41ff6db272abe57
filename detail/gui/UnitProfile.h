#pragma once
// The window of a chain's levels and profile drawing ("纵断面图"): the level inputs (ground
// level at every manhole, the start at manhole 1, the minimum cover, the joining rule, the
// lining of the open ditches), the
// levels they give per segment and the drawing, redrawn on every change. Refused inputs
// show their message and no levels. The drawing is saved through a writer the caller hands
// over (a PDF or SVG file).
//
// A table with manhole names is a network: the ground levels are the manholes' (listed by
// name from the sources to the outfall, kept in NetworkInputs), the start applies at every
// source, and the drawing follows the path from the manhole chosen in "起点井" to the outfall
// (at first the longest path).
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"
#include "detail/DetailNetwork.h"
#include "detail/NetworkTables.h"
#include "detail/ProfileDrawing.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Writes the drawing to the named file; throws StormError when it cannot.
using ProfileWriter = std::function<void(const QString &fileName, const ProfileGeometry &geometry)>;
// Prints the drawing (print preview, then the system's print dialog), over `parent`.
using ProfilePrinter = std::function<void(QWidget *parent, const ProfileGeometry &geometry)>;

// Shows a profile geometry scaled to fit, or a message when there is none.
class ProfileView : public QWidget {
public:
    explicit ProfileView(QWidget *parent = nullptr);
    void setGeometryToShow(const std::optional<ProfileGeometry> &geometry);
    const std::optional<ProfileGeometry> &geometryShown() const { return m_geometry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ProfileGeometry> m_geometry;
};

class TFormProfile : public QDialog {
    Q_OBJECT
public:
    // `levels`: the chain's level inputs so far (absent: ground levels blank, depth start).
    TFormProfile(const DetailCalcList &list, const std::optional<ChainLevelInputs> &levels, ProfileWriter writer,
                 QWidget *parent = nullptr);
    // A table with manhole names takes its ground levels from `network`'s manholes; a chain
    // without names ignores `network`.
    TFormProfile(const DetailCalcList &list, const std::optional<ChainLevelInputs> &levels, const NetworkInputs &network,
                 ProfileWriter writer, QWidget *parent = nullptr);

    // Offers "打印..." through `printer` (unset: the button stays disabled).
    void setPrinter(ProfilePrinter printer);

    // The inputs as the controls hold them (a network's ground levels are in network()).
    ChainLevelInputs inputs() const;
    // Whether the table is a network (has manhole names).
    bool isNetwork() const { return m_isNetwork; }
    // The network settings given, with the manholes' ground levels as the table holds them
    // (by name; plan coordinates kept, manholes not yet listed added). A blank or unreadable
    // level is no level.
    NetworkInputs network() const;
    // The list indices of the drawn path (a network), empty for a chain.
    QList<int> shownPath() const;
    // The levels of the last redraw.
    const ChainLevels &levels() const { return m_levels; }

    QComboBox *cbb_StartKind = nullptr;   // "起点埋深(m)" / "起点管内底标高(m)"
    QLineEdit *edt_StartValue = nullptr;
    QLineEdit *edt_MinCover = nullptr;    // "最小覆土(m)"
    QComboBox *cbb_Join = nullptr;        // "管顶平接" / "水面平接"
    QComboBox *cbb_Lining = nullptr;      // "明渠护面": not named, or one of DetailLinings::table()
    QTableWidget *SG_Ground = nullptr;    // manhole number (a network: its name), ground level
    QComboBox *cbb_ProfileFrom = nullptr; // "起点井：" of the drawn path (a network only; hidden for a chain)
    QTableWidget *SG_Levels = nullptr;    // ChainLevelsTable
    QLabel *lbl_LevelMessage = nullptr;   // the refusal, "出错：…"
    ProfileView *img_Profile = nullptr;
    QPushButton *btn_SaveProfile = nullptr; // "保存图形..."
    QPushButton *btn_PrintProfile = nullptr; // "打印..."
    QPushButton *btn_Close = nullptr;       // "关闭"

    void btn_SaveProfileClick();
    void btn_PrintProfileClick();

private:
    void refresh();
    // The drawing of the levels: the chain, or the chosen path of a network.
    std::optional<ProfileGeometry> drawing() const;
    // A network's ground level typed as no number: the refusal, empty when all are readable.
    QString unreadableGround() const;

    DetailCalcList m_list;
    bool m_isNetwork = false;
    NetworkOrder m_order;
    NetworkInputs m_network;
    QStringList m_givenGround; // a network's ChainLevelInputs::groundLevels, handed back unchanged
    ProfileWriter m_writer;
    ProfilePrinter m_printer;
    ChainLevels m_levels;
};
