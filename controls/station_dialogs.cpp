#include "controls/station_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace controls {

namespace {

class QtDialogs final : public StationDialogs {
public:
    void inform(QWidget* owner, const QString& text) override {
        QMessageBox::information(owner, kApplicationName, text, QMessageBox::Ok);
    }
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
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
        dialog.setNameFilters({QStringLiteral("BMP Files (*.bmp)"), QStringLiteral("Raw Files (*.raw)"),
                               QStringLiteral("WSQ Files (*.wsq)"), QStringLiteral("All Files (*.*)")});
        dialog.selectFile(QStringLiteral("*.bmp"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }
};

}  // namespace

StationDialogs& qt_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace controls
