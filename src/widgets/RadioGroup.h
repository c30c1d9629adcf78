#pragma once
// A radio group whose items are addressed by position, with "no item selected" as -1. The items
// are the radio buttons placed inside the group box, in their order of creation; CollectItems
// takes them in once the form is built.
#include <QButtonGroup>
#include <QGroupBox>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    void CollectItems();
    int ItemIndex() const;
    void SetItemIndex(int index);  // -1, or any index outside the items, clears the selection
    int ItemCount() const;
signals:
    void ItemIndexChanged(int index);

private:
    QButtonGroup* group_;
};
