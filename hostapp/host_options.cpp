#include "hostapp/host_options.h"

#include "platform/db/connection_target.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStandardPaths>

namespace hostapp {

QString defaultDemoDatabasePath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/korvo/plant-demo.db");
}

QStringList withoutToolkitOptions(const QStringList& arguments)
{
    // Single-dash options the GUI application object reads and removes, with or without a value.
    static const QStringList withValue = {
        QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),    QStringLiteral("-session"),
        QStringLiteral("-display"),         QStringLiteral("-geometry"),
        QStringLiteral("-style"),           QStringLiteral("-stylesheet"),
        QStringLiteral("-qmljsdebugger"),
    };
    static const QStringList alone = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"), QStringLiteral("-dograb")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (i == 0 || !a.startsWith(u'-') || a.startsWith(QStringLiteral("--"))) {
            kept << a;
            continue;
        }
        const QString name = a.section(u'=', 0, 0);
        if (alone.contains(name))
            continue;
        if (withValue.contains(name)) {
            if (!a.contains(u'=') && name != QStringLiteral("-qmljsdebugger"))
                ++i;  // the value follows as its own argument
            continue;
        }
        kept << a;
    }
    return kept;
}

ParseResult parseHostOptions(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Substitute host: opens the plant database, hands its connection and language to the\n"
                       "shipping report module (libkorvo_expedicao.so) and opens the report window.\n\n")
        + platform::db::passwordAdvice().trimmed());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral(
                                    "Plant database: a file (default: %1, created on first run), "
                                    "postgresql://... or odbc://[USER[:PASSWORD]@]DSN[?dialect=oracle|postgresql].")
                                    .arg(defaultDemoDatabasePath()),
                                QStringLiteral("FILE"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Database user (default: KORVO)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("Language: 1 Portuguese (default), 2 Spanish, 3 English."),
                                      QStringLiteral("N"));
    const QCommandLineOption empresa(QStringLiteral("empresa"),
                                     QStringLiteral("The user's current company (default: 1)."), QStringLiteral("N"));
    const QCommandLineOption nonModal(QStringLiteral("non-modal"),
                                      QStringLiteral("Open the report window non-modally (no clock check)."));
    const QCommandLineOption module(
        QStringLiteral("module"),
        QStringLiteral(
            "The module library (default: libkorvo_expedicao.so beside this program, or in the installed library folder)."),
        QStringLiteral("PATH"));
    const QCommandLineOption closeAfter(
        QStringLiteral("close-after"),
        QStringLiteral("Close the module's windows MS milliseconds after the first one is shown (scripted runs)."),
        QStringLiteral("MS"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral(
                                            "With --close-after: save a screenshot (PNG) just before closing."),
                                        QStringLiteral("FILE"));
    p.addOptions({help, db, user, language, empresa, nonModal, module, closeAfter, screenshot});

    ParseResult r;
    if (!p.parse(arguments)) {
        r.exitCode = 2;
        r.output = p.errorText() + u'\n';
        return r;
    }
    if (p.isSet(help)) {
        r.output = p.helpText();
        // Read before any application object exists, the parser does not know the program's name.
        if (!arguments.isEmpty())
            r.output.replace(QStringLiteral("<executable_name>"), QFileInfo(arguments.first()).fileName());
        return r;
    }
    if (!p.positionalArguments().isEmpty()) {
        r.exitCode = 2;
        r.output = QStringLiteral("Unexpected argument: %1\n").arg(p.positionalArguments().first());
        return r;
    }

    HostOptions o;
    o.databasePath = p.value(db);
    if (p.isSet(user)) {
        o.userName = p.value(user).trimmed();
        if (o.userName.isEmpty()) {
            r.exitCode = 2;
            r.output = QStringLiteral("--user needs a name\n");
            return r;
        }
    }
    if (p.isSet(language)) {
        bool ok = false;
        o.language = p.value(language).toInt(&ok);
        if (!ok || o.language < 1 || o.language > 3) {
            r.exitCode = 2;
            r.output = QStringLiteral("--language takes 1, 2 or 3\n");
            return r;
        }
    }
    if (p.isSet(empresa)) {
        bool ok = false;
        o.empresa = p.value(empresa).toInt(&ok);
        if (!ok || o.empresa < 1) {
            r.exitCode = 2;
            r.output = QStringLiteral("--empresa takes a company code (a positive number)\n");
            return r;
        }
    }
    o.modal = !p.isSet(nonModal);
    o.modulePath = p.value(module);
    if (p.isSet(closeAfter)) {
        bool ok = false;
        o.closeAfterMs = p.value(closeAfter).toInt(&ok);
        if (!ok || o.closeAfterMs <= 0) {
            r.exitCode = 2;
            r.output = QStringLiteral("--close-after takes a positive number of milliseconds\n");
            return r;
        }
    }
    o.screenshotPath = p.value(screenshot);
    if (!o.screenshotPath.isEmpty() && o.closeAfterMs <= 0) {
        r.exitCode = 2;
        r.output = QStringLiteral("--screenshot needs --close-after\n");
        return r;
    }
    r.options = o;
    return r;
}

}  // namespace hostapp
