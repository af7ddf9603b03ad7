// The "Export session..." command: the questions and the progress around the toolkit-free
// session export (review/session_export.h). All dialogs go through StationDialogs, so tests
// answer them; the agency identifiers and the choice of compression are remembered in the
// station's settings.
#pragma once

#include <QString>

class QSettings;
class QWidget;

namespace controls {
class StationDialogs;
}
namespace images {
class FingerImageStore;
}
namespace sequence {
struct SessionTemplates;
}

namespace app {

inline constexpr const char* kSettingDestinationAgency = "export/destinationAgency";
inline constexpr const char* kSettingOriginatingAgency = "export/originatingAgency";
inline constexpr const char* kSettingWsq = "export/wsq";

// Nothing stored: says so. Otherwise the sequence check (its findings and "Export anyway?"
// when it finds a problem), the agency identifiers and compression (asked again while an
// identifier is unusable), the file name, then the export with a progress bar. Returns the path
// written, or an empty string when nothing was written.
QString ExportSession(QWidget* owner, images::FingerImageStore& store,
                      const sequence::SessionTemplates& templates,
                      controls::StationDialogs& dialogs, QSettings& settings);

}  // namespace app
