#include "platform/ui/messages.h"

#include <QDialog>
#include <QMessageBox>

namespace platform::ui {
namespace {

class BoxMessageService final : public MessageService {
public:
    int show(MessageKind kind, const QString& caption, const QString& text, int buttons, QWidget* parent) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (kind) {
        case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
        case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        }
        QMessageBox::StandardButtons std;
        if (buttons & Ok)
            std |= QMessageBox::Ok;
        if (buttons & Cancel)
            std |= QMessageBox::Cancel;
        if (buttons & Yes)
            std |= QMessageBox::Yes;
        if (buttons & No)
            std |= QMessageBox::No;
        box.setStandardButtons(std ? std : QMessageBox::Ok);
        switch (box.exec()) {
        case QMessageBox::Cancel: return Cancel;
        case QMessageBox::Yes: return Yes;
        case QMessageBox::No: return No;
        default: return Ok;
        }
    }
};

std::shared_ptr<MessageService>& current()
{
    static std::shared_ptr<MessageService> service = std::make_shared<BoxMessageService>();
    return service;
}

}  // namespace

int MessageService::showWindow(QDialog& window, MessageKind, const QString&) { return window.exec(); }

MessageService& messages() { return *current(); }

std::shared_ptr<MessageService> setMessageService(std::shared_ptr<MessageService> service)
{
    auto previous = current();
    current() = service ? std::move(service) : std::make_shared<BoxMessageService>();
    return previous;
}

int showMessage(MessageKind kind, const QString& caption, const QString& text, int buttons, QWidget* parent)
{
    return messages().show(kind, caption, text, buttons, parent);
}

int showModalWindow(QDialog& window, MessageKind kind, const QString& text)
{
    return messages().showWindow(window, kind, text);
}

void showInformation(const QString& text, QWidget* parent)
{
    showMessage(MessageKind::Information, QStringLiteral("Informação"), text, Ok, parent);
}

void showWarning(const QString& text, QWidget* parent)
{
    showMessage(MessageKind::Warning, QStringLiteral("Aviso"), text, Ok, parent);
}

void showError(const QString& text, QWidget* parent)
{
    showMessage(MessageKind::Error, QStringLiteral("Erro"), text, Ok, parent);
}

}  // namespace platform::ui
