#pragma once
// Translation dispatcher: one active language for the module (1 Portuguese, 2 Spanish,
// 3 English). Windows attach a Translation that holds their texts per language and
// re-applies them whenever the dispatcher switches. Texts stay the module's own in code.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace platform::i18n {

class Dispatcher : public QObject {
    Q_OBJECT
public:
    explicit Dispatcher(QObject* parent = nullptr);

    // Language names in number order ("Portuguese", "Spanish", "English").
    const QStringList& languages() const { return languages_; }
    void setLanguages(const QStringList& names) { languages_ = names; }

    int activeLanguage() const { return active_; }  // 1-based
    // Out-of-range numbers select language 1.
    void setActiveLanguage(int number);

signals:
    void languageChanged(int number);

private:
    QStringList languages_;
    int active_ = 1;
};

// Texts of one window in each language, applied to its widgets by object name.
class Translation : public QObject {
    Q_OBJECT
public:
    enum class Property { Text, ToolTip, WindowTitle };

    explicit Translation(QObject* owner);

    // Follow a dispatcher (nullptr detaches); applies its active language at once.
    void setDispatcher(Dispatcher* dispatcher);
    Dispatcher* dispatcher() const { return dispatcher_; }

    // texts[i] is the text for language i+1; a missing entry falls back to language 1.
    void add(const QString& objectName, Property property, const QStringList& texts);

    void apply(int language);
    int appliedLanguage() const { return applied_; }

private:
    struct Entry {
        QString objectName;
        Property property;
        QStringList texts;
    };
    QObject* owner_;
    QPointer<Dispatcher> dispatcher_;
    QMetaObject::Connection connection_;
    std::vector<Entry> entries_;
    int applied_ = 1;
};

}  // namespace platform::i18n
