#include "host/module_application.h"

#include "platform/format/format.h"
#include "platform/i18n/standard_texts.h"
#include "platform/ui/guard.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

namespace korvo::host {

ModuleApplication::ModuleApplication() { setObjectName(QStringLiteral("KorvoModuleApplication")); }

ModuleApplication::~ModuleApplication()
{
    // Newest first: a window left open goes before the singletons it may still use.
    while (!owned_.empty()) {
        QPointer<QObject> p = owned_.back();
        owned_.pop_back();
        delete p.data();
    }
    finalizePlatform();
}

void ModuleApplication::own(QObject* object)
{
    if (!object)
        return;
    owned_.erase(std::remove(owned_.begin(), owned_.end(), nullptr), owned_.end());
    owned_.emplace_back(object);
}

void ModuleApplication::disown(QObject* object)
{
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [object](const QPointer<QObject>& p) { return p.isNull() || p.data() == object; }),
                 owned_.end());
}

std::vector<QObject*> ModuleApplication::owned() const
{
    std::vector<QObject*> alive;
    for (const QPointer<QObject>& p : owned_) {
        if (p)
            alive.push_back(p.data());
    }
    return alive;
}

void ModuleApplication::initializePlatform()
{
    if (platformInitialized_)
        return;
    // The standard dialogs' own texts (buttons of message boxes, file and print dialogs) in
    // the module's language: Portuguese until the host names another one.
    if (!standardTexts_)
        standardTexts_ = new platform::i18n::StandardTexts(this);
    standardTexts_->setLanguage(1);
    // The module's number and date settings, from the user's locale (short date "dd/mm/yyyy").
    platform::format::useSystemModuleSettings();
    platformInitialized_ = true;
}

void ModuleApplication::setLanguage(int number)
{
    if (!standardTexts_)
        standardTexts_ = new platform::i18n::StandardTexts(this);
    standardTexts_->setLanguage(number);
}

void ModuleApplication::finalizePlatform()
{
    if (!platformInitialized_)
        return;
    // The host's own texts come back: it may stay after the module is gone.
    if (standardTexts_)
        standardTexts_->clear();
    // The installed handler is code of this library: it must not outlive it.
    platform::ui::setExceptionHandler({});
    platformInitialized_ = false;
}

}  // namespace korvo::host
