#include "session/text/text_replace.h"

QString SubstituiTexto(const QString& origem, const QString& procura, const QString& substituto)
{
    if (procura.isEmpty())
        return origem;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = origem.indexOf(procura, from, Qt::CaseSensitive);
        if (p < 0) {
            result += QStringView(origem).mid(from);
            return result;
        }
        result += QStringView(origem).mid(from, p - from);
        result += substituto;
        from = p + procura.size();
    }
}

void SubstituiNoSQL(QStringList& linhas, const QString& procura, const QString& substituto)
{
    for (QString& line : linhas)
        line = SubstituiTexto(line, procura, substituto);
}
