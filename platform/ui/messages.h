#pragma once
// One message service for every user-visible message box of the module, so that tests can
// answer and record dialogs instead of blocking on them.

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace platform::ui {

enum class MessageKind { Information, Warning, Error, Confirmation };

// Buttons, as a bit set; the result of ask() is one of them.
enum MessageButton : int { Ok = 1, Cancel = 2, Yes = 4, No = 8 };

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a modal message and returns the button pressed.
    virtual int show(MessageKind kind, const QString& caption, const QString& text, int buttons, QWidget* parent) = 0;
    // A window of the module's own that takes a message box's place (the error window),
    // shown modally; returns its result. `text` is what it tells the user. The default runs
    // the window; a test double may record the text and answer instead.
    virtual int showWindow(QDialog& window, MessageKind kind, const QString& text);
};

// The installed service (QMessageBox based by default).
MessageService& messages();
// Replaces the service (tests); returns the previous one. nullptr restores the default.
std::shared_ptr<MessageService> setMessageService(std::shared_ptr<MessageService> service);

// Shorthands with the captions the platform uses ("Informação", "Aviso", "Erro", "Confirmação").
void showInformation(const QString& text, QWidget* parent = nullptr);
void showWarning(const QString& text, QWidget* parent = nullptr);
void showError(const QString& text, QWidget* parent = nullptr);
// Shows a window of the module's own in a message box's place (see MessageService::showWindow).
int showModalWindow(QDialog& window, MessageKind kind, const QString& text);
// Caption given explicitly (".:: Advertência ::." style captions).
int showMessage(MessageKind kind, const QString& caption, const QString& text, int buttons = Ok,
                QWidget* parent = nullptr);

}  // namespace platform::ui
