#include "hydraulics/Hydraulics.h"

#include "common/CpuState.h"

#include "common/Numbers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double minimumSelectedDiameter = 300;   // smaller entries are never chosen
constexpr int slopeEvaluations = 10000;            // slopes 2, 3, ... 10001 per mille
constexpr int depthSteps = 1000000;                // 1 mm steps up to 1000 m
constexpr double depthStep = 0.001;

bool finite(const SectionResult &s)
{
    return std::isfinite(s.area) && std::isfinite(s.perimeter) && std::isfinite(s.radius)
        && std::isfinite(s.velocity) && std::isfinite(s.flow);
}

// Manning: v = R^(2/3) * J^(1/2) / n. Every section goes through here so that the
// searches below compute bit for bit what the section functions compute.
double manningVelocity(double radiusPower, double gradient, double roughness)
{
    return radiusPower * std::sqrt(gradient) / roughness;
}

double radiusPower(double radius)
{
    return std::pow(radius, 2.0 / 3.0);
}

// Area, perimeter and radius of a circle of diameter D (mm) filled to the ratio f.
SectionResult circleGeometry(double diameterMm, double filling)
{
    SectionResult s;
    const double d = diameterMm / 1000.0;
    if (filling == 1.0) {
        s.area = pi * (d / 2.0) * (d / 2.0);
        s.perimeter = pi * d;
    } else {
        const double c = 1.0 - 2.0 * filling;
        const double theta = std::acos(c); // half the central angle of the wetted arc
        const double sine = std::sqrt(1.0 - c * c);
        s.area = d * d * (2.0 * theta - 2.0 * sine * c) / 8.0;
        s.perimeter = d * theta;
    }
    s.radius = s.area / s.perimeter;
    return s;
}

SectionResult withSlope(SectionResult s, double radiusTerm, double slopePermille, double roughness)
{
    s.velocity = manningVelocity(radiusTerm, slopePermille / 1000.0, roughness);
    s.flow = s.area * s.velocity;
    return s;
}

// The series of a material as numbers; false when an entry is empty or no number, when
// the inner list is shorter than the nominal list or when the series is empty.
struct Entry {
    double nominal = 0;
    double calc = 0;
};

bool readSeries(const PipeMaterial &material, bool byInner, std::vector<Entry> &entries)
{
    if (material.nominal.isEmpty() || material.inner.size() < material.nominal.size())
        return false;
    entries.clear();
    entries.reserve(size_t(material.nominal.size()));
    for (qsizetype i = 0; i < material.nominal.size(); ++i) {
        Entry entry;
        double inner = 0;
        if (!Numbers::parseNumber(material.nominal.at(i).trimmed(), &entry.nominal)
            || !Numbers::parseNumber(material.inner.at(i).trimmed(), &inner))
            return false;
        entry.calc = byInner ? inner : entry.nominal;
        entries.push_back(entry);
    }
    return true;
}

bool usableMaterial(const PipeMaterial &material, double filling)
{
    return UsableRoughness(material.roughness) && filling > 0 && filling <= 1;
}

PipeResult success(const SectionResult &s, const Entry &entry, const PipeMaterial &material)
{
    PipeResult r;
    r.success = true;
    r.flow = s.flow;
    r.velocity = s.velocity;
    r.nominal = entry.nominal;
    r.calcDiameter = entry.calc;
    r.prefix = material.prefix;
    return r;
}

// Runs a search on the material of a source; a material that cannot be loaded fails.
template <typename Search>
PipeResult withMaterial(const PipeMaterialSource &source, const QString &name, Search search)
{
    PipeMaterial material;
    try {
        material = source(name);
    } catch (const std::exception &) {
        return {};
    }
    return search(material);
}

// The depths that the 1 mm loop reaches, step by step. Adding 0.001 to a double rounds
// differently in every binary order of magnitude, so the k-th depth is not k * 0.001.
// Between two changes of rounding the loop adds the same amount at every step, and then
// h0 + j * delta gives the depth of step k0 + j exactly (the product is a whole multiple of
// the unit of the last place and the sum is representable). The table holds one such run
// per stretch, a few dozen up to 1000 m.
struct DepthRun {
    int firstStep;
    double firstDepth;
    double delta;
};

double depthOfRun(const DepthRun &run, int step)
{
    return run.firstDepth + double(step - run.firstStep) * run.delta;
}

int binaryExponent(double x)
{
    int exponent = 0;
    std::frexp(x, &exponent);
    return exponent;
}

// Built by running the loop itself and checking every step it takes against the runs.
// Steps inside one binary order of magnitude are skipped: there every double is a multiple
// of the same unit u, so a step adds 0.001 rounded to a multiple of u, the same amount each
// time, as long as the sum stays below the next power of two. A jump is made only after a
// step inside the order of magnitude has added the run's amount, from a run that starts in
// it (so that every depth of the jump is a multiple of u), and only from 1/32 up, because
// below that one order of magnitude rounds a tie, where the last bit decides.
// The test of AccumulatedDepth compares all 1000000 depths with the plain loop.
const std::vector<DepthRun> &depthRuns()
{
    static const std::vector<DepthRun> runs = [] {
        std::vector<DepthRun> table{{0, 0.0, depthStep}};
        double h = 0;
        for (int k = 1; k <= depthSteps; ++k) {
            const double previous = h;
            h += depthStep;
            if (k == table.back().firstStep + 1)
                table.back().delta = h - table.back().firstDepth;
            if (depthOfRun(table.back(), k) != h) {
                table.push_back({k, h, depthStep});
                continue;
            }
            const double delta = table.back().delta;
            if (h < 1.0 / 32 || h - previous != delta || binaryExponent(previous) != binaryExponent(h))
                continue;
            if (binaryExponent(table.back().firstDepth) != binaryExponent(h))
                table.push_back({k, h, delta});
            const double top = std::ldexp(1.0, binaryExponent(h));
            const double room = std::floor((top - h) / delta) - 2; // steps that stay below top
            if (room >= 1) {
                k += int(std::min(room, double(depthSteps - k)));
                h = depthOfRun(table.back(), k);
            }
        }
        return table;
    }();
    return runs;
}

struct Ditch {
    bool open;
    double m, gradient, roughness, width;

    SectionResult at(double depth) const
    {
        return DitchSection(open, m, gradient, roughness, depth, width);
    }
};

// Inputs for which the computed capacity never decreases from one step to the next, so
// that the first step carrying a flow can be found by bisection. The true capacity grows
// with the depth: the area grows by a factor of at least 1 + 0.001 / h >= 1 + 1e-6 per step,
// and the hydraulic radius grows too (for the covered ditch, with s = sqrt(m^2 + 1) + m,
// A = (m h + B) h and P = 2 B + 2 s h: A'P - AP' = 4 m h B + 2 m s h^2 + 2 B^2 > 0), while
// the rounding of the dozen operations changes the result by far less than 1e-6. With
// every value 0 or kept away from underflow and overflow the computed capacity keeps that
// order, or stays 0 throughout (no gradient, or no width and no side slope).
bool monotoneInputs(const Ditch &d)
{
    const auto zeroOrIn = [](double x, double low, double high) { return x == 0 || (x >= low && x <= high); };
    return zeroOrIn(d.width, 1e-100, 1e6) && zeroOrIn(d.m, 1e-100, 1e6) && zeroOrIn(d.gradient, 1e-100, 1e6)
        && d.roughness >= 1e-6 && d.roughness <= 1e6;
}

double flowToM3s(double flowLs)
{
    double ls = flowLs, m3s = 0, m3h = 0;
    Numbers::convertFlow(ls, m3s, m3h);
    return m3s;
}

DitchResult ditchSuccess(double depth, const SectionResult &s)
{
    DitchResult r;
    r.success = true;
    r.depth = depth;
    r.velocity = s.velocity;
    double ls = 0, m3s = s.flow, m3h = 0;
    Numbers::convertFlow(ls, m3s, m3h);
    r.flow = ls;
    return r;
}

} // namespace

bool UsableRoughness(double roughness)
{
    return roughness > 0 && std::isfinite(roughness);
}

QString PipeRoughnessText()
{
    return QStringLiteral("出错：[粗糙系数n]数值有误，粗糙系数必须是大于0的数！");
}

QString PipeMaterialProblem(const PipeMaterial &material)
{
    const QString name = material.name.trimmed();
    // A material the catalogue does not know has no roughness either: its empty series is
    // what the callers report.
    if (name.isEmpty() || material.nominal.isEmpty())
        return {};
    if (!UsableRoughness(material.roughness)) {
        QString shown = material.roughnessText.trimmed();
        if (shown.isEmpty())
            shown = Numbers::formatG(material.roughness);
        return QStringLiteral("管道材质“%1”的粗糙系数n为“%2”，粗糙系数必须是大于0的数，请在“编辑管道参数”中修改")
            .arg(name, shown);
    }
    return {};
}

SectionResult CircularSection(double diameterMm, double filling, double slopePermille, double roughness)
{
    const SectionResult s = circleGeometry(diameterMm, filling);
    return withSlope(s, radiusPower(s.radius), slopePermille, roughness);
}

SectionResult DitchSection(bool open, double sideSlope, double gradient, double roughness, double depth,
                           double bottomWidth)
{
    const double m = sideSlope, h = depth, b = bottomWidth;
    SectionResult s;
    s.area = (m * h + b) * h;
    s.perimeter = b + 2.0 * std::sqrt((m * m + 1.0) * h * h);
    if (!open)
        s.perimeter = s.perimeter + b + 2.0 * m * h; // the cover: the top width
    s.radius = s.area / s.perimeter;
    s.velocity = manningVelocity(radiusPower(s.radius), gradient, roughness);
    s.flow = s.area * s.velocity;
    return s;
}

PipeResult SelectDiameter(const PipeMaterial &material, bool byInner, double flowM3s, double filling,
                          double slopePermille)
{
    CpuState::clearUpperVectorState();
    std::vector<Entry> entries;
    if (!usableMaterial(material, filling) || !readSeries(material, byInner, entries))
        return {};
    for (const Entry &entry : entries) {
        const SectionResult s = CircularSection(entry.calc, filling, slopePermille, material.roughness);
        if (!finite(s))
            return {}; // an impossible section ends the search as a failure
        if (s.flow >= flowM3s && entry.nominal >= minimumSelectedDiameter)
            return success(s, entry, material);
    }
    return {};
}

PipeResult SelectDiameter(const PipeMaterialSource &source, const QString &name, bool byInner, double flowM3s,
                          double filling, double slopePermille)
{
    return withMaterial(source, name, [&](const PipeMaterial &material) {
        return SelectDiameter(material, byInner, flowM3s, filling, slopePermille);
    });
}

PipeResult CapacityOfDiameter(const PipeMaterial &material, bool byInner, double nominal, double filling,
                              double slopePermille)
{
    CpuState::clearUpperVectorState();
    std::vector<Entry> entries;
    if (!usableMaterial(material, filling) || !readSeries(material, byInner, entries))
        return {};
    const auto entry = std::find_if(entries.begin(), entries.end(), [nominal](const Entry &e) { return e.nominal == nominal; });
    if (entry == entries.end())
        return {};
    const SectionResult s = CircularSection(entry->calc, filling, slopePermille, material.roughness);
    if (!finite(s))
        return {};
    return success(s, *entry, material);
}

PipeResult CapacityOfDiameter(const PipeMaterialSource &source, const QString &name, bool byInner, double nominal,
                              double filling, double slopePermille)
{
    return withMaterial(source, name, [&](const PipeMaterial &material) {
        return CapacityOfDiameter(material, byInner, nominal, filling, slopePermille);
    });
}

double VelocityLimit(const QString &pipeType)
{
    // Non-metallic pipes (plastic and concrete) 5 m/s, metallic ones 10 m/s.
    return pipeType == QStringLiteral(u"塑料管") || pipeType == QStringLiteral(u"混凝土管") ? 5.0 : 10.0;
}

PipeResult SlopeForDiameter(const PipeMaterial &material, bool byInner, double nominal, double flowM3s,
                            double filling)
{
    CpuState::clearUpperVectorState();
    std::vector<Entry> entries;
    if (!usableMaterial(material, filling) || !readSeries(material, byInner, entries))
        return {};
    auto entry = std::find_if(entries.begin(), entries.end(), [nominal](const Entry &e) { return e.nominal == nominal; });
    if (entry == entries.end())
        entry = entries.end() - 1;

    const double limit = VelocityLimit(material.pipeType);
    const SectionResult geometry = circleGeometry(entry->calc, filling);
    const double radiusTerm = radiusPower(geometry.radius);
    const auto at = [&](int step) { return withSlope(geometry, radiusTerm, double(2 + step), material.roughness); };
    // The walk stops at the first slope where the velocity passes the limit or the flow is
    // carried. With a positive area and roughness both grow with the slope (every operation
    // rounds monotonically), so that first slope can be found by bisection.
    const auto stops = [&](const SectionResult &s) { return s.velocity > limit || s.flow >= flowM3s; };

    int step = -1;
    if (material.roughness > 0 && geometry.area > 0 && std::isfinite(radiusTerm)) {
        int low = -1, high = slopeEvaluations - 1; // low never stops; high is the answer if any
        if (stops(at(high))) {
            while (high - low > 1) {
                const int mid = low + (high - low) / 2;
                (stops(at(mid)) ? high : low) = mid;
            }
            step = high;
        }
    } else {
        for (int k = 0; k < slopeEvaluations && step < 0; ++k)
            if (!finite(at(k)) || stops(at(k)))
                step = k;
    }
    if (step < 0)
        return {};
    const SectionResult s = at(step);
    if (!finite(s) || s.velocity > limit)
        return {};
    PipeResult r = success(s, *entry, material);
    r.slope = double(2 + step);
    return r;
}

PipeResult SlopeForDiameter(const PipeMaterialSource &source, const QString &name, bool byInner, double nominal,
                            double flowM3s, double filling)
{
    return withMaterial(source, name, [&](const PipeMaterial &material) {
        return SlopeForDiameter(material, byInner, nominal, flowM3s, filling);
    });
}

double AccumulatedDepth(int steps)
{
    const std::vector<DepthRun> &runs = depthRuns();
    const auto next = std::upper_bound(runs.begin(), runs.end(), steps,
                                       [](int step, const DepthRun &run) { return step < run.firstStep; });
    return depthOfRun(*(next - 1), steps);
}

DitchResult DitchDepthForFlowLiteral(bool open, double sideSlope, double gradient, double roughness,
                                     double bottomWidth, double flowLs)
{
    CpuState::clearUpperVectorState();
    const double required = flowToM3s(flowLs);
    double h = 0;
    SectionResult s;
    for (int steps = 0; s.flow < required && steps < depthSteps; ++steps) {
        h += depthStep;
        s = DitchSection(open, sideSlope, gradient, roughness, h, bottomWidth);
        if (!finite(s))
            return {}; // a roughness of 0, a negative gradient...: the search fails
    }
    if (s.flow >= required)
        return ditchSuccess(h, s);
    return {};
}

DitchResult DitchDepthForFlow(bool open, double sideSlope, double gradient, double roughness, double bottomWidth,
                              double flowLs)
{
    CpuState::clearUpperVectorState();
    const double required = flowToM3s(flowLs);
    if (!(required > 0)) // the loop does not run: depth 0 carries any flow up to 0
        return required <= 0 ? ditchSuccess(0, SectionResult{}) : DitchResult{};

    const Ditch ditch{open, sideSlope, gradient, roughness, bottomWidth};
    if (!monotoneInputs(ditch))
        return DitchDepthForFlowLiteral(open, sideSlope, gradient, roughness, bottomWidth, flowLs);

    const auto carries = [&](int step) { return ditch.at(AccumulatedDepth(step)).flow >= required; };
    if (!carries(depthSteps))
        return {};
    // Step `low` does not carry the flow (depth 0 carries nothing) and step `high` does,
    // both computed with the loop's own depths and arithmetic; when they are neighbours,
    // `high` is the step at which the loop stops.
    int low = 0, high = depthSteps;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        (carries(mid) ? high : low) = mid;
    }
    const double depth = AccumulatedDepth(high);
    return ditchSuccess(depth, ditch.at(depth));
}
