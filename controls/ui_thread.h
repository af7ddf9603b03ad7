// Widget changes from the capture's worker or the sensor library's thread reach the
// user-interface thread as queued calls on the page they belong to, carrying copies; on the
// user-interface thread they run at once. A call queued for a page that is destroyed meanwhile
// is dropped with the page.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>

namespace controls {

inline void on_ui_thread(QObject* page, std::function<void()> f) {
    if (QThread::currentThread() == page->thread())
        f();
    else
        QMetaObject::invokeMethod(page, std::move(f), Qt::QueuedConnection);
}

}  // namespace controls
