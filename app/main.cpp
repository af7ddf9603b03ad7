// tavolaf-test: the fingerprint test station.
#include <QApplication>

#include "app/main_window.h"
#include "controls/station_dialogs.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(app::kWindowTitle));
    app::MainWindow window(controls::qt_dialogs());
    // The modal dialog's loop is the program's main loop.
    window.exec();
    return 0;
}
