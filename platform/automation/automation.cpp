#include "platform/automation/automation.h"

#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/xlsx/workbook.h"

#include <QDate>
#include <QProcess>

namespace platform::automation {

namespace {

Launcher& launcher()
{
    static Launcher l;
    return l;
}

bool start(const QString& program, const QStringList& args)
{
    if (launcher())
        return launcher()(program, args);
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(viewerEnvironment());
    return process.startDetached();
}

// Digits a spreadsheet number keeps exactly.
constexpr int kSignificantDigits = 15;

int significantDigits(const QString& text)
{
    int count = 0;
    bool leading = true;
    for (QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++count;
    }
    return count;
}

std::optional<QDateTime> readDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& f :
         {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"), QStringLiteral("dd/MM/yyyy hh:mm:ss"),
          QStringLiteral("dd/MM/yyyy hh:mm"), QStringLiteral("d/M/yyyy h:mm:ss"), QStringLiteral("d/M/yyyy h:mm")}) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

}  // namespace

void setLauncher(Launcher l) { launcher() = std::move(l); }

QProcessEnvironment viewerEnvironment()
{
    // The module's and the tools' settings hold passwords (the own connection's, the role's,
    // the plant logins'); the viewer needs none of them, nor the server's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("KORVO_")) || name == QLatin1String("PGPASSWORD"))
            env.remove(name);
    return env;
}

void exportQuery(platform::db::Query& query, const QString& fileName, int columnCount)
{
    if (columnCount <= 0)
        columnCount = query.fieldCount();
    xlsx::Workbook book(fileName);
    xlsx::Worksheet& sheet = book.addWorksheet();
    query.first();
    int j = 1;
    while (!query.eof()) {
        for (int i = 0; i < columnCount; ++i) {
            platform::db::Field& field = query.field(i);
            if (j == 1) {
                if (sheet.columnWidth(i) < field.name().size())
                    sheet.setColumnWidth(i, field.name().size() + 3);
                sheet.writeText(0, i, field.name());
            }
            if (field.isNull())
                continue;
            const QString text = field.asString();
            if (sheet.columnWidth(i) < text.size())
                sheet.setColumnWidth(i, text.size() + 10);
            if (platform::format::tryStrToFloat(text)) {
                if (significantDigits(text) > kSignificantDigits)
                    sheet.writeText(j, i, text);
                else
                    sheet.writeNumber(j, i,
                                      field.value().isNumber() ? field.asFloat()
                                                               : *platform::format::tryStrToFloat(text));
            } else if (auto date = readDate(text)) {
                sheet.writeDate(j, i,
                                field.dataType() == platform::db::FieldType::Date
                                        || field.dataType() == platform::db::FieldType::DateTime
                                    ? field.asDateTime()
                                    : *date);
            } else {
                sheet.writeText(j, i, text);
            }
        }
        query.next();
        ++j;
    }
    book.save();
}

bool openSpreadsheet(const QString& fileName)
{
    if (start(QStringLiteral("soffice"), {QStringLiteral("--calc"), fileName}))
        return true;
    return start(QStringLiteral("xdg-open"), {fileName});
}

}  // namespace platform::automation
