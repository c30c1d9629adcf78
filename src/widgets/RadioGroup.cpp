/*
 * Wraps a QButtonGroup whose button ids are the item positions, so checkedId gives ItemIndex and
 * button(id) finds the button for SetItemIndex.
 */
#include "widgets/RadioGroup.h"

#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Only the newly checked button is reported, so switching items emits once and clearing
        // the selection emits nothing.
        if (checked) emit ItemIndexChanged(id);
    });
}

void TRadioGroup::CollectItems() {
    for (QRadioButton* button : findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (group_->id(button) == -1) group_->addButton(button, static_cast<int>(group_->buttons().size()));
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

int TRadioGroup::ItemCount() const {
    return static_cast<int>(group_->buttons().size());
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last button, so lift the rule for a moment.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
    group_->setExclusive(true);
}
