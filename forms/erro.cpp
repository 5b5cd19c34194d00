#include "forms/erro.h"

#include "forms/global_form5.h"
#include "forms/menukeys.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/error/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace forms {

TF_Erro* F_Erro = nullptr;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kWidth = 479;
constexpr int kHeight = 208;

QColor navy() { return QColor(0, 0, 128); }

// The window's background: white, a navy band on the left with the window's name, a thin
// frame (the window has no title bar of its own).
QPixmap background()
{
    QPixmap pm(kWidth, kHeight);
    pm.fill(Qt::white);
    QPainter p(&pm);
    QLinearGradient band(0, 0, 0, kHeight);
    band.setColorAt(0, QColor(0, 0, 128));
    band.setColorAt(1, QColor(40, 70, 160));
    p.fillRect(QRect(0, 0, 146, kHeight), band);
    p.setPen(Qt::white);
    QFont f = moduleFont(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(QRect(12, 14, 126, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mensagem"));
    p.setPen(QPen(navy(), 1));
    p.drawRect(0, 0, kWidth - 1, kHeight - 1);
    p.setPen(QPen(QColor(200, 205, 225), 1));
    p.drawLine(159, 164, kWidth - 15, 164);
    return pm;
}

}  // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    setFont(moduleFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(background());

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFont(moduleFont(true));
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, navy());
    SpeedButton1->setPalette(bp);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(platform::ui::standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(moduleFont());
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, navy());
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    Memo1->setPlainText(QString());
    // Read-only, yet the keyboard reaches it: Enter through Fechar1, copying a selection.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    Memo1->setFocusPolicy(Qt::StrongFocus);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    setPopupMenu(Memo1, PopupMenu1);
    router_ = new KeyRouter(this);

    platform::ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this](bool) { SpeedButton1Click(); });
    platform::ui::connectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this,
                                 [this](bool) { Copiarinformaestcnicas1Click(); });
    platform::ui::connectGuarded(Fechar1, &QAction::triggered, this, [this](bool) { SpeedButton1Click(); });
}

TF_Erro::~TF_Erro()
{
    if (F_Erro == this)
        F_Erro = nullptr;
}

QString TF_Erro::mensagemErroSql()
{
    return QStringLiteral("select korvo.pkg_erro.mensagem_erro(:1) mensagem from dual");
}

QString TF_Erro::gravaInconsistenciaSql()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
           + QStringLiteral("END;");
}

QString TF_Erro::zeraInconsistenciaSql()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
           + QStringLiteral("  DELETE KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
}

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E)
{
    const QString message = platform::technicalTextOf(E);
    if (message.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive)) {
        caminhoContabil();
        return;
    }
    Mensagem m{QString(), message};
    const auto* database = dynamic_cast<const platform::db::Error*>(&E);
    try {
        // With the server out of reach there is nobody to ask for the text, and asking
        // would only say so a second time.
        m.exibida = database && database->code() == platform::db::ErrorCode::Connection ? platform::userTextOf(E)
                                                                                        : textoDoServidor(message, E);
    } catch (const std::exception& lookup) {
        // The look-up itself failed (a lost connection, typically, which may be the very
        // error being reported): the error is still shown, with why its text is plain.
        m.exibida = platform::userTextOf(E) + QStringLiteral("\n\n")
                    + QStringLiteral("(Não foi possível obter do servidor o texto desta mensagem: %1)")
                          .arg(platform::userTextOf(lookup));
        m.tecnica = message + kCrLf + QStringLiteral("Falha ao obter o texto da mensagem: ")
                    + platform::technicalTextOf(lookup);
    }
    pendentes_.push_back(std::move(m));
    // An error raised while the window is open (by a timer, a late reply) waits its turn:
    // the window that is showing keeps its own message, and the loop below shows the next
    // one once the user has closed it.
    if (exibindo_)
        return;
    exibindo_ = true;
    const auto fim = qScopeGuard([this] { exibindo_ = false; });
    while (!pendentes_.empty()) {
        const Mensagem atual = std::move(pendentes_.front());
        pendentes_.pop_front();
        sMensagemTecnica = atual.tecnica;
        Memo1->setPlainText(atual.exibida);
        Memo1->moveCursor(QTextCursor::Start);
        platform::ui::showModalWindow(*this, platform::ui::MessageKind::Error, atual.exibida);
    }
}

QString TF_Erro::textoDoServidor(const QString& message, const std::exception& E)
{
    platform::db::Query q(QStringLiteral("Data_Base"));
    q.setSql(mensagemErroSql());
    q.paramByName(QStringLiteral("1")).setString(message);
    q.open();
    QString text = q.eof() ? QString() : q.fieldByName(QStringLiteral("mensagem")).asString();
    q.close();
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The server has no words of its own for a failure of our engines and hands the message
    // back: the engine's Portuguese text is shown, its technical one stays behind.
    if (text == message) {
        const QString user = platform::userTextOf(E);
        if (user != message)
            text = user;
    }
    return text;
}

void TF_Erro::caminhoContabil()
{
    {
        platform::db::Query grava(QStringLiteral("Data_Base"));
        grava.setSql(gravaInconsistenciaSql());
        grava.execSql();
    }
    std::exception_ptr failure;
    try {
        if (abreInconsistencias)
            abreInconsistencias();
    } catch (...) {
        failure = std::current_exception();
    }
    if (liberaInconsistencias)
        liberaInconsistencias();
    try {
        platform::db::Query zera(QStringLiteral("Data_Base"));
        zera.setSql(zeraInconsistenciaSql());
        zera.execSql();
    } catch (const std::exception& e) {
        if (!failure)
            throw;
        // Both failed: neither may be lost.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& listing) {
            throw platform::Error(platform::userTextOf(listing) + QStringLiteral("\n") + platform::userTextOf(e),
                                  platform::technicalTextOf(listing) + QStringLiteral("\n")
                                      + platform::technicalTextOf(e));
        } catch (...) {
            throw;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TF_Erro::SpeedButton1Click()
{
    if (isVisible())
        done(QDialog::Accepted);
}

QString TF_Erro::informacoesTecnicas() const
{
    QString shown = Memo1->toPlainText();
    shown.replace(QLatin1Char('\n'), kCrLf);
    const QStringList lista{QStringLiteral("****** Mensagem Exibida ******"), shown, QString(),
                            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString text;
    for (const QString& item : lista)
        text += item + kCrLf;
    return text;
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QGuiApplication::clipboard()->setText(informacoesTecnicas(), QClipboard::Clipboard);
}

void TF_Erro::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    Memo1->setFocus(Qt::OtherFocusReason);
}

}  // namespace forms
