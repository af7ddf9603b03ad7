// The station's message boxes and its save dialog, behind one small interface so that tests of
// the pages answer them without a window. Every message box carries the application's name.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace controls {

inline constexpr const char* kApplicationName = "TavolaF Test";

// What the session export asks before it writes.
struct ExportDetails {
    QString destination;  // destination agency identifier (DAI)
    QString originating;  // originating agency identifier (ORI)
    bool wsq = true;      // WSQ-compressed images; false: uncompressed
};

class StationDialogs {
public:
    virtual ~StationDialogs() = default;
    virtual void inform(QWidget* owner, const QString& text) = 0;        // OK
    virtual bool askYesNo(QWidget* owner, const QString& question) = 0;  // true for Yes
    virtual void warn(QWidget* owner, const QString& text) = 0;          // an error, OK
    // The save-file dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> chooseSavePath(QWidget* owner) = 0;

    // The session export's two questions. Unless a seam answers them they answer as cancelled,
    // so that a seam made before the export existed exports nothing.
    // The agency identifiers and the compression in one dialog, shown with the values passed
    // in and changed to the operator's; false when cancelled.
    virtual bool askExportDetails(QWidget* owner, ExportDetails& details);
    // The export's file dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> chooseExportPath(QWidget* owner);
};

// The Qt implementation: QMessageBox and QFileDialog.
StationDialogs& qt_dialogs();

}  // namespace controls
