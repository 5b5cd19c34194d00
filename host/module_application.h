#pragma once
// The module's application object. The host owns Qt's application object; this one owns
// what the module creates for its whole life (the start-up singletons, report windows
// left open) and destroys what is left when the library is unloaded.

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace platform::i18n {
class StandardTexts;
}

namespace korvo::host {

class ModuleApplication : public QObject {
    Q_OBJECT
public:
    ModuleApplication();
    ~ModuleApplication() override;  // destroys every object it still owns, newest first

    // The form-creation call: creates the object, stores it in its variable and takes
    // ownership of it.
    template <typename T, typename... Args>
    T* createForm(T*& variable, Args&&... args)
    {
        T* object = new T(std::forward<Args>(args)...);
        variable = object;
        own(object);
        return object;
    }

    // Clears the variable first, then destroys the object.
    template <typename T>
    void release(T*& variable)
    {
        T* object = variable;
        variable = nullptr;
        disown(object);
        delete object;
    }

    void own(QObject* object);
    void disown(QObject* object);
    std::vector<QObject*> owned() const;

    // The platform's library initialisation and finalisation: the module's translator,
    // the module-wide formats and exception handler.
    void initializePlatform();
    void finalizePlatform();
    bool platformInitialized() const { return platformInitialized_; }

    // The toolkit's own texts follow the module's language (1 Portuguese, 2 Spanish,
    // 3 English) until finalizePlatform() gives the host its own back.
    void setLanguage(int number);
    platform::i18n::StandardTexts* standardTexts() const { return standardTexts_; }

private:
    std::vector<QPointer<QObject>> owned_;
    platform::i18n::StandardTexts* standardTexts_ = nullptr;
    bool platformInitialized_ = false;
};

}  // namespace korvo::host
