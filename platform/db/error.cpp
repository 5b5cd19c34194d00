#include "platform/db/error.h"

namespace platform::db {

QString serverErrorUserText(const QString& serverMessage)
{
    if (serverMessage.startsWith(QLatin1String("ORA-")))
        return serverMessage;
    return QStringLiteral("O banco de dados recusou a operação. Os detalhes estão nas informações técnicas.");
}

QString unreachableServerText()
{
    return QStringLiteral(
        "Não foi possível comunicar com o servidor de banco de dados. Verifique a conexão e tente novamente.");
}

QString lostTransactionText()
{
    return QStringLiteral("A comunicação com o servidor de banco de dados foi interrompida durante uma transação: as "
                          "alterações ainda não confirmadas foram perdidas. Verifique a conexão e refaça a operação.");
}

}  // namespace platform::db
