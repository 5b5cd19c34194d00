#include "session/datamodule_library.h"

#include "session/server_helpers.h"

#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/i18n/dispatcher.h"
#include "platform/ui/guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

TDataModule_Library* DataModule_Library = nullptr;

namespace session {

double defaultCompany(const platform::db::ParamList& params)
{
    const QString key = QStringLiteral("DEFAULT COMPANY");
    if (!params.contains(key))
        return 1;
    const auto number = platform::format::tryStrToFloat(params.value(key));
    if (!number || !std::isfinite(*number))
        return 1;
    return *number;
}

}  // namespace session

TDataModule_Library::TDataModule_Library(QObject* owner, session::ModuleSettings settings, QString hostDir)
    : QObject(owner),
      Database1(QStringLiteral("Data_Base")),
      siLangDispatcher_Main(new platform::i18n::Dispatcher(this)),
      rolePassword_(std::move(settings.rolePassword)),
      hostDir_(hostDir.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(hostDir))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    siLangDispatcher_Main->setLanguages(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    siLangDispatcher_Main->setActiveLanguage(1);

    settings.rolePassword.clear();
    Database1.setParams(defaultParams(settings));
    Database1.afterConnect = [this](platform::db::Database& sender) { Database1AfterConnect(sender); };

    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    // The component's own destructor closes an own connection and drops an adopted one;
    // the handler must not outlive this object.
    Database1.afterConnect = nullptr;
    // Destroyed by the application object at unload, the variable must not dangle.
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
}

platform::db::ParamList TDataModule_Library::defaultParams(const session::ModuleSettings& settings)
{
    platform::db::ParamList p;
    // The engine picks its driver from DRIVER; an Oracle server is reached through ODBC.
    p.set(QStringLiteral("DRIVER"), settings.driver.isEmpty() ? QStringLiteral("ODBC") : settings.driver);
    if (!settings.databaseName.isEmpty())
        p.set(QStringLiteral("DATABASE NAME"), settings.databaseName);
    p.set(QStringLiteral("SERVER NAME"), settings.serverName);
    p.set(QStringLiteral("USER NAME"), settings.userName);
    p.set(QStringLiteral("PASSWORD"), settings.password);
    // The SQL the server speaks, for the ODBC driver (the engine's own default: Oracle).
    if (!settings.dialect.isEmpty())
        p.set(QStringLiteral("DIALECT"), settings.dialect);
    p.set(QStringLiteral("NET PROTOCOL"), QStringLiteral("TNS"));
    p.set(QStringLiteral("OPEN MODE"), QStringLiteral("READ/WRITE"));
    p.set(QStringLiteral("SCHEMA CACHE SIZE"), QStringLiteral("8"));
    p.set(QStringLiteral("LANGDRIVER"), QStringLiteral("BLLT1PT0"));
    p.set(QStringLiteral("SQLQRYMODE"), QStringLiteral("SERVER"));
    p.set(QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT"));
    p.set(QStringLiteral("SCHEMA CACHE TIME"), QStringLiteral("-1"));
    p.set(QStringLiteral("MAX ROWS"), QStringLiteral("-1"));
    p.set(QStringLiteral("BATCH COUNT"), QStringLiteral("200"));
    p.set(QStringLiteral("ENABLE SCHEMA CACHE"), QStringLiteral("FALSE"));
    p.set(QStringLiteral("SCHEMA CACHE DIR"), QString());
    p.set(QStringLiteral("ENABLE BCD"), QStringLiteral("FALSE"));
    p.set(QStringLiteral("ENABLE INTEGERS"), QStringLiteral("FALSE"));
    p.set(QStringLiteral("LIST SYNONYMS"), QStringLiteral("NONE"));
    p.set(QStringLiteral("ROWSET SIZE"), QStringLiteral("20"));
    p.set(QStringLiteral("BLOBS TO CACHE"), QStringLiteral("6144"));
    p.set(QStringLiteral("BLOB SIZE"), QStringLiteral("8192"));
    p.set(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    return p;
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    platform::db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setFloat(codigo_empresa);
    q.execSessionSetup();
}

void TDataModule_Library::Database1AfterConnect(platform::db::Database& Sender)
{
    // A stack object: released whether the statements succeed or not. The connection keeps
    // the statements, so that a fresh session after a lost server is prepared alike.
    platform::db::Query q(Sender.alias(), &Sender.session());
    q.setSql(session::roleStatement(rolePassword_));
    q.execSessionSetup();
    session::prepareSession(Sender, session::defaultCompany(Sender.params()));
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = QDir(hostDir_).filePath(localizerFileName());
    if (!QFileInfo::exists(path))
        return;
    try {
        session::Localizer loaded;
        loaded.loadFromFile(path);
        loaded.selectLanguage(1);
        loaded.setActive(true);
        cxLocalizer = std::move(loaded);
    } catch (const std::exception& e) {
        // The localiser stays inactive; the data module is created all the same.
        platform::ui::handleException(e);
    }
}
