#pragma once
// TF_Erro: the module's one error window and, through Translate, its exception handler.
// The module does not word database errors itself: the server's error-text function
// (korvo.pkg_erro.mensagem_erro) turns the raw message into the text shown, and the raw
// message stays behind as technical information the user can copy. A message carrying
// the accounting marker "CTB_ONLINE" is not shown at all: the inconsistencies of the
// failed posting are recorded, listed and cleared instead.
//
// The window is created hidden at start-up, reused for every error and released by
// LibExit. Its texts are always Portuguese. Errors raised while it is open are queued and
// shown one after the other, each with its own technical text.

#include <QDialog>
#include <QString>

#include <deque>
#include <exception>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace forms {

class KeyRouter;

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    QLabel* Image1;             // the background picture
    QToolButton* SpeedButton1;  // "&OK"
    QLabel* Image2;             // the error icon
    QPlainTextEdit* Memo1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    // The application's exception handler (sender not read). Returns once the window is
    // closed, or at once when the window is already open and the error joins the queue.
    void Translate(QObject* Sender, const std::exception& E);
    // OK, and Enter in the message area: closes the window.
    void SpeedButton1Click();
    // Puts the shown and the technical message on the clipboard, six-line layout.
    void Copiarinformaestcnicas1Click();

    // The raw message of the last error shown (with the failure of its look-up, if any).
    const QString& mensagemTecnica() const { return sMensagemTecnica; }
    // The clipboard text Copiarinformaestcnicas1Click puts there.
    QString informacoesTecnicas() const;

    // The accounting inconsistency listing lives above this layer; whoever provides it
    // installs these. abreInconsistencias creates the listing, reopens its query and shows it
    // modally when it has rows; liberaInconsistencias releases it (it is destroyed once
    // control is back in the event loop). Without them the path still records and clears.
    std::function<void()> abreInconsistencias;
    std::function<void()> liberaInconsistencias;

    // The statements of the accounting path, as the server receives them.
    static QString gravaInconsistenciaSql();
    static QString zeraInconsistenciaSql();
    static QString mensagemErroSql();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void caminhoContabil();
    QString textoDoServidor(const QString& message, const std::exception& E);

    // An error waiting for the window: the text shown and the technical one.
    struct Mensagem {
        QString exibida;
        QString tecnica;
    };

    QString sMensagemTecnica;
    KeyRouter* router_;
    std::deque<Mensagem> pendentes_;
    bool exibindo_ = false;
};

// Lives from start-up to LibExit.
extern TF_Erro* F_Erro;

}  // namespace forms
