#pragma once
// Two small controls the report window needs and Qt does not have in this shape: a radio
// group that tells a change of its value (by code or by the user) from a user's click,
// and a drop-down list that reports every close of its list, chosen item or not.

#include <QComboBox>
#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace shipping {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // Items laid out left to right in `columns` columns, item 0 checked. The buttons are
    // named after the group: "<name>_0", "<name>_1", ...
    TRadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
                QWidget* parent = nullptr);

    int itemIndex() const { return index_; }
    // Changing the value by code raises PropertiesChange, never Click.
    void setItemIndex(int index);
    QRadioButton* button(int index) const { return buttons_.at(std::size_t(index)); }
    int count() const { return int(buttons_.size()); }

signals:
    // The value changed, whoever changed it.
    void PropertiesChange();
    // The user picked another item (after PropertiesChange).
    void Click();

private:
    void userPicked(int index);
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int index_ = 0;
};

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;

    // The key of the chosen row. A key given that is not in the list stays the key while
    // the list shows nothing, as the lookup control keeps it (the print action refuses it).
    QVariant keyValue() const { return currentIndex() >= 0 ? currentData() : key_; }
    void setKeyValue(const QVariant& key);

signals:
    // The list closed; by then a chosen item is already the current one.
    void CloseUp();

private:
    QVariant key_;
};

}  // namespace shipping
