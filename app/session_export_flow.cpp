/*
 * Leads the user through exporting the stored prints and returns the path written, or an empty
 * string when nothing was. The questions run from cheap to costly: anything stored, findings
 * accepted, details valid, path chosen. Grading and compressing start only after the last answer,
 * and each way out without a file tells the user, except a "no" to the findings question.
 */
#include "app/session_export_flow.h"

#include <QProgressDialog>
#include <QSettings>
#include <ctime>

#include "controls/save_image_as.h"
#include "controls/station_dialogs.h"
#include "review/session_export.h"

namespace app {

QString ExportSession(QWidget* owner, images::FingerImageStore& store,
                      const sequence::SessionTemplates& templates,
                      controls::StationDialogs& dialogs, QSettings& settings) {
    // Copies, taken now: what is exported is the session as it stands at the click.
    const std::vector<review::StoredPrint> prints = review::collect_stored_prints(store);
    if (prints.empty()) {
        dialogs.inform(owner, review::kTextNothingStored);
        return {};
    }
    const std::vector<std::string> findings = review::session_findings(templates);
    if (!findings.empty() &&
        !dialogs.askYesNo(owner, QString::fromStdString(review::export_anyway_question(findings))))
        return {};

    controls::ExportDetails details;
    details.destination = settings.value(kSettingDestinationAgency).toString();
    details.originating = settings.value(kSettingOriginatingAgency).toString();
    // WSQ is on until the user has once saved another choice.
    details.wsq = settings.value(kSettingWsq, true).toBool();
    review::ExportSettings options;
    // The details live outside the loop, so after a warning the dialog opens again with what was
    // typed. Only valid agencies or a cancel end it.
    for (;;) {
        if (!dialogs.askExportDetails(owner, details)) {
            dialogs.inform(owner, controls::kTextCancel);
            return {};
        }
        options.agencies = {details.destination.toStdString(), details.originating.toStdString()};
        const std::string bad = review::check_agency_ids(options.agencies);
        if (bad.empty()) break;
        dialogs.warn(owner, QString::fromStdString(bad));  // and asked again
    }
    options.wsq = details.wsq;
    // Saved before the path is chosen, so the entries are remembered even if the file dialog is
    // then cancelled.
    settings.setValue(kSettingDestinationAgency, details.destination);
    settings.setValue(kSettingOriginatingAgency, details.originating);
    settings.setValue(kSettingWsq, details.wsq);

    const std::optional<QString> chosen = dialogs.chooseExportPath(owner);
    if (!chosen) {
        dialogs.inform(owner, controls::kTextCancel);
        return {};
    }
    const std::string path = review::resolve_export_path(chosen->toStdString());
    options.created = std::time(nullptr);

    const int total = static_cast<int>(prints.size());
    QProgressDialog progress(QStringLiteral("Grading and compressing the images..."),
                             QStringLiteral("Cancel"), 0, total, owner);
    progress.setWindowTitle(controls::kApplicationName);
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog at once; by default Qt waits to see whether the work takes long.
    progress.setMinimumDuration(0);
    const review::ExportResult result =
        review::export_session(prints, options, path, [&progress](int done, int) {
            // Setting the value also processes events, so a click on Cancel is seen by the next
            // line, and returning false stops the export.
            progress.setValue(done);  // a modal progress dialog keeps the window answering
            return !progress.wasCanceled();
        });
    // Closes the progress dialog before a message box opens.
    progress.reset();

    const QString written = QString::fromStdString(path);
    switch (result.code) {
        case review::kExportWritten:
            dialogs.inform(owner, QStringLiteral("Session exported: %1 %2 in %3")
                                      .arg(result.images)
                                      .arg(result.images == 1 ? "image" : "images", written));
            return written;
        case review::kExportCancelled:
            dialogs.inform(owner, controls::kTextCancel);
            return {};
        // Every other code is a failure, reported with the path and the exporter's own message.
        default:
            dialogs.warn(owner, QStringLiteral("Could not export %1: %2")
                                    .arg(written, QString::fromStdString(result.message)));
            return {};
    }
}

}  // namespace app
