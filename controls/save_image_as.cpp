#include "controls/save_image_as.h"

#include <vector>

#include "controls/station_dialogs.h"
#include "images/image_files.h"

namespace controls {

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
    const images::WriteResult written =
        target.format == images::ImageFileFormat::Raw
            ? images::WriteRaw(target.path, copy.data(), width, height)
            : images::WriteBmp24(target.path, copy.data(), width, height);
    const QString path = QString::fromStdString(target.path);
    if (!written) {
        dialogs.warn(owner, QStringLiteral("Could not save %1: %2")
                                .arg(path, QString::fromStdString(written.reason)));
        return {};
    }
    return path;
}

}  // namespace controls
