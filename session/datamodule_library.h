#pragma once
// The module's one non-visual container: the database component every query runs on
// (alias "Data_Base"), the translation dispatcher and the standard controls' localiser.

#include "platform/db/database.h"
#include "session/localizer.h"
#include "session/settings.h"

#include <QObject>
#include <QString>

namespace platform::i18n {
class Dispatcher;
}

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // hostDir: folder of the host's executable, where the localiser file is looked for
    // (empty: the folder of the running process's executable).
    explicit TDataModule_Library(QObject* owner = nullptr,
                                 session::ModuleSettings settings = session::loadModuleSettings(),
                                 QString hostDir = {});
    ~TDataModule_Library() override;

    static QString localizerFileName() { return QStringLiteral("traducaodevexpress.ini"); }
    // The parameter list Database1 brings along, used only for a connection of its own.
    static platform::db::ParamList defaultParams(const session::ModuleSettings& settings);

    // Makes the company the session's current one. Failures reach the caller.
    void SetEmpresa(double codigo_empresa);

    // Prepares a connection the component opened itself: role, national-language
    // settings, current company ("DEFAULT COMPANY", 1 when absent or no number).
    void Database1AfterConnect(platform::db::Database& Sender);

    // Creation handler: loads the localiser file beside the host's executable, if any.
    void DataModuleCreate();

    const QString& hostDir() const { return hostDir_; }

    platform::db::Database Database1;
    platform::i18n::Dispatcher* siLangDispatcher_Main;
    session::Localizer cxLocalizer;

private:
    QString rolePassword_;
    QString hostDir_;
};

// Lives from start-up to LibExit.
extern TDataModule_Library* DataModule_Library;

namespace session {
// "DEFAULT COMPANY" of a parameter list as a number; 1 when absent or no number.
double defaultCompany(const platform::db::ParamList& params);
}  // namespace session
