#include "platform/i18n/standard_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform::i18n {

StandardTexts::StandardTexts(QObject* parent) : QObject(parent) {}

StandardTexts::~StandardTexts() { clear(); }

QLocale StandardTexts::localeOf(int number)
{
    switch (number) {
    case 2: return QLocale(QLocale::Spanish, QLocale::Spain);
    case 3: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

QString StandardTexts::folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool StandardTexts::setLanguage(int number)
{
    if (number < 1 || number > 3)
        number = 1;
    if (translator_ && number == language_)
        return true;
    clear();
    if (!QCoreApplication::instance())
        return false;
    // "qtbase_pt_BR.qm", "qtbase_es.qm", "qtbase_en.qm": QTranslator tries the locale's
    // names from the most to the least specific.
    auto* translator = new QTranslator(this);
    if (!translator->load(localeOf(number), QStringLiteral("qtbase"), QStringLiteral("_"), folder())) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    translator_ = translator;
    language_ = number;
    file_ = translator->filePath();
    return true;
}

void StandardTexts::clear()
{
    if (!translator_)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator_);
    delete translator_;
    translator_ = nullptr;
    language_ = 0;
    file_.clear();
}

}  // namespace platform::i18n
