// End to end: ten flats captured on the built-in virtual scanner through the scan page's logic,
// exported as one transaction, read back and decoded; each image comes back within the error
// that the reference encoder's own round trips of real prints show at 0.75 bits per pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture/scan_page_logic.h"
#include "capture/testing_fakes.h"
#include "interchange/an2k_images.h"
#include "interchange/an2k_reader.h"
#include "interchange/finger_codes.h"
#include "review/session_export.h"
#include "verify/kept_templates.h"
#include "wsq/wsq.h"

namespace review {
namespace {

namespace fs = std::filesystem;

// The worst of the reference round trips of 600 x 600 and native real prints at 0.75: PSNR
// 30.2 dB, largest pixel error 75.
constexpr double kMinPsnrDb = 30.0;
// Five grey levels above the worst measured error of 75, as the PSNR bound lies 0.2 dB below the
// worst measured 30.2. An error of exactly 80 still passes; a PSNR of exactly 30.0 does not.
constexpr int kMaxPixelError = 80;

// Peak signal to noise ratio with the mean squared error folded in: 255 * 255 / (sum / n). If each
// pixel is off by 8 the mean is 64 and the result about 30.1 dB, just above the bound. Identical
// images would divide by zero, so they give infinity, which passes.
double psnr_db(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
    return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * n / sum);
}

TEST(SessionExportVirtual, TenFlatsExportedReadBackAndDecoded) {
    images::FingerImageStore store;
    capture::testing::RecordingView view;
    verify::KeptTemplates kept(store, verify::station_search_tools().extract);
    capture::testing::RecordingLinks links;
    links.templates = [&kept] { return verify::session_templates(kept); };
    capture::CaptureGuard guard;
    capture::testing::UiQueue ui;
    // Declared last, so it is destroyed first, while the store, view, links, guard and queue
    // handed to it still exist.
    capture::ScanPageLogic page(store, view, links, guard, ui.poster());
    page.findDevice();
    ASSERT_EQ(view.scannerList, std::vector<std::string>{"OMRA07 (ID:00)"})
        << "the virtual scanner library (libtvsens05.so) was not found beside the tests";
    page.initializeDevice();
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        page.clickFinger(slot);
        page.preview();
        ui.runOne();
        page.waitForWorker();
        ASSERT_EQ(view.logLines().back(), "Success") << slot;
    }
    EXPECT_EQ(session_findings(links.storedTemplates()).size(), 10u)
        << "ten flats without rolls: ten missing rolls";

    // The process id in the name keeps test runs at the same time from writing to one file.
    const fs::path path = fs::temp_directory_path() /
                          ("tvf_session_export_virtual_" + std::to_string(::getpid()) + ".an2");
    ExportSettings settings;
    settings.agencies = {"DEST00001", "ORIG00001"};
    settings.created = 1797000000;
    const ExportResult r =
        export_session(collect_stored_prints(store), settings, path.string(), {});
    ASSERT_EQ(r.code, kExportWritten) << r.message;

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // All bytes are in memory by now, so the file goes before the checks that can end the test
    // early. The stream is still open, which POSIX allows for a removed file.
    fs::remove(path);
    interchange::An2kTransaction t;
    ASSERT_TRUE(interchange::read_transaction(bytes, t).ok());
    const std::vector<interchange::An2kImageInfo> infos = interchange::image_records(t);
    ASSERT_EQ(infos.size(), 10u);
    for (std::size_t i = 0; i < infos.size(); ++i) {
        // The records are expected in finger order: record 0 holds position 1, record 9 position
        // 10.
        const int position = static_cast<int>(i) + 1;
        SCOPED_TRACE(position);
        EXPECT_EQ(infos[i].positions, std::vector<int>{position});
        EXPECT_EQ(infos[i].impression, interchange::kLiveScanPlain);
        EXPECT_EQ(infos[i].compression, "WSQ20");
        // NFIQ runs from 1 (best) to 5 (worst); the test asks only for a valid score, not for a
        // particular one.
        EXPECT_GE(infos[i].nfiq, 1);
        EXPECT_LE(infos[i].nfiq, 5);
        wsq::DecodedImage decoded;
        ASSERT_EQ(wsq::decode(infos[i].data.data(), infos[i].data.size(), decoded, nullptr),
                  wsq::kOk);
        // Both comparisons below read kImageBytes from each buffer, so a decoded image of another
        // size has to end the test here.
        ASSERT_EQ(decoded.pixels.size(), images::kImageBytes);
        // The store is indexed by slot and the record by finger position, so the position is
        // translated first.
        const std::uint8_t* stored = store.flatImages(interchange::station_slot(position));
        EXPECT_GT(psnr_db(stored, decoded.pixels.data(), images::kImageBytes), kMinPsnrDb);
        // PSNR averages over the image and can hide local damage: one pixel off by 200 among
        // 360000 still gives about 57.7 dB, but fails this limit.
        int worst = 0;
        for (std::size_t p = 0; p < images::kImageBytes; ++p)
            worst = std::max(worst, std::abs(stored[p] - decoded.pixels[p]));
        EXPECT_LE(worst, kMaxPixelError);
    }
}

}  // namespace
}  // namespace review
