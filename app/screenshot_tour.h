// A scripted tour of the station for documentation: find the device, initialise it, capture a
// right thumb, and save a PNG of each page. Started with `tavolaf-test --screenshots DIR`.
#pragma once

#include <QString>

namespace app {

class MainWindow;

// Runs the tour on a shown window; returns the process exit code (0 when every picture was
// written).
int run_screenshot_tour(MainWindow& window, const QString& folder);

}  // namespace app
