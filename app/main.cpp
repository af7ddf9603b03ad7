// tavolaf-test: the fingerprint test station.
//   tavolaf-test                   the station
//   tavolaf-test --screenshots DIR a scripted tour that saves a PNG of each page into DIR
#include <QApplication>
#include <QStringList>

#include "app/main_window.h"
#include "app/screenshot_tour.h"
#include "controls/station_dialogs.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(app::kWindowTitle));
    // Where the settings live (~/.config/TavolaF/TavolaF Test.conf): the export's agencies.
    QApplication::setOrganizationName(QStringLiteral("TavolaF"));
    app::MainWindow window(controls::qt_dialogs());

    const QStringList args = QApplication::arguments();
    const qsizetype tour = args.indexOf(QStringLiteral("--screenshots"));
    if (tour >= 0 && tour + 1 < args.size()) {
        window.show();
        return app::run_screenshot_tour(window, args[tour + 1]);
    }
    // The modal dialog's loop is the program's main loop.
    window.exec();
    return 0;
}
