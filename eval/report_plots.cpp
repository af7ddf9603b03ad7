/*
 * Renders a report as three PNG pictures of 640 by 480 pixels. draw_report_plots first makes sure
 * a Qt application exists, then runs the three draw functions in turn and stops at the first
 * error. Each of them creates a Plot, maps its figures to pixels inside the plot area, paints
 * through the shared painter and ends with save. Later strokes cover earlier ones, and pen, brush
 * and clipping persist between calls, so the order of the drawing steps matters.
 */
#include "eval/report_plots.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace eval {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The margins leave a plot area of 550 by 385 pixels for the data; titles, tick labels and axis
// names go into the margins.
constexpr double kMarginLeft = 70, kMarginRight = 20, kMarginTop = 40, kMarginBottom = 55;
// The DET axes run from 0.1 % to 80 %; a rate of 0 is drawn on the lower edge.
constexpr double kDetMin = 0.001;
constexpr double kDetMax = 0.8;
// The first and last ticks equal kDetMin and kDetMax and so fall on the edges of the area. A tick
// outside that range would be clamped onto an edge.
constexpr double kDetTicks[] = {0.001, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.4, 0.6, 0.8};

const QColor kBothWaysColour(31, 90, 200);
const QColor kOneWayColour(230, 120, 20);
const QColor kGenuineColour(40, 160, 60);
const QColor kImpostorColour(210, 40, 40);

// Qt draws text only with a running application; the offscreen platform needs no display.
void ensure_application() {
    if (QGuiApplication::instance() != nullptr) return;
    // A platform chosen in the environment is respected. The variable must be set before the
    // application is constructed, because Qt reads it then.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlive it and cannot be plain locals.
    static int argc = 1;
    static char name[] = "tavolaf";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

// A canvas with a title, and the painter open on it from construction until save. The painter is
// declared after the image and is therefore destroyed first, as Qt requires of a painter and its
// device. The tick and legend helpers take or compute pixel positions, not data values.
struct Plot {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    QPainter painter;
    QRectF area{kMarginLeft, kMarginTop, kWidth - kMarginLeft - kMarginRight,
                kHeight - kMarginTop - kMarginBottom};

    explicit Plot(const QString& title) {
        image.fill(Qt::white);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.drawText(QRectF(0, 8, kWidth, 24), Qt::AlignHCenter, title);
    }
    // Draws the border and both axis names. Called after the bars it covers their edges; called
    // before the curves it lies under them.
    void frame(const QString& x_label, const QString& y_label) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area);
        painter.drawText(QRectF(area.left(), kHeight - 24, area.width(), 20), Qt::AlignHCenter, x_label);
        // The vertical label is drawn in a system moved to the middle of the left margin and
        // turned by 90 degrees, where text runs upwards. Without the restore all later drawing
        // would be turned too.
        painter.save();
        painter.translate(14, area.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-area.height() / 2, -10, area.height(), 20), Qt::AlignHCenter, y_label);
        painter.restore();
    }
    void x_tick(double x, const QString& text) {
        painter.setPen(QPen(QColor(220, 220, 220), 1));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - 30, area.bottom() + 4, 60, 16), Qt::AlignHCenter, text);
    }
    void y_tick(double y, const QString& text) {
        painter.setPen(QPen(QColor(220, 220, 220), 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, area.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // Rows are 18 pixels apart, starting 12 below the top of the area: row 1 is centred on y = 40
    // + 12 + 18 = 70.
    void legend(int row, const QColor& colour, const QString& text) {
        const double y = area.top() + 12 + 18 * row;
        painter.fillRect(QRectF(area.right() - 220, y - 5, 14, 10), colour);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.right() - 200, y - 8, 195, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Ends the painting before writing the file, so nothing can be drawn on this plot afterwards.
    // Returns an empty string on success, otherwise the message.
    std::string save(const std::filesystem::path& path) {
        painter.end();
        if (!image.save(QString::fromStdString(path.string()), "PNG")) return "cannot write " + path.string();
        return {};
    }
};

// Three significant digits: 0.001 becomes "0.1 %" and 0.8 becomes "80 %".
QString percent_label(double share) {
    const double p = 100.0 * share;
    return QString::number(p, 'g', 3) + " %";
}

// Places a rate between two pixel positions, linearly in its normal deviate. The ends are about
// -3.09 and 0.84, so a rate of 0.5, with deviate 0, lies about 79 % of the way from `from` to
// `to`. Rates outside the axis range land on its ends. For the vertical axis callers pass bottom
// first, since pixel y grows downwards.
double det_position(double rate, double from, double to) {
    const double lo = normal_deviate(kDetMin);
    const double hi = normal_deviate(kDetMax);
    const double d = normal_deviate(std::clamp(rate, kDetMin, kDetMax));
    return from + (to - from) * (d - lo) / (hi - lo);
}

std::string draw_det(const EvaluationReport& r, const std::filesystem::path& path) {
    Plot plot("DET curve (normal-deviate axes)");
    for (const double t : kDetTicks) {
        plot.x_tick(det_position(t, plot.area.left(), plot.area.right()), percent_label(t));
        plot.y_tick(det_position(t, plot.area.bottom(), plot.area.top()), percent_label(t));
    }
    plot.frame("false match rate (FMR)", "false non-match rate (FNMR)");
    // The line where both rates are equal: the EER lies on it.
    plot.painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    plot.painter.drawLine(QPointF(plot.area.left(), plot.area.bottom()), QPointF(plot.area.right(), plot.area.top()));
    // The clip is 4 pixels wider than the area, so that a curve running along an edge, where a
    // rate of 0 is drawn, keeps its full width.
    plot.painter.setClipRect(plot.area.adjusted(-4, -4, 4, 4));
    auto curve = [&](const RuleFigures& f, const QColor& colour, Qt::PenStyle style) {
        // Without pairs of both kinds one of the two rates has nothing to be a share of, so no
        // curve is drawn.
        if (f.det.empty() || f.genuine == 0 || f.impostor == 0) return;
        QPainterPath line;
        bool first = true;
        for (const RatePoint& p : f.det) {
            const QPointF at(det_position(p.fmr, plot.area.left(), plot.area.right()),
                             det_position(p.fnmr, plot.area.bottom(), plot.area.top()));
            if (first)
                line.moveTo(at);
            else
                line.lineTo(at);
            first = false;
        }
        plot.painter.setPen(QPen(colour, 2, style));
        // drawPath also fills with the current brush, and the EER dot of the previous curve leaves
        // a solid one behind. Without this reset the second curve would be filled.
        plot.painter.setBrush(Qt::NoBrush);
        plot.painter.drawPath(line);
        if (f.eer) {
            // Both coordinates come from the same rate, which puts the dot on the dashed diagonal.
            const double x = det_position(f.eer->eer, plot.area.left(), plot.area.right());
            const double y = det_position(f.eer->eer, plot.area.bottom(), plot.area.top());
            plot.painter.setBrush(colour);
            plot.painter.drawEllipse(QPointF(x, y), 4, 4);
        }
    };
    // Drawn first, so that the solid both-ways curve stays visible where the two coincide.
    curve(r.one_way, kOneWayColour, Qt::DashLine);
    curve(r.both_ways, kBothWaysColour, Qt::SolidLine);
    plot.painter.setClipping(false);
    auto eer_text = [](const RuleFigures& f) {
        return f.eer ? QString(", EER ") + percent_label(f.eer->eer) : QString();
    };
    plot.legend(0, kBothWaysColour, "both ways" + eer_text(r.both_ways));
    plot.legend(1, kOneWayColour, "one way" + eer_text(r.one_way));
    return plot.save(path);
}

std::string draw_scores(const EvaluationReport& r, const std::filesystem::path& path) {
    const Histogram& h = r.both_ways.histogram;
    Plot plot("Scores both ways: genuine and impostor pairs");
    // At least one bin, so that with an empty histogram x_of does not divide by a zero bin count.
    const std::size_t bins = std::max<std::size_t>(1, h.genuine.size());
    const double max_score = static_cast<double>(bins) * h.bin_width;
    // A kind without pairs gives shares of 0 instead of a division by zero.
    auto share = [](std::size_t count, std::size_t total) {
        return total == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(total);
    };
    double top = 0.0;
    // One index serves both lists, so the histogram must hold as many impostor bins as genuine
    // ones.
    for (std::size_t k = 0; k < h.genuine.size(); ++k)
        top = std::max({top, share(h.genuine[k], r.both_ways.genuine), share(h.impostor[k], r.both_ways.impostor)});
    // Rounds the highest share up to the next tenth, at most 1: a highest bar of 0.23 gives an
    // axis to 0.3, with ticks every 6 %. With no pairs the axis runs to 100 %.
    top = top <= 0 ? 1.0 : std::min(1.0, std::ceil(top * 10.0) / 10.0);
    const QRectF& a = plot.area;
    auto x_of = [&](double score) { return a.left() + a.width() * score / max_score; };
    auto y_of = [&](double s) { return a.bottom() - a.height() * s / top; };
    for (int k = 0; k <= 5; ++k) plot.y_tick(y_of(top * k / 5), percent_label(top * k / 5));
    for (int k = 0; k <= 5; ++k) {
        const double score = max_score * k / 5;
        plot.x_tick(x_of(score), QString::number(std::lround(score)));
    }
    // The colour is taken by value because its alpha is changed here; half-transparent bars keep
    // both histograms readable where they overlap.
    auto bars = [&](const std::vector<std::size_t>& counts, std::size_t total, QColor colour) {
        colour.setAlpha(140);
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const double s = share(counts[k], total);
            if (s <= 0) continue;
            const double x0 = x_of(static_cast<double>(k) * h.bin_width);
            const double x1 = x_of(static_cast<double>(k + 1) * h.bin_width);
            plot.painter.fillRect(QRectF(QPointF(x0, y_of(s)), QPointF(x1, a.bottom())), colour);
        }
    };
    bars(h.impostor, r.both_ways.impostor, kImpostorColour);
    bars(h.genuine, r.both_ways.genuine, kGenuineColour);
    plot.painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    // A threshold at or beyond the last bin's end would fall on or outside the right edge and is
    // left out.
    for (const std::int32_t t : kLevelThresholds)
        if (t < max_score) plot.painter.drawLine(QPointF(x_of(t), a.top()), QPointF(x_of(t), a.bottom()));
    plot.frame("score (bins of " + QString::number(h.bin_width) + "; dotted: levels 0..9)", "share of pairs");
    plot.legend(0, kGenuineColour, "genuine, " + QString::number(r.both_ways.genuine) + " pairs");
    plot.legend(1, kImpostorColour, "impostor, " + QString::number(r.both_ways.impostor) + " pairs");
    return plot.save(path);
}

std::string draw_nfiq(const EvaluationReport& r, const std::filesystem::path& path) {
    Plot plot("NFIQ grades of the images (1 best .. 5 worst)");
    std::vector<std::pair<QString, std::size_t>> columns;
    // Index g of the grade counts holds grade g + 1. The ungraded images follow as one more
    // column.
    for (int g = 0; g < kGrades; ++g) columns.push_back({QString::number(g + 1), r.nfiq_grades[g]});
    columns.push_back({"not graded", r.nfiq_failed});
    // Starting at 1 keeps y_of from dividing by zero when there are no images.
    std::size_t top = 1;
    for (const auto& c : columns) top = std::max(top, c.second);
    const QRectF& a = plot.area;
    const double slot = a.width() / static_cast<double>(columns.size());
    auto y_of = [&](double n) { return a.bottom() - a.height() * n / static_cast<double>(top); };
    for (int k = 0; k <= 4; ++k) {
        // Ticks are quarters of the highest count and need not be whole: a top of 3 gives 0, 0.75,
        // 1.5, 2.25 and 3.
        const double n = static_cast<double>(top) * k / 4;
        plot.y_tick(y_of(n), QString::number(n, 'g', 3));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const double x = a.left() + slot * static_cast<double>(i);
        // The bar takes the middle 70 % of its slot, leaving a gap between neighbours.
        plot.painter.fillRect(QRectF(QPointF(x + slot * 0.15, y_of(static_cast<double>(columns[i].second))),
                                     QPointF(x + slot * 0.85, a.bottom())),
                              kBothWaysColour);
        plot.painter.setPen(Qt::black);
        plot.painter.drawText(QRectF(x, a.bottom() + 4, slot, 16), Qt::AlignHCenter, columns[i].first);
        plot.painter.drawText(QRectF(x, y_of(static_cast<double>(columns[i].second)) - 18, slot, 16),
                              Qt::AlignHCenter, QString::number(columns[i].second));
    }
    plot.frame("grade", "images");
    return plot.save(path);
}

}  // namespace

double normal_deviate(double p) {
    // The clamp keeps the result within about 4.75 of zero, inside the starting bracket of -6 to
    // 6, and avoids the infinite deviates of 0 and 1.
    p = std::clamp(p, 1e-6, 1.0 - 1e-6);
    // Bisection on the distribution function 0.5 erfc(-x / sqrt 2): monotone and exact enough.
    double lo = -6.0, hi = 6.0;
    // 80 halvings shrink the bracket of 12 far below the precision of a double, so a fixed count
    // serves and no tolerance is needed.
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// The folder must already exist. Pictures written before a failure stay there.
std::string draw_report_plots(const EvaluationReport& report, const std::filesystem::path& folder) {
    ensure_application();
    std::string error = draw_det(report, folder / kDetPlotFile);
    if (error.empty()) error = draw_scores(report, folder / kScoresPlotFile);
    if (error.empty()) error = draw_nfiq(report, folder / kNfiqPlotFile);
    return error;
}

}  // namespace eval
