// book: the calculation book of modes 1 to 3, exactly as the main window shows it.
#include "calc/CalcModes.h"
#include "detail/CalcBook.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "cli/CliOutput.h"
#include "hydraulics/PipeCatalogue.h"
#include "book/BookDocument.h"
#include "book/OptionsFile.h"
#include "common/Paths.h"

// Checks the arguments, opens the session and loads the city, then builds a CalcRequest from the
// options, with the mode's defaults where an option is absent. It calculates the request and
// prints the book and the checks; with --pdf it also writes a PDF. It returns 0, and every failure
// is thrown as StormError.
static int runBook(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QStringList valueOptions = {QStringLiteral("--mode"),     QStringLiteral("--formula"),
                                      QStringLiteral("-P"),         QStringLiteral("-t"),
                                      QStringLiteral("--F"),        QStringLiteral("--psi"),
                                      QStringLiteral("--k"),        QStringLiteral("--n"),
                                      QStringLiteral("--slope"),    QStringLiteral("--slope2"),
                                      QStringLiteral("--material"), QStringLiteral("--by-inner"),
                                      QStringLiteral("--width"),    QStringLiteral("--roughness"),
                                      QStringLiteral("--side-slope"), QStringLiteral("--pdf"),
                                      QStringLiteral("--project"),    QStringLiteral("--designer")};
    // --main-only and --checks are flags, every other listed option takes a value, and
    // parseCliArgs refuses any other option.
    const CliArgs a = parseCliArgs(args, valueOptions, {QStringLiteral("--main-only"), QStringLiteral("--checks")});
    if (a.positional.size() != 2)
        throw StormError(QStringLiteral("用法：book 省 市 --mode 1|2|3 [选项]"));
    const QString modeText = a.value(QStringLiteral("--mode"), QStringLiteral("1"));
    // Only the exact texts 1, 2 and 3 count, since the value is not trimmed: "01" or " 2" map to 0
    // and are refused.
    const int mode = modeText == QLatin1String("1") ? 1 : modeText == QLatin1String("2") ? 2 : modeText == QLatin1String("3") ? 3 : 0;
    if (mode == 0)
        throw StormError(QStringLiteral("--mode 只能是 1、2 或 3"));

    // The session is opened only after the arguments have passed their checks, so a usage error
    // never writes or opens the catalogue.
    CliEngine cli;
    const QString province = a.positional.at(0).trimmed();
    const QString city = a.positional.at(1).trimmed();
    const CliEngine::CityChoice choice = cli.chooseCity(a, province, city, err);
    const CityLoadResult &load = choice.load;

    // The material list as the mode leaves it.
    QStringList materials = cli.engine().materials();
    // Mode 3 adds the ditch kinds and the other modes remove them, so the check below accepts a
    // ditch material only in mode 3.
    if (mode == 3)
        AddDitchKinds(materials);
    else
        RemoveDitchKinds(materials);
    const CalcModes::ModeDefaults defaults = CalcModes::defaultsOf(mode);
    const CalcModes::InitialTexts initial;

    CalcRequest r;
    r.mode = mode;
    r.province = choice.province;
    r.city = choice.city;
    r.showMainOnly = choice.showMainOnly;
    r.material = a.value(QStringLiteral("--material"), materials.value(defaults.materialIndex));
    if (!materials.contains(r.material))
        throw StormError(QStringLiteral("没有这种管道材质：%1").arg(r.material));
    // The default return period is the city's first listed one, or the mode's own when the city
    // lists none; -P overrides either.
    r.repeatYear = load.repeatYears.isEmpty() ? defaults.repeatYear : load.repeatYears.first();
    r.repeatYear = a.value(QStringLiteral("-P"), r.repeatYear);
    r.stormTime = a.value(QStringLiteral("-t"), defaults.stormTime);
    r.flowArea = a.value(QStringLiteral("--F"), initial.flowArea);
    r.runoffCoefficient = a.value(QStringLiteral("--psi"), defaults.runoffCoefficient);
    // An empty mode default falls back to the initial field text; --slope2, --width and
    // --roughness follow the same rule.
    r.flowK = a.value(QStringLiteral("--k"), defaults.flowK.isEmpty() ? initial.flowK : defaults.flowK);
    r.pipeNum = a.value(QStringLiteral("--n"), defaults.pipeNum);
    r.hengGuanPoDu = a.value(QStringLiteral("--slope"), defaults.slope);
    r.xuanDiaoGuanPoDu = a.value(QStringLiteral("--slope2"),
                                 defaults.suspendedSlope.isEmpty() ? initial.suspendedSlope : defaults.suspendedSlope);
    r.gouKuan = a.value(QStringLiteral("--width"), defaults.ditchWidth.isEmpty() ? initial.ditchWidth : defaults.ditchWidth);
    r.gouCuCaoXiShu = a.value(QStringLiteral("--roughness"),
                              defaults.ditchRoughness.isEmpty() ? initial.ditchRoughness : defaults.ditchRoughness);
    r.bianPoXiShu = a.value(QStringLiteral("--side-slope"), initial.sideSlope);
    // Only the exact texts 0 and 1 are accepted, and 0 is used when the option is absent.
    const QString byInner = a.value(QStringLiteral("--by-inner"), QStringLiteral("0"));
    if (byInner != QLatin1String("0") && byInner != QLatin1String("1"))
        throw StormError(QStringLiteral("--by-inner 只能是 0 或 1"));
    r.byInner = byInner == QLatin1String("1");
    // The captions depend on whether the chosen material is a ditch, so they can only be taken
    // once the material is settled.
    const CalcModes::Captions captions = CalcModes::captionsOf(mode, IsDitch(r.material));
    r.stormTimeCaption = captions.stormTime;
    r.hengGuanPoDuCaption = captions.slope;

    // The rule checks follow the designed book, only when asked for.
    const bool checks = a.has(QStringLiteral("--checks"));
    const CalcOutcome o = CalcBook::calculate(cli.engine(), r, checks);
    switch (o.status) {
    case CalcOutcome::Status::InputError:
        // The balloon text and its reason in full-width brackets take the same form that
        // refusedLine gives a refused option.
        throw StormError(o.balloonReason.isEmpty() ? o.balloon
                                                   : o.balloon + QStringLiteral("（") + o.balloonReason + QStringLiteral("）"));
    case CalcOutcome::Status::Refused:
        throw StormError(o.message);
    case CalcOutcome::Status::Error:
        // On Error the returned book is printed first, and then the message is thrown.
        printBook(out, o.book);
        throw StormError(o.message);
    default:
        break;
    }
    printBook(out, o.book);
    // printBook writes nothing for an empty text, so no blank line appears when there are no
    // checks.
    printBook(out, o.checks);
    if (a.has(QStringLiteral("--pdf"))) {
        BookDocument::TitleBlock title = OptionsFile(Paths::settingsFile()).titleBlock();
        // --project and --designer override the title block read from the settings file for this
        // PDF only; the file is not written.
        title.project = a.value(QStringLiteral("--project"), title.project);
        title.designer = a.value(QStringLiteral("--designer"), title.designer);
        BookDocument::writePdf(BookDocument::bookOfCalculation(cli.engine(), r, checks, title),
                               a.value(QStringLiteral("--pdf")));
    }
    return 0;
}

// Registers the command under the name book during static initialisation, with the usage line that
// --help shows.
STORM_CLI_COMMAND(QStringLiteral("book"),
                  QStringLiteral("book 省 市 --mode 1|2|3 [--formula 序号] [-P …] [-t …] [--F …] [--psi …] [--k …] "
                                 "[--n …] [--slope …] [--slope2 …] [--material 管材] [--by-inner 0|1] [--width …] "
                                 "[--roughness …] [--side-slope …] [--main-only] [--checks] [--pdf 文件 [--project …] [--designer …]]"),
                  runBook);
