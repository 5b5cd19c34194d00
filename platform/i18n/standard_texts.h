#pragma once
// The toolkit's own texts (standard buttons, file and print dialogs) in one of the module's
// languages, taken from the translations Qt ships ("qtbase_<locale>.qm" in Qt's translations
// folder). The catalogue is installed into the application while a language is set and taken
// out again by clear() or the destructor, so a host that outlives the module gets its own
// texts back.

#include <QLocale>
#include <QObject>
#include <QString>

class QTranslator;

namespace platform::i18n {

class StandardTexts : public QObject {
    Q_OBJECT
public:
    explicit StandardTexts(QObject* parent = nullptr);
    ~StandardTexts() override;  // clear()

    // 1 Portuguese (Brazil), 2 Spanish, 3 English; other numbers are Portuguese. Returns
    // false when the language's catalogue is not installed: the texts then stay as Qt's own.
    bool setLanguage(int number);
    // Removes the installed catalogue, if any.
    void clear();

    int language() const { return language_; }  // 0 while nothing is installed
    bool installed() const { return translator_ != nullptr; }
    QString catalogueFile() const { return file_; }

    static QLocale localeOf(int number);
    // Folder the catalogues are read from (Qt's translations path).
    static QString folder();

private:
    QTranslator* translator_ = nullptr;
    int language_ = 0;
    QString file_;
};

}  // namespace platform::i18n
