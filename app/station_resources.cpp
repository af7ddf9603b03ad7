/*
 * Registers the embedded station resources on the first call; later calls change nothing.
 */
#include "app/station_resources.h"

#include <QtCore/qglobal.h>
#include <QDir>

void init_station_resources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(station);
        return true;
    }();
    (void)registered;
}
