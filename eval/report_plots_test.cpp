/*
 * Checks the normal deviate against known quantiles, then draws reports with and without pairs
 * into a temporary folder and loads the pictures back.
 */
#include "eval/report_plots.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>

namespace eval {
namespace {

namespace fs = std::filesystem;

TEST(NormalDeviate, KnownQuantiles) {
    struct Case {
        double p, z;
    };
    const Case cases[] = {{0.5, 0.0}, {0.8413447460685429, 1.0}, {0.02275013194817921, -2.0}, {0.001, -3.090232306167813}};
    for (const Case& c : cases) EXPECT_NEAR(normal_deviate(c.p), c.z, 1e-9) << c.p;
    // A probability of 0 is treated as 1e-6, whose deviate is about -4.75.
    EXPECT_LT(normal_deviate(0.0), -4.7);  // clamped, not infinite
}

TEST(ReportPlots, DrawsThreePicturesOfEveryKindOfReport) {
    EvaluationData d;
    d.images = {{"A_1.png", "A", 1}, {"A_2.png", "A", 2}, {"B_1.png", "B", 1}};
    // Outcomes are matched to images by index, so there must be one for each of the three.
    d.outcomes.resize(3);
    for (ImageOutcome& o : d.outcomes) o = {"", 0, 30, 0, 2};
    d.pairs = {{0, 1, PairKind::Genuine, 0, 4000, 0, 3500}, {0, 2, PairKind::Impostor, 0, 300, 0, 200}};
    const fs::path dir = fs::temp_directory_path() / "tvf_eval_plots_test";
    fs::create_directories(dir);
    // A normal report, and one without pairs at all (nothing to draw but the axes).
    for (const EvaluationData& data : {d, EvaluationData{d.images, d.outcomes, {}}}) {
        const EvaluationReport r = build_report(data, "set", false, false);
        ASSERT_EQ(draw_report_plots(r, dir), "");
        for (const char* name : {kDetPlotFile, kScoresPlotFile, kNfiqPlotFile}) {
            // A file that is absent or cannot be decoded loads as a null image of width 0, so the
            // size check also proves the PNG is readable.
            const QImage image(QString::fromStdString((dir / name).string()));
            EXPECT_EQ(image.width(), 640) << name;
            EXPECT_EQ(image.height(), 480) << name;
        }
    }
    // This subfolder is never created, so the first picture cannot be saved and the error must
    // reach the caller.
    EXPECT_NE(draw_report_plots(build_report(d, "set", false, false), dir / "missing"), "");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace eval
