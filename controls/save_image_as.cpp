/*
 * Asks for a path, copies the pixels, writes them in the format the path resolves to and reports a
 * failure in a message box. The local helpers pass errors up as a WriteResult, so SaveImageAs
 * alone talks to the operator.
 */
#include "controls/save_image_as.h"

#include <string>
#include <vector>

#include "controls/station_dialogs.h"
#include "images/image_files.h"
#include "wsq/wsq.h"

namespace controls {

namespace {

// The station's images are 500 ppi scans; 0.75 bits per pixel is the usual setting of the
// agencies that take WSQ.
constexpr int kScanPpi = 500;

// Encodes into memory first, so the target file is not touched when encoding fails.
images::WriteResult write_wsq(const std::string& path, const std::uint8_t* image, int width,
                              int height) {
    std::vector<std::uint8_t> file;
    std::string error;
    if (wsq::encode(image, width, height, kScanPpi, wsq::kRateLow, file, &error) != wsq::kOk)
        return {false, "WSQ: " + error};
    return images::WriteFileBytes(path, file.data(), file.size());
}

images::WriteResult write_target(const images::SaveTarget& target, const std::uint8_t* image,
                                 int width, int height) {
    switch (target.format) {
        case images::ImageFileFormat::Raw: return images::WriteRaw(target.path, image, width, height);
        case images::ImageFileFormat::Wsq: return write_wsq(target.path, image, width, height);
        // Bmp shares the return after the switch, which also catches a value outside the
        // enumeration.
        case images::ImageFileFormat::Bmp: break;
    }
    return images::WriteBmp24(target.path, image, width, height);
}

}  // namespace

// `image` must hold width * height bytes and stay valid while the dialog is open, because it is
// copied only after the dialog returns: the pixels saved are those present then.
QString SaveImageAs(QWidget* owner, const std::uint8_t* image, int width, int height,
                    StationDialogs& dialogs) {
    const std::optional<QString> chosen = dialogs.chooseSavePath(owner);
    if (!chosen) {
        dialogs.inform(owner, kTextCancel);
        return {};
    }
    // A copy, so that a capture finishing meanwhile cannot change what is written.
    const std::vector<std::uint8_t> copy(image, image + static_cast<std::size_t>(width) * height);
    const images::SaveTarget target = images::resolve_save_target(chosen->toStdString());
    const images::WriteResult written = write_target(target, copy.data(), width, height);
    // The resolved path, not the text chosen in the dialog, goes into the message and back to the
    // caller.
    const QString path = QString::fromStdString(target.path);
    if (!written) {
        dialogs.warn(owner, QStringLiteral("Could not save %1: %2")
                                .arg(path, QString::fromStdString(written.reason)));
        return {};
    }
    return path;
}

}  // namespace controls
