#include "platform/i18n/dispatcher.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QWidget>

namespace platform::i18n {

Dispatcher::Dispatcher(QObject* parent)
    : QObject(parent), languages_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
}

void Dispatcher::setActiveLanguage(int number)
{
    if (number < 1 || number > languages_.size())
        number = 1;
    if (number == active_)
        return;
    active_ = number;
    emit languageChanged(active_);
}

Translation::Translation(QObject* owner) : QObject(owner), owner_(owner) {}

void Translation::setDispatcher(Dispatcher* dispatcher)
{
    if (connection_)
        disconnect(connection_);
    dispatcher_ = dispatcher;
    if (dispatcher) {
        connection_ = connect(dispatcher, &Dispatcher::languageChanged, this, &Translation::apply);
        apply(dispatcher->activeLanguage());
    }
}

void Translation::add(const QString& objectName, Property property, const QStringList& texts)
{
    entries_.push_back({objectName, property, texts});
}

void Translation::apply(int language)
{
    applied_ = language;
    for (const Entry& e : entries_) {
        if (e.texts.isEmpty())
            continue;
        const QString text = (language >= 1 && language <= e.texts.size()) ? e.texts.at(language - 1) : e.texts.first();
        QObject* target = (owner_->objectName() == e.objectName) ? owner_ : owner_->findChild<QObject*>(e.objectName);
        if (!target)
            continue;
        switch (e.property) {
        case Property::Text:
            if (auto* b = qobject_cast<QAbstractButton*>(target))
                b->setText(text);
            else if (auto* l = qobject_cast<QLabel*>(target))
                l->setText(text);
            else if (auto* a = qobject_cast<QAction*>(target))
                a->setText(text);
            else
                target->setProperty("text", text);
            break;
        case Property::ToolTip:
            if (auto* w = qobject_cast<QWidget*>(target))
                w->setToolTip(text);
            else if (auto* a = qobject_cast<QAction*>(target))
                a->setToolTip(text);
            break;
        case Property::WindowTitle:
            if (auto* w = qobject_cast<QWidget*>(target))
                w->setWindowTitle(text);
            break;
        }
    }
}

}  // namespace platform::i18n
