#include "shipping/text_replace.h"

namespace shipping {

QString SubstituiTexto(const QString& source, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return source;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = source.indexOf(find, from, Qt::CaseSensitive);
        if (p < 0) {
            result += QStringView(source).mid(from);
            return result;
        }
        result += QStringView(source).mid(from, p - from);
        result += replacement;
        from = p + find.size();
    }
}

void SubstituiNoSQL(QStringList& lines, const QString& find, const QString& replacement)
{
    for (auto& line : lines)
        line = SubstituiTexto(line, find, replacement);
}

}  // namespace shipping
