#include "shipping/window/controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QTimer>

namespace shipping {

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        b->setObjectName(name + QLatin1Char('_') + QString::number(i));
        group_->addButton(b, i);
        grid->addWidget(b, i / columns, i % columns);
        buttons_.push_back(b);
    }
    if (!buttons_.empty())
        buttons_.front()->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::userPicked);
}

void TRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= count() || index == index_)
        return;
    index_ = index;
    buttons_.at(std::size_t(index))->setChecked(true);
    emit PropertiesChange();
}

void TRadioGroup::userPicked(int index)
{
    if (index == index_)
        return;
    index_ = index;
    emit PropertiesChange();
    emit Click();
}

void TDBLookupComboBox::setKeyValue(const QVariant& key)
{
    key_ = key;
    setCurrentIndex(findData(key));
}

void TDBLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // Qt closes the list before it makes the clicked item current: report the close once
    // the choice has landed.
    QTimer::singleShot(0, this, [this] { emit CloseUp(); });
}

}  // namespace shipping
