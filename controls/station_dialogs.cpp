/*
 * Implements the dialog interface with blocking Qt windows. Each question runs one modal dialog to
 * its end and turns the result into a plain value, so nothing is kept between calls and one shared
 * object can serve all callers. The base class answers the two export questions itself, while the
 * other dialogs are pure virtual and must be supplied.
 */
#include "controls/station_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>

namespace controls {

bool StationDialogs::askExportDetails(QWidget*, ExportDetails&) { return false; }
std::optional<QString> StationDialogs::chooseExportPath(QWidget*) { return std::nullopt; }

namespace {

class QtDialogs final : public StationDialogs {
public:
    void inform(QWidget* owner, const QString& text) override {
        QMessageBox::information(owner, kApplicationName, text, QMessageBox::Ok);
    }
    // Anything but Yes counts as no, including closing the box with Escape.
    bool askYesNo(QWidget* owner, const QString& question) override {
        return QMessageBox::question(owner, kApplicationName, question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void warn(QWidget* owner, const QString& text) override {
        QMessageBox::warning(owner, kApplicationName, text, QMessageBox::Ok);
    }
    std::optional<QString> chooseSavePath(QWidget*) override {
        // A save dialog without an owner window: default extension .bmp, initial name *.bmp,
        // the overwrite prompt on (Qt's default).
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("*.bmp"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added only when the typed name has no extension: "scan" becomes "scan.bmp", while
        // "scan.wsq" is kept.
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
        dialog.setNameFilters({QStringLiteral("BMP Files (*.bmp)"), QStringLiteral("Raw Files (*.raw)"),
                               QStringLiteral("WSQ Files (*.wsq)"), QStringLiteral("All Files (*.*)")});
        dialog.selectFile(QStringLiteral("*.bmp"));
        // front() needs a non-empty list, so an accepted dialog without a file counts as
        // cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }
    // `details` is written only after OK, so cancelling leaves the caller's values as they were.
    // The widgets are children of the dialog on the stack and are destroyed with it, so their
    // contents must be read before returning.
    bool askExportDetails(QWidget* owner, ExportDetails& details) override {
        QDialog dialog(owner);
        dialog.setWindowTitle(kApplicationName);
        auto* form = new QFormLayout(&dialog);
        auto* dai = new QLineEdit(details.destination, &dialog);
        auto* ori = new QLineEdit(details.originating, &dialog);
        auto* wsq = new QCheckBox(QStringLiteral("WSQ-compressed images"), &dialog);
        wsq->setChecked(details.wsq);
        form->addRow(QStringLiteral("Destination agency (DAI):"), dai);
        form->addRow(QStringLiteral("Originating agency (ORI):"), ori);
        form->addRow(wsq);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        form->addRow(buttons);
        // The button box only emits signals; without these two connections neither button would
        // end exec().
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted) return false;
        // Surrounding spaces are dropped; a blank identifier is passed on as an empty string and
        // not refused here.
        details.destination = dai->text().trimmed();
        details.originating = ori->text().trimmed();
        details.wsq = wsq->isChecked();
        return true;
    }
    std::optional<QString> chooseExportPath(QWidget* owner) override {
        QFileDialog dialog(owner, QStringLiteral("Export session"), QString(),
                           QStringLiteral("session.an2"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("an2"));
        dialog.setNameFilters({QStringLiteral("ANSI/NIST-ITL Files (*.an2 *.eft)"),
                               QStringLiteral("All Files (*.*)")});
        dialog.selectFile(QStringLiteral("session.an2"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }
};

}  // namespace

// Built on the first call and alive until the program exits, so callers may keep the reference and
// must not delete it.
StationDialogs& qt_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace controls
