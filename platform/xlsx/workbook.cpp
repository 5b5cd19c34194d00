#include "platform/xlsx/workbook.h"

#include <xlsxwriter.h>

#include <vector>

namespace platform::xlsx {

namespace {

// What went wrong, for the user; libxlsxwriter's own text stays in the technical one.
QString reasonOf(lxw_error err)
{
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("falta memória");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("a pasta não existe, não permite gravação ou o disco está cheio");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("a gravação do arquivo falhou (disco cheio?)");
    default: return QStringLiteral("erro interno do gerador de planilhas");
    }
}

void check(lxw_error err, const char* what, const QString& fileName = {})
{
    if (err == LXW_NO_ERROR)
        return;
    const QString user = fileName.isEmpty()
                             ? QStringLiteral("Não foi possível gravar a planilha: %1.").arg(reasonOf(err))
                             : QStringLiteral("Não foi possível gravar a planilha \"%1\": %2.").arg(fileName, reasonOf(err));
    throw Error(user,
                    QString::fromUtf8(what) + (fileName.isEmpty() ? QString() : QStringLiteral(" ") + fileName)
                        + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(err)));
}

}  // namespace

struct Workbook::Impl {
    lxw_workbook* book = nullptr;
    std::vector<std::unique_ptr<Worksheet>> sheets;
    bool saved = false;
};

Workbook::Workbook(const QString& fileName) : d(std::make_unique<Impl>()), fileName_(fileName)
{
    const QByteArray path = fileName.toUtf8();
    d->book = workbook_new(path.constData());
    if (!d->book)
        throw Error(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(fileName),
                    QStringLiteral("Cannot create the workbook %1").arg(fileName));
}

Workbook::~Workbook()
{
    if (d->book && !d->saved)
        workbook_close(d->book);
}

Worksheet& Workbook::addWorksheet(const QString& name)
{
    const QByteArray n = name.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(d->book, name.isEmpty() ? nullptr : n.constData());
    if (!ws)
        throw Error(QStringLiteral("Não foi possível incluir a folha \"%1\" na planilha.").arg(name),
                    QStringLiteral("Cannot add the worksheet %1").arg(name));
    const QString actual = name.isEmpty() ? QStringLiteral("Sheet%1").arg(d->sheets.size() + 1) : name;
    d->sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(ws, d->book, actual)));
    return *d->sheets.back();
}

int Workbook::worksheetCount() const { return static_cast<int>(d->sheets.size()); }
Worksheet& Workbook::worksheet(int index) { return *d->sheets.at(index); }

void Workbook::save()
{
    if (d->saved)
        return;
    d->saved = true;
    check(workbook_close(d->book), "Cannot save the workbook", fileName_);
    d->book = nullptr;
}

void Worksheet::writeText(int row, int col, const QString& text)
{
    if (text.isEmpty())
        return;  // an empty string cell would be written as a blank string; leave it empty
    const QByteArray u = text.toUtf8();
    check(worksheet_write_string(static_cast<lxw_worksheet*>(sheet_), row, col, u.constData(), nullptr),
          "Cannot write a cell");
}

void Worksheet::writeNumber(int row, int col, double value)
{
    check(worksheet_write_number(static_cast<lxw_worksheet*>(sheet_), row, col, value, nullptr), "Cannot write a cell");
}

void Worksheet::writeDate(int row, int col, const QDateTime& value)
{
    const bool hasTime = value.time().msecsSinceStartOfDay() != 0;
    void*& fmt = hasTime ? dateTimeFormat_ : dateFormat_;
    if (!fmt) {
        lxw_format* f = workbook_add_format(static_cast<lxw_workbook*>(book_));
        format_set_num_format(f, hasTime ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy");
        fmt = f;
    }
    lxw_datetime dt{};
    dt.year = value.date().year();
    dt.month = value.date().month();
    dt.day = value.date().day();
    dt.hour = value.time().hour();
    dt.min = value.time().minute();
    dt.sec = value.time().second() + value.time().msec() / 1000.0;
    check(worksheet_write_datetime(static_cast<lxw_worksheet*>(sheet_), row, col, &dt, static_cast<lxw_format*>(fmt)),
          "Cannot write a cell");
}

void Worksheet::writeBlank(int, int) {}

void Worksheet::setColumnWidth(int col, double width)
{
    widths_[col] = width;
    check(worksheet_set_column(static_cast<lxw_worksheet*>(sheet_), col, col, width, nullptr),
          "Cannot set a column width");
}

double Worksheet::columnWidth(int col) const
{
    auto it = widths_.find(col);
    return it == widths_.end() ? LXW_DEF_COL_WIDTH : it->second;
}

}  // namespace platform::xlsx
