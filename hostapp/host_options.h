#pragma once
// Command line of the substitute host.

#include <QString>
#include <QStringList>

#include <optional>

namespace hostapp {

struct HostOptions {
    // What the run does. Interactive: the report window, as the ERP opens it. (A batch run,
    // filters on the command line and a file as output, joins here as another mode.)
    enum class Mode { Interactive };
    Mode mode = Mode::Interactive;

    QString databasePath;  // empty: the demo plant, created on first run
    QString userName = QStringLiteral("KORVO");
    int language = 1;  // 1 Portuguese, 2 Spanish, 3 English
    int empresa = 1;   // the user's current company, as the ERP sets it at login
    bool modal = true;
    QString modulePath;      // empty: libkorvo_expedicao.so beside the host
    int closeAfterMs = 0;    // > 0: close the module's windows that long after the first is shown (scripted runs)
    QString screenshotPath;  // with closeAfterMs: grab the screen just before closing
};

struct ParseResult {
    std::optional<HostOptions> options;  // empty when the run should stop (help, or an error)
    int exitCode = 0;
    QString output;  // help text or the error to print
};

ParseResult parseHostOptions(const QStringList& arguments);

// The arguments without the options the toolkit's application object takes for itself
// ("-platform offscreen", "-style fusion", ...), so the command line can be read before any
// display is opened: help and argument errors need none.
QStringList withoutToolkitOptions(const QStringList& arguments);

// ~/.local/share/korvo/plant-demo.db (XDG_DATA_HOME honoured).
QString defaultDemoDatabasePath();

}  // namespace hostapp
