#include "platform/xlsx/workbook.h"

#include "platform/files/replace_file.h"
#include "platform/format/decimal.h"

#include <QFile>

#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <utility>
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
    case LXW_ERROR_ZIP_CLOSE: return QStringLiteral("a gravação do arquivo falhou (disco cheio?)");
    default: return QStringLiteral("erro interno do gerador de planilhas");
    }
}

void check(lxw_error err, const char* what, const QString& fileName = {})
{
    if (err == LXW_NO_ERROR)
        return;
    const QString user =
        fileName.isEmpty()
            ? QStringLiteral("Não foi possível gravar a planilha: %1.").arg(reasonOf(err))
            : QStringLiteral("Não foi possível gravar a planilha \"%1\": %2.").arg(fileName, reasonOf(err));
    throw Error(user, QString::fromUtf8(what) + (fileName.isEmpty() ? QString() : QStringLiteral(" ") + fileName)
                          + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(err)));
}

// libxlsxwriter writes each part of the file to a temporary file first and does not check
// those writes: with the temporary folder full, a part would be cut short and still be
// packed into a well-formed zip. So the written file is read back before it replaces the
// target: the zip must end with its directory, and every XML part must end with the close
// of the element it opens.
quint32 le32(const uchar* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24); }
quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }

QByteArray inflateRaw(const QByteArray& in, qint64 expected)
{
    QByteArray out(static_cast<qsizetype>(expected), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != static_cast<uLong>(expected))
        return {};
    return out;
}

bool xmlPartIsWhole(const QByteArray& xml)
{
    qsizetype i = 0;
    // The root element: the first tag that is no declaration, comment or processing.
    for (;;) {
        i = xml.indexOf('<', i);
        if (i < 0 || i + 1 >= xml.size())
            return false;
        if (xml[i + 1] != '?' && xml[i + 1] != '!')
            break;
        ++i;
    }
    qsizetype j = i + 1;
    while (j < xml.size() && xml[j] != ' ' && xml[j] != '>' && xml[j] != '/' && xml[j] != '\r' && xml[j] != '\n')
        ++j;
    const QByteArray root = xml.mid(i + 1, j - i - 1);
    const QByteArray tail = xml.trimmed();
    return tail.endsWith("</" + root + '>') || (tail.endsWith("/>") && xml.indexOf('<', j) < 0);
}

bool workbookIsWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    if (n < 22 || le32(d + n - 22) != 0x06054b50)
        return false;
    const quint16 entries = le16(d + n - 22 + 10);
    qint64 at = le32(d + n - 22 + 16);
    for (quint16 e = 0; e < entries; ++e) {
        if (at + 46 > n || le32(d + at) != 0x02014b50)
            return false;
        const quint16 method = le16(d + at + 10);
        const qint64 packed = le32(d + at + 20), size = le32(d + at + 24);
        const quint16 nameLen = le16(d + at + 28), extraLen = le16(d + at + 30), commentLen = le16(d + at + 32);
        const qint64 local = le32(d + at + 42);
        const QByteArray name = data.mid(at + 46, nameLen);
        at += 46 + nameLen + extraLen + commentLen;
        if (local + 30 > n || le32(d + local) != 0x04034b50)
            return false;
        const qint64 start = local + 30 + le16(d + local + 26) + le16(d + local + 28);
        if (start + packed > n)
            return false;
        if (!name.endsWith(".xml") && !name.endsWith(".rels"))
            continue;
        const QByteArray raw = data.mid(start, packed);
        const QByteArray xml = method == 0 ? raw : method == 8 ? inflateRaw(raw, size) : QByteArray();
        if (!xmlPartIsWhole(xml))
            return false;
    }
    return entries > 0;
}

}  // namespace

struct Workbook::Impl {
    std::unique_ptr<platform::files::ReplaceFile> out;  // the file that replaces the target
    lxw_workbook* book = nullptr;
    std::vector<std::unique_ptr<Worksheet>> sheets;
    bool saved = false;
};

Workbook::Workbook(const QString& fileName) : d(std::make_unique<Impl>()), fileName_(fileName)
{
    d->out = std::make_unique<platform::files::ReplaceFile>(fileName);
    const QByteArray path = QFile::encodeName(d->out->writePath());
    d->book = workbook_new(path.constData());
    if (!d->book)
        throw Error(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(fileName),
                    QStringLiteral("Cannot create the workbook %1").arg(fileName));
}

// Unsaved, nothing is written: the workbook is freed without producing a file, and the
// target stays as it was.
Workbook::~Workbook()
{
    if (d->book)
        lxw_workbook_free(d->book);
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
    lxw_workbook* book = std::exchange(d->book, nullptr);  // closing frees it, whatever the outcome
    lxw_error err;
    int systemError;
    {
        // The cells are printed only now, with printf: "12,5" under a comma locale would be
        // no number to a spreadsheet.
        const platform::format::PlainNumbersScope plain;
        errno = 0;
        err = workbook_close(book);
        systemError = errno;
    }
    if (err != LXW_NO_ERROR) {
        d->out->discard();
        const QString technical = QStringLiteral("workbook_close: %1").arg(QString::fromUtf8(lxw_strerror(err)));
        // The library's own words are English; the system's reason, when it left one, is
        // what the user is told.
        if (systemError != 0)
            throw platform::files::WriteError(fileName_, platform::files::failureOf(systemError),
                                              platform::files::reasonText(systemError),
                                              technical + QStringLiteral(" (errno %1)").arg(systemError));
        throw platform::files::WriteError(fileName_, platform::files::WriteFailure::Other,
                                          QStringLiteral("a planilha não pôde ser montada"), technical);
    }
    if (!workbookIsWhole(d->out->writePath())) {
        d->out->discard();
        throw platform::files::WriteError(fileName_, platform::files::WriteFailure::Other,
                                          QStringLiteral("a gravação foi interrompida"),
                                          QStringLiteral("the written workbook is incomplete"));
    }
    d->out->commit();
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

void Worksheet::writeTime(int row, int col, const QTime& value)
{
    if (!timeFormat_) {
        lxw_format* f = workbook_add_format(static_cast<lxw_workbook*>(book_));
        format_set_num_format(f, "hh:mm:ss");
        timeFormat_ = f;
    }
    // A spreadsheet time is the fraction of the day.
    check(worksheet_write_number(static_cast<lxw_worksheet*>(sheet_), row, col,
                                 value.msecsSinceStartOfDay() / 86400000.0, static_cast<lxw_format*>(timeFormat_)),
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
