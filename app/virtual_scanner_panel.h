// A small modeless window for the built-in virtual scanner: which finger lies on its platen,
// and in which condition, for the next captures on any page.
#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;

namespace app {

class VirtualScannerPanel : public QDialog {
    Q_OBJECT
public:
    // place(slot, condition) puts the finger on the platen; false when the library refused.
    using Place = std::function<bool(int slot, int condition)>;
    VirtualScannerPanel(Place place, QWidget* parent = nullptr);

    QComboBox* fingerChoice() const { return finger_; }
    QButtonGroup* conditionChoice() const { return condition_; }
    void apply();

private:
    Place place_;
    QComboBox* finger_ = nullptr;
    QButtonGroup* condition_ = nullptr;
    QLabel* result_ = nullptr;
};

}  // namespace app
