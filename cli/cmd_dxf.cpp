// detail-dxf: the profile of a data file with its levels (the level lines of a 1.40 file, or
// --levels) as a DXF drawing for CAD programs: `detail` with --profile 输出.dxf, printing
// nothing on success.
#include "cli/CliCommand.h"
#include "cli/DetailCommand.h"
#include "common/StormError.h"

#include <QFileInfo>

namespace {

QString usage()
{
    return QStringLiteral("detail-dxf 文件 --profile 输出.dxf [--levels 标高.txt] [--province P] [--city C] [--initial]");
}

int runDetailDxf(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args,
                                   {QStringLiteral("--profile"), QStringLiteral("--levels"), QStringLiteral("--province"),
                                    QStringLiteral("--city")},
                                   {QStringLiteral("--initial")});
    if (a.positional.size() != 1 || !a.has(QStringLiteral("--profile")))
        throw StormError(QStringLiteral("用法：") + usage());
    if (QFileInfo(a.value(QStringLiteral("--profile"))).suffix().compare(QStringLiteral("dxf"), Qt::CaseInsensitive) != 0)
        throw StormError(QStringLiteral("detail-dxf 只写DXF文件（文件名以 .dxf 结尾）"));
    return RunDetailCommand(args, out, err, DetailPrinting::FindingsOnly);
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("detail-dxf"), usage(), runDetailDxf);
