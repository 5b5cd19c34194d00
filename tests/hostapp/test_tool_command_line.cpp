// The password of a server target given on a tool's command line (the README's own
// postgresql://USER:PASSWORD@... form) leaves the process list while the tool runs. Each
// tool is left connecting to a server that takes the connection and never answers, so it is
// still running, past its start, when its command line is read.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Listens where libpq looks for a server in the folder, and never answers: a client
// connects and then waits for the server's first word.
class SilentServer {
public:
    SilentServer()
    {
        const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral(".s.PGSQL.5432")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (!dir_.isValid() || std::size_t(path.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(fd_, 16) != 0) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool listening() const { return fd_ >= 0; }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    int fd_ = -1;
};

QString binary(const char* tool)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromUtf8(tool);
}

QByteArray commandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ToolCommandLines, APasswordInTheTargetLeavesTheProcessList)
{
    SilentServer server;
    ASSERT_TRUE(server.listening());
    const QString secret = QStringLiteral("Segr3doDaLinha");
    const QString inLogin = QStringLiteral("postgresql://KORVO:%1@/plant?host=%2").arg(secret, server.folder());
    const QString asOption =
        QStringLiteral("postgresql://KORVO@/plant?host=%2&password=%1").arg(secret, server.folder());
    QTemporaryDir out;
    const struct {
        const char* tool;
        QStringList arguments;
    } cases[] = {
        {"korvo-sql", {QStringLiteral("--db"), inLogin, QStringLiteral("SELECT 1 X FROM DUAL")}},
        {"korvo-plant", {QStringLiteral("summary"), QStringLiteral("--db"), asOption}},
        {"korvo-report",
         {QStringLiteral("--db"), inLogin, QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--pdf"),
          out.filePath(QStringLiteral("r.pdf"))}},
        {"korvo-host", {QStringLiteral("--db=") + inLogin, QStringLiteral("--non-modal")}},
        {"korvo-host", {QStringLiteral("--db"), asOption}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("PGPASSWORD"));
        p.setProcessEnvironment(env);
        p.start(binary(c.tool), c.arguments);
        ASSERT_TRUE(p.waitForStarted());
        // The password may show for the moment before main() runs, never after.
        QByteArray line;
        QElapsedTimer clock;
        clock.start();
        do {
            QThread::msleep(20);
            line = commandLineOf(p.processId());
        } while (line.contains(secret.toUtf8()) && clock.elapsed() < 10000);
        const bool running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        EXPECT_TRUE(running) << "the tool ended before it was looked at: " << p.readAllStandardError().toStdString();
        EXPECT_FALSE(line.contains(secret.toUtf8())) << line.replace('\0', ' ').toStdString();
        // The rest of the target still reads.
        EXPECT_TRUE(line.contains("postgresql://KORVO") && line.contains(server.folder().toUtf8()))
            << line.replace('\0', ' ').toStdString();
    }
}

// Each tool's help says where a password is better given than on the command line.
TEST(ToolCommandLines, HelpTellsWhereAPasswordIsBetterGiven)
{
    const struct {
        const char* tool;
        QStringList arguments;
    } cases[] = {
        {"korvo-sql", {QStringLiteral("--help")}},
        {"korvo-plant", {QStringLiteral("--help")}},
        {"korvo-report", {QStringLiteral("--help")}},
        {"korvo-host", {QStringLiteral("--help")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        QProcess p;
        p.start(binary(c.tool), c.arguments);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* where : {"PGPASSWORD", "~/.pgpass", "600", "KORVO_DB_PASSWORD"})
            EXPECT_TRUE(help.contains(QString::fromUtf8(where))) << where << "\n" << help.toStdString();
    }
}

}  // namespace
