/*
 * Builds a small form of finger and condition choices and hands the current pair to a callback
 * supplied by the caller. Changing a choice sends nothing by itself: the place button runs
 * apply(), which reads both controls, calls the callback and shows its answer in the result label.
 */
#include "app/virtual_scanner_panel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "images/finger_position.h"
#include "scanner/sensor_codes.h"

namespace app {

VirtualScannerPanel::VirtualScannerPanel(Place place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
    setWindowTitle(QStringLiteral("Virtual scanner"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    finger_ = new QComboBox(this);
    // Items go in label order, so the combo box index can be passed on as the slot.
    for (const char* label : images::kFingerLabels) finger_->addItem(QString::fromUtf8(label));
    form->addRow(QStringLiteral("Finger on the platen:"), finger_);
    auto* conditions = new QHBoxLayout;
    condition_ = new QButtonGroup(this);
    const std::pair<const char*, int> kinds[] = {
        {"Normal", scanner::kFingerNormal}, {"Dry", scanner::kFingerDry}, {"Wet", scanner::kFingerWet}};
    for (const auto& [text, id] : kinds) {
        auto* r = new QRadioButton(QString::fromUtf8(text), this);
        // The scanner's condition code becomes the button id, so checkedId() returns it without a
        // lookup.
        condition_->addButton(r, id);
        conditions->addWidget(r);
    }
    // Without an initial choice checkedId() would be -1 until the operator picked a condition.
    condition_->button(scanner::kFingerNormal)->setChecked(true);
    form->addRow(QStringLiteral("Condition:"), conditions);
    layout->addLayout(form);
    auto* note = new QLabel(
        QStringLiteral("The scan page places its selected finger before each of its captures; "
                       "this choice serves the captures in between, such as on the verify page."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    result_ = new QLabel(this);
    auto* placeButton = new QPushButton(QStringLiteral("Place finger"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(result_, 1);
    buttons->addWidget(placeButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(placeButton, &QPushButton::clicked, this, &VirtualScannerPanel::apply);
    // Hiding keeps the window object and its choices for the next time it is shown.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void VirtualScannerPanel::apply() {
    // The callback must not be empty: calling an empty std::function throws.
    const bool placed = place_(finger_->currentIndex(), condition_->checkedId());
    result_->setText(placed ? QStringLiteral("Placed.") : QStringLiteral("Not available."));
}

}  // namespace app
