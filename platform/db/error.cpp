#include "platform/db/error.h"

namespace platform::db {

QString serverErrorUserText(const QString& serverMessage)
{
    if (serverMessage.startsWith(QLatin1String("ORA-")))
        return serverMessage;
    return QStringLiteral("O banco de dados recusou a operação. Os detalhes estão nas informações técnicas.");
}

}  // namespace platform::db
