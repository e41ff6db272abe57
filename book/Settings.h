#pragma once
// options.ini in DataDir: the last mode, the inputs of the main window, the chosen
// province, city and formula, the material and two menu options, kept from one run to
// the next. Sections "LASTDATA" and "OPTIONS"; booleans as 1/0, integers in decimal,
// texts as they stood in the controls. These keys are written when the main window goes
// away and read once at start-up. The file holds other keys too (the main window's size
// and place, the calculation book's title block): book/OptionsFile reads and writes the
// file, each part through its own section, keeping the lines it does not own.
#include <QString>
#include <QUrl>

// One record holding every stored key. The initial values are those a read gives when the
// key is absent (or, for a number, not a number).
struct StoredOptions {
    // [LASTDATA]
    int calcType = 1;               // 计算类型序号: tag 1..4 of the checked mode button; other values: none
    bool showMainOnly = false;      // 只显示总公式
    bool calcByInner = true;        // 按内径计算
    QString repeatYear;             // 重现期 (empty: the edit keeps its text)
    QString stormTime;              // 降雨历时
    QString flowK;                  // 流量校正系数
    QString flowArea;               // 汇水面积
    QString runoffCoefficient;      // 综合径流系数
    QString hengGuanPoDu;           // 横管坡度
    QString xuanDiaoGuanPoDu;       // 悬吊管坡度
    QString pipeNum;                // 管道数量
    QString gouKuan = QStringLiteral("0.40");      // 明沟宽
    QString gouCuCaoXiShu = QStringLiteral("0.013"); // 明沟粗糙系数
    int pipeIndex = -1;             // 管材序号: index in cbb_Pipe; -1 keeps the list's selection
    QString province;               // 省
    QString city;                   // 市
    int formulaIndex = 0;           // 公式编号: position in the city's formula list (not an id)
    // [OPTIONS]
    bool showAreaDefine = true;     // 显示适用范围图示
    bool scrollBookToBottom = false; // 计算书滚动至末尾
};

namespace Settings {

// The inputs of the file (OptionsFile::inputs): every key with its absent-value; a missing, unreadable or damaged file gives the
// defaults, and a damaged key gives its own default.
StoredOptions loadOptions(const QString &path);

// Writes the inputs into the file (OptionsFile::setInputs) and saves it: every key in the order the program has always written them ("LASTDATA" first in
// a new file, "计算类型序号" last and only for a mode 1..4), keeping the other lines of an
// existing file, and replaces the file atomically (GBK without a byte-order mark when new).
// Returns false when the file could not be written; the old file then stays as it was.
bool saveOptions(const QString &path, const StoredOptions &options);

} // namespace Settings
