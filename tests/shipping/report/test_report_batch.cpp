// korvo-report, the batch road: options, refusals with the window's messages and exit
// status 2, files written only when complete, the slaughter lots of the company and user.
#include "plantdb/postgres_plant.h"
#include "platform/db/postgres/postgres_driver.h"
#include "shipping/tools/report_options.h"
#include "tests/shipping/demo_plant.h"
#include "tests/support/postgres_server.h"
#include "tests/support/tmpfs_mount.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using shipping::batch::parseReportOptions;

// What one finished run left behind. Both streams are decoded as UTF-8, so the accented Portuguese
// messages can be searched as plain text.
struct ToolRun {
    // The tests below expect 0 for a report written, 2 for a request refused and 1 for a data
    // source that is not found.
    int exitCode;
    QString out, err;
};

// Runs the tool as a child process and blocks until it ends. Each entry of `environment` is
// "NAME=VALUE" and is laid over the environment the test itself inherited. A run that cannot be
// completed throws instead of returning a result.
ToolRun korvoReport(const QStringList& args, const QStringList& environment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A trace variable left in the shell would make the plain runs trace too. It is removed before
    // the caller's settings go in, so a test that passes KORVO_SQL_TRACE itself still gets it.
    env.remove(QStringLiteral("KORVO_SQL_TRACE"));
    // The name is what stands before the first '=', the value is everything after it, so a value
    // may hold further '=' signs: "A=b=c" sets A to "b=c".
    for (const QString& setting : environment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    // Removed after the caller's settings, so each run is without a display and without a Qt
    // platform named from outside, as a batch job would be.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // The tool is looked for beside the test executable. applicationDirPath() needs the
    // QCoreApplication to exist already.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvo-report"), args);
    // waitForFinished is false on the two-minute timeout and also when the program could not be
    // started, so a tool that was not built ends here too.
    if (!p.waitForFinished(120000))
        throw std::runtime_error("korvo-report did not finish");
    // Read after the end of the process, when both streams are complete.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Calls the parser directly, with no process and no database: "x.db" is just a text here.
TEST(ReportOptions, FiltersAndDefaults)
{
    // The smallest accepted request: a plant, one output and no filter.
    auto r = parseReportOptions(
        {QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--pdf"), QStringLiteral("o.pdf")});
    // An assertion and not an expectation, because the next lines dereference the options.
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->filter.romaneio.checked);  // as the window opens: load list 0
    EXPECT_EQ(r.options->filter.romaneio.code, 0);

    // Any filter named by the caller replaces the default load list: here --pedido and --movimento
    // are given and romaneio must come back unchecked.
    r = parseReportOptions({QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--xlsx"),
                            QStringLiteral("o.xlsx"), QStringLiteral("--pedido"), QStringLiteral("12"),
                            QStringLiteral("--movimento"), QStringLiteral("01/02/2026 08:30,01/02/2026 17:00"),
                            QStringLiteral("--tipo"), QStringLiteral("sintetico"), QStringLiteral("--quebra"),
                            QStringLiteral("pedido")});
    ASSERT_TRUE(r.options);
    const auto& f = r.options->filter;
    EXPECT_FALSE(f.romaneio.checked);
    EXPECT_TRUE(f.pedido.checked);
    EXPECT_EQ(f.pedido.code, 12);
    EXPECT_TRUE(f.movimento.checked);
    // The filter holds moments as days with a fraction. From 08:30 to 17:00 is 8.5 hours, so the
    // difference is 8.5 / 24, about 0.354 of a day; the tolerance absorbs the rounding of
    // subtracting two large day numbers.
    EXPECT_NEAR(f.movimento.end - f.movimento.start, 8.5 / 24, 1e-9);
    EXPECT_EQ(f.printType, shipping::PrintType::Sintetico);
    EXPECT_EQ(f.quebra, shipping::Quebra::Pedido);
}

TEST(ReportOptions, RefusesBadInput)
{
    // Put before every bad list, so the plant is always named and the refusal comes from the
    // entry's own mistake.
    const QStringList base{QStringLiteral("--db"), QStringLiteral("x.db")};
    // In order: two outputs at once, no output at all, a day that February does not have, a number
    // with a letter behind it, an unknown print type, a period with a time at one end and none at
    // the other, and an option without its value.
    const QStringList bad[] = {
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--xlsx"), QStringLiteral("b.xlsx")},
        {},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--producao"),
         QStringLiteral("31/02/2026,01/03/2026")},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--romaneio"), QStringLiteral("1x")},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--tipo"), QStringLiteral("resumo")},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--faturamento"),
         QStringLiteral("01/01/2026 10:00,02/01/2026")},
        {QStringLiteral("--pdf")},
    };
    for (const QStringList& args : bad) {
        const auto r = parseReportOptions(base + args);
        // The arguments are printed with the failure, since the loop has no other sign of which
        // entry was accepted.
        EXPECT_FALSE(r.options) << args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, 2);
        // The parser returns the finished message, program name included, so the prefix can be
        // checked without running the tool.
        EXPECT_TRUE(r.output.startsWith(QLatin1String("korvo-report: "))) << r.output.toStdString();
    }
}

// The order of the steps matters: a good run writes the PDF, the refused runs are then aimed at
// that same path, and the bytes are compared at the end. The spreadsheet comes last because the
// count of files in the folder expects the PDF alone.
TEST(KorvoReport, WritesTheReportAndRefusesLikeTheWindow)
{
    const QString db = shipping::test::demoPlantPath();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));

    // Help is asked for without a plant or an output, so it has to be answered before those are
    // required, on the standard output and with status 0.
    const ToolRun help = korvoReport({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--romaneio N")));

    const ToolRun ok = korvoReport(
        {QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--pdf"), pdf});
    // Without this first file the comparison after the refusals would have nothing to stand on, so
    // the test stops here on a failure.
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Total Geral:"))) << ok.out.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The reference copy: the refused runs must leave exactly these bytes.
    const QByteArray good = f.readAll();
    EXPECT_TRUE(good.startsWith("%PDF-"));
    // Closed so that the later open goes by name again and reads from the start. Had a refused run
    // put another file under the same name, that one would be read and the comparison would show
    // it.
    f.close();

    // Arguments added to a complete request, and the text that must appear on the error stream.
    struct Refusal {
        QStringList args;
        // UTF-16 text, turned into a QString by fromUtf16, so the accents match whatever narrow
        // encoding the compiler uses.
        const char16_t* message;
    };
    // Some of these are seen from the request alone, such as a period that ends before it starts.
    // Others need the plant to be asked, such as load list 999999, which has no shipped items, or
    // company 99, which does not exist.
    const Refusal refusals[] = {
        {{QStringLiteral("--regiao"), QStringLiteral("1")}, u"É Necessário escolher uma das opções!!!"},
        {{QStringLiteral("--producao"), QStringLiteral("02/01/2026,01/01/2026")}, u"Data de Produção Inválida!!!"},
        {{QStringLiteral("--op"), QStringLiteral("0")},
         u"É Necessário escolher mais uma das opções ou informar um número de Ordem de Produção!!!"},
        {{QStringLiteral("--romaneio"), QStringLiteral("0")}, u"Não há nada para Imprimir ou Usuário sem permissões!"},
        {{QStringLiteral("--romaneio"), QStringLiteral("999999")},
         u"Atenção! O Romaneio ou Pedido não possui itens expedidos. Por favor, verifique!"},
        {{QStringLiteral("--linhas"), QStringLiteral("1,x")}, u"Lista de linhas inválida"},
        {{QStringLiteral("--empresa"), QStringLiteral("99"), QStringLiteral("--romaneio"), QStringLiteral("1")},
         u"Empresa 99 não encontrada"},
    };
    for (const Refusal& r : refusals) {
        // The output is the PDF already written, so a run that opened its output before checking
        // the request would damage it.
        const ToolRun result = korvoReport(QStringList{QStringLiteral("--db"), db, QStringLiteral("--pdf"), pdf}
                                           + r.args);
        EXPECT_EQ(result.exitCode, 2) << r.args.join(u' ').toStdString() << ": " << result.err.toStdString();
        // A search inside the stream and not an equality, so a prefix or a further line does not
        // matter.
        EXPECT_TRUE(result.err.contains(QString::fromUtf16(r.message))) << result.err.toStdString();
    }
    // None of the refused runs touched the file written before.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Equal content, not mere existence: a file truncated or written anew with other bytes fails
    // here.
    EXPECT_EQ(f.readAll(), good);
    // Hidden files are counted as well, so a temporary file left behind under a dotted name would
    // raise the count above the one PDF.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const QString xlsx = dir.filePath(QStringLiteral("linhas.xlsx"));
    // The other output format with the summary layout, to show that the tool also writes a
    // spreadsheet into the same folder.
    const ToolRun sheet = korvoReport({QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"),
                                       QStringLiteral("--tipo"), QStringLiteral("sintetico"), QStringLiteral("--xlsx"),
                                       xlsx});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    EXPECT_TRUE(QFile::exists(xlsx));
}

// --explain shows on stderr each statement sent with its binds, the time to its first row
// and the rows read; KORVO_SQL_TRACE=FILE writes the same to the file instead. The report
// is the same either way, and without either there is no trace at all.
TEST(KorvoReport, ExplainTracesTheStatementsBindsRowsAndTimes)
{
    const QString db = shipping::test::demoPlantPath();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    // One list for the three runs. The output path has to be the same in all of them, because the
    // tool names the file in its standard output and those outputs are compared.
    const QStringList report{QStringLiteral("--db"),  db, QStringLiteral("--romaneio"), QStringLiteral("1"),
                             QStringLiteral("--pdf"), pdf};
    // The baseline: its standard output is what the traced runs must repeat, and its error stream
    // must have no trace line, which would begin with "-- #".
    const ToolRun plain = korvoReport(report);
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains(QStringLiteral("-- #"))) << plain.err.toStdString();

    const QString traceFile = dir.filePath(QStringLiteral("rastro.sql"));
    const ToolRun explained = korvoReport(report + QStringList{QStringLiteral("--explain")});
    // korvoReport returns after the process has ended, so the trace file can be read completely
    // right below.
    const ToolRun toFile = korvoReport(report, {QStringLiteral("KORVO_SQL_TRACE=") + traceFile});
    QFile written(traceFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Both ways of tracing go through the same checks; they differ just in where the trace text is
    // taken from, the error stream or the file.
    const struct {
        const char* name;
        ToolRun run;
        QString trace;
    } roads[] = {{"explain", explained, explained.err}, {"environment", toFile, QString::fromUtf8(written.readAll())}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(road.run.exitCode, 0) << road.run.err.toStdString();
        // The trace may not leak into the standard output, nor change what the report says there.
        EXPECT_EQ(road.run.out, plain.out);
        // The shipping statement: bound to the load list, read to its last row, as many
        // boxes as the report counts. The lot summary, bound to the load list as well, is
        // sent before it.
        const QRegularExpression binds(QStringLiteral("^-- #(\\d+) parâmetros: .*:SEQ_ROM = 1$"),
                                       QRegularExpression::MultilineOption);
        // Builds the pattern for the heading of statement `id` with the statement right under it.
        // A dot does not match a line break, so the box table must be named on the same line as
        // the SELECT.
        auto sent = [](const QString& id) {
            return QRegularExpression(
                QStringLiteral("^-- #%1 \\(SQLite\\)\\nSELECT .*KORVO_VEN__ITEM_PEDIDO_LOTE").arg(id),
                QRegularExpression::MultilineOption);
        };
        QString id;
        // Walks over the statements whose binds end in load list 1 and stops at the first whose
        // text reads the box table. If, say, #4 and #5 both had that bind and #4 did not name the
        // table in its SELECT line, #4 would be passed over and id would become "5".
        for (auto it = binds.globalMatch(road.trace); it.hasNext() && id.isEmpty();)
            if (const QString candidate = it.next().captured(1); sent(candidate).match(road.trace).hasMatch())
                id = candidate;
        // No statement found means the next patterns would be built with an empty number; the
        // start of the trace is printed instead.
        ASSERT_FALSE(id.isEmpty()) << road.trace.left(4000).toStdString();
        // Times are printed with a decimal comma and one decimal, as in "12,3 ms".
        EXPECT_TRUE(road.trace.contains(QRegularExpression(QStringLiteral("-- #%1 executada em \\d+,\\d ms").arg(id))));
        // The closing line of the same statement; its first capture is the number of rows read.
        // Anchored at both ends, so the number of another statement cannot match in part.
        const QRegularExpression rows(QStringLiteral("^-- #%1 (\\d+) linhas lidas em \\d+,\\d ms$").arg(id),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch r = rows.match(road.trace);
        // The end of the trace is printed on failure, since the line with the rows comes after the
        // statement was read.
        ASSERT_TRUE(r.hasMatch()) << road.trace.right(2000).toStdString();
        EXPECT_GT(r.captured(1).toInt(), 0);
    }
    // With the variable set, the trace goes to the file and not to the error stream as well.
    EXPECT_FALSE(toFile.err.contains(QStringLiteral("-- #"))) << toFile.err.toStdString();
    const ToolRun help = korvoReport({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QStringLiteral("--explain"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("KORVO_SQL_TRACE=ARQUIVO"))) << help.out.toStdString();
}

// One sheet of an xlsx read back: each cell's text or number and the number format of its
// style, by row and column (0-based).
struct SheetCell {
    // Taken from the cell's type attribute: a cell without one holds a number. Dates and times are
    // numbers too, told apart by their format.
    bool isNumber = false;
    QString value;   // a string's text, a number's digits
    QString format;  // the number format code ("dd/mm/yyyy"), empty for the general one
};
// Unpacks three parts of the workbook and joins them. The sheet refers to texts and styles by
// position, so the shared strings and the styles are read first. A cell the sheet does not have is
// missing from the map, and a part that cannot be read adds nothing, so callers must check that
// they got rows.
std::map<std::pair<int, int>, SheetCell> readSheet(const QString& xlsx)
{
    // Extracts one part of the zip to the standard output of unzip, so nothing is written beside
    // the workbook.
    const auto member = [&](const char* name) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QString::fromLatin1(name)});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    // The position in this list is the index the sheet uses. That holds as long as each shared
    // string has a single "t" element, since each one adds an entry.
    QStringList shared;
    for (QXmlStreamReader x(member("xl/sharedStrings.xml")); !x.atEnd();) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t")
            shared << x.readElementText();
    }
    // Format codes by their id. An id that the styles do not declare, as with the built-in
    // formats, reads as an empty code.
    std::map<int, QString> codes;
    QStringList styles;  // format code of each cell style
    // "xf" elements also occur outside cellXfs, in the list of named styles. Counting those would
    // shift the positions, and the style numbers of the cells would point at the wrong format.
    bool inCellXfs = false;
    for (QXmlStreamReader x(member("xl/styles.xml")); !x.atEnd();) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"numFmt")
            codes[x.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                x.attributes().value(QStringLiteral("formatCode")).toString();
        else if (x.isStartElement() && x.name() == u"cellXfs")
            inCellXfs = true;
        else if (x.isEndElement() && x.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && x.isStartElement() && x.name() == u"xf")
            styles << codes[x.attributes().value(QStringLiteral("numFmtId")).toInt()];
    }
    std::map<std::pair<int, int>, SheetCell> cells;
    // Position and cell are built up over several events: the opening "c" sets them, "v" fills in
    // the value, and the closing "c" stores the result.
    std::pair<int, int> at;
    SheetCell cell;
    for (QXmlStreamReader x(member("xl/worksheets/sheet1.xml")); !x.atEnd();) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            const QString ref = x.attributes().value(QStringLiteral("r")).toString();
            const qsizetype digits = ref.indexOf(QRegularExpression(QStringLiteral("\\d")));
            // Column letters are a number in base 26 with A as 1. For "AB12": A gives 1, B gives 1
            // * 26 + 2 = 28, stored as column 27; the row 12 is stored as 11.
            int col = 0;
            for (QChar c : ref.left(digits))
                col = col * 26 + (c.unicode() - u'A' + 1);
            at = {ref.mid(digits).toInt() - 1, col - 1};
            // A cell without a style attribute gets 0 from toInt and so takes the first style.
            cell = SheetCell{x.attributes().value(QStringLiteral("t")).isEmpty(),
                             {},
                             styles.value(x.attributes().value(QStringLiteral("s")).toInt())};
            if (x.attributes().value(QStringLiteral("t")) == u"s")
                cell.isNumber = false;
        } else if (x.isStartElement() && x.name() == u"v") {
            // In a text cell the value is an index: "3" stands for the fourth shared string. An
            // index beyond the list gives an empty text.
            cell.value = x.readElementText();
            if (!cell.isNumber)
                cell.value = shared.value(cell.value.toInt());
        } else if (x.isEndElement() && x.name() == u"c") {
            cells[at] = cell;
        }
    }
    return cells;
}

// The production date, the production time and the validity date, texts in the statement,
// are spreadsheet dates and times in the xlsx, shown as the report shows them; the other
// texts stay texts.
TEST(KorvoReport, XlsxHoldsDatesAndTimesAsSpreadsheetValues)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("linhas.xlsx"));
    const ToolRun run = korvoReport({QStringLiteral("--db"), shipping::test::demoPlantPath(),
                                     QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--xlsx"),
                                     xlsx});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto cells = readSheet(xlsx);
    // Header text to column number, filled from row 0, so the checks do not depend on the order in
    // which the columns are written.
    std::map<QString, int> column;
    int rows = 0;
    for (const auto& [at, cell] : cells) {
        if (at.first == 0)
            column[cell.value] = at.second;
        // The header is row 0, so the highest row number is also the number of the last box line.
        rows = std::max(rows, at.first);
    }
    // Guards the rest: an unreadable workbook gives an empty map and stops here.
    ASSERT_GT(rows, 100);
    const struct {
        const char* column;
        const char* format;
        // Days as spreadsheets count them, a time being a fraction of a day. 45352 is 01/03/2024,
        // and 45 days later 45397 is 15/04/2024. The time 05:51:54 is 21114 seconds, and 21114 /
        // 86400 is about 0.2444.
        double first;  // the first box of the load list (its PDF line: 15/04/2024 ... 01/03/2024 05:51:54)
    } kinds[] = {
        {"PRODUCAO", "dd/mm/yyyy", 45352},  // 01/03/2024
        {"HORA_PRODUCAO", "hh:mm:ss", (5 * 3600 + 51 * 60 + 54) / 86400.0},
        {"VALIDADE", "dd/mm/yyyy", 45397},  // 15/04/2024
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.column);
        // Checked before the lookup, because operator[] on the map would quietly add a missing
        // name as column 0.
        ASSERT_TRUE(column.count(QString::fromLatin1(k.column)));
        const int c = column[QString::fromLatin1(k.column)];
        // Row 1 is the first box line. at() throws if that line has no such cell.
        const SheetCell& first = cells.at({1, c});
        EXPECT_TRUE(first.isNumber) << first.value.toStdString();
        // A second is about 0.0000116 of a day, so a tolerance of 0.000001 still tells two
        // neighbouring seconds apart.
        EXPECT_NEAR(first.value.toDouble(), k.first, 1e-6);
        // Counts the cells really checked, since empty ones are skipped. Without the count a
        // column with hardly any value would pass.
        int written = 0;
        for (int r = 1; r <= rows; ++r) {
            const auto it = cells.find({r, c});
            if (it == cells.end())
                continue;  // no value in the statement: an empty cell, as before
            ++written;
            EXPECT_TRUE(it->second.isNumber) << r << ": " << it->second.value.toStdString();
            // Checked in each row that has a value, not just the first: the format belongs to the
            // cell's style, so a single line could be written without it.
            EXPECT_EQ(it->second.format.toStdString(), k.format) << r;
        }
        EXPECT_GT(written, rows / 2);
    }
    // The counterpart: a product description must stay a text and not be turned into a number.
    const SheetCell& description = cells.at({1, column.at(QStringLiteral("DESC_PRODUTO"))});
    EXPECT_FALSE(description.isNumber);
    EXPECT_TRUE(description.value.startsWith(QStringLiteral("PICANHA"))) << description.value.toStdString();
}

// The report only reads the plant: a plant on read-only media serves it, and stays byte
// for byte as it was.
TEST(KorvoReport, ReadsAPlantOnReadOnlyMedia)
{
    // Two folders, because the PDF needs a place that can still be written when the plant's folder
    // cannot.
    QTemporaryDir media, out;
    // Declared after the folder it is mounted on, so it is destroyed before that folder is
    // removed.
    testsupport::TmpfsMount mount(media.path(), "64m");
    const QString db = media.filePath(QStringLiteral("planta.db"));
    // Copied while the folder can still be written; it is closed to writing below.
    ASSERT_TRUE(QFile::copy(shipping::test::demoPlantPath(), db));
    // Digest of the whole database file, taken before and after the run.
    auto hash = [&db] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    const QByteArray before = hash();
    // A mount of its own is preferred, since a read-only file system binds the super-user as well.
    // Where none can be made, file permissions take its place.
    if (mount.mounted()) {
        ASSERT_TRUE(mount.makeReadOnly());
    } else {
        // Permission bits do not stop root, so a run with them would prove nothing about read-only
        // media.
        if (::geteuid() == 0)
            GTEST_SKIP() << "no read-only medium can be made here: " << mount.whyNot();
        ASSERT_TRUE(QFile::setPermissions(db, QFileDevice::ReadOwner));
        // The folder loses its write permission too, so no file can be created beside the
        // database; the execute permission stays, or the path could not be entered.
        ASSERT_TRUE(QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString pdf = out.filePath(QStringLiteral("relatorio.pdf"));
    const ToolRun r = korvoReport(
        {QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Total Geral:"))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(hash(), before);
    // The exact list, hidden files included: a journal or any other side file of SQLite left
    // beside the plant fails here.
    EXPECT_EQ(QDir(media.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("planta.db")});
    // The folder gets its write permission back, or the temporary directory could not delete the
    // copy inside it.
    if (!mount.mounted())
        QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The plant copied to the test server and read through an ODBC data source, as an Oracle
// plant is reached: the same pages and totals as from the file, and the password of the
// target is nowhere in what the tool says.
TEST(KorvoReport, ReadsAPlantThroughOdbc)
{
    KORVO_REQUIRE_POSTGRES_ODBC();
    korvo_test::PostgresDatabase server;
    {
        // Lives in a block of its own, so the administrator's connection object is gone before the
        // tool connects as another user.
        platform::db::postgres::PostgresConnection admin(server.params());
        plantdb::copyPlantToPostgres(shipping::test::demoPlantPath(), admin, server.runPassword());
    }
    korvo_test::OdbcDataSource dsn(server, QStringLiteral("KORVO_PLANTA_RELATORIO"));
    // The password goes into a URL, where an '@' or ':' of its own would be taken for a separator;
    // encoded, '@' becomes "%40".
    const QString password = QString::fromLatin1(QUrl::toPercentEncoding(server.runPassword()));
    // Both texts are filled in by one call to arg. With two calls in a row, a "%40" in the encoded
    // password could be taken for a place marker by the second.
    const QString target = QStringLiteral("odbc://VENDEDOR:%1@%2?dialect=postgresql").arg(password, dsn.name());

    QTemporaryDir dir;
    struct Road {
        const char* name;
        QString db;
    };
    const Road roads[] = {{"file", shipping::test::demoPlantPath()}, {"odbc", target}};
    // The comparable part of each run's output: index 0 from the file, index 1 through ODBC.
    QString totals[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(roads[i].name);
        // The file is read as VENDEDOR too, the user named in the ODBC target, so both runs are
        // under the same user's permissions.
        const ToolRun r = korvoReport({QStringLiteral("--db"), roads[i].db, QStringLiteral("--usuario"),
                                       QStringLiteral("VENDEDOR"), QStringLiteral("--romaneio"), QStringLiteral("1"),
                                       QStringLiteral("--pdf"), dir.filePath(QStringLiteral("%1.pdf").arg(i))});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Looks for the password as it is, not in its encoded form, in both streams.
        EXPECT_FALSE(r.out.contains(server.runPassword()) || r.err.contains(server.runPassword()));
        // "Relatório gravado em FILE (N páginas)." and the "Total Geral" line, the file's name apart.
        const qsizetype pages = r.out.indexOf(QStringLiteral(" ("));
        const qsizetype total = r.out.indexOf(QStringLiteral("Total Geral:"));
        // indexOf gives -1 for a text that is not there, so this also refuses an output without
        // page count or total before it is cut.
        ASSERT_TRUE(pages > 0 && total > pages) << r.out.toStdString();
        totals[i] = r.out.mid(pages);
    }
    EXPECT_EQ(totals[1], totals[0]);

    // A data source that is not there: the tool says so in Portuguese, without the password.
    const ToolRun missing = korvoReport({QStringLiteral("--db"),
                                         QStringLiteral("odbc://VENDEDOR:%1@KORVO_NAO_EXISTE").arg(password),
                                         QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--pdf"),
                                         dir.filePath(QStringLiteral("nenhum.pdf"))});
    // Status 1 and not 2: the request itself was well formed, the source behind it could not be
    // reached.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("a fonte de dados (DSN) não foi encontrada")))
        << missing.err.toStdString();
    EXPECT_FALSE(missing.err.contains(server.runPassword()));
    // The connection fails before there is anything to print, so no empty PDF may be left.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nenhum.pdf"))));
}

// Given a FIFO or a device node as its output (made in a folder of the test's own, with
// the numbers of /dev/null), the tool refuses in Portuguese and the node stays what it was:
// run as root, a device node was once replaced by the report.
TEST(KorvoReport, RefusesADeviceOrFifoAsItsOutput)
{
    const QString db = shipping::test::demoPlantPath();
    QTemporaryDir dir;
    struct Case {
        // Serves as the trace text and, with dashes for spaces, as the node's name: "fifo as pdf"
        // becomes "fifo-as-pdf". The names must differ, because all nodes share one folder.
        const char* name;
        const char* option;
        bool device;
    };
    const Case cases[] = {
        {"fifo as pdf", "--pdf", false},
        {"fifo as xlsx", "--xlsx", false},
        {"device as pdf", "--pdf", true},
        {"device as xlsx", "--xlsx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device && ::geteuid() != 0)
            continue;  // device nodes need the super-user
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const QByteArray name = QFile::encodeName(path);
        // The node is made before the tool runs, so the output path exists already and is not a
        // regular file.
        ASSERT_EQ(c.device ? ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3))
                           : ::mkfifo(name.constData(), 0666),
                  0);
        QStringList args{QStringLiteral("--db"),        db,  QStringLiteral("--romaneio"), QStringLiteral("1"),
                         QString::fromLatin1(c.option), path};
        // The spreadsheet is asked for with the summary layout, as in the test above that writes
        // one.
        if (QLatin1String(c.option) == QLatin1String("--xlsx"))
            args << QStringLiteral("--tipo") << QStringLiteral("sintetico");
        // Opening a FIFO for writing waits for a reader, and there is none here. A tool that
        // opened it that way would hang until korvoReport gives up and throws.
        const ToolRun r = korvoReport(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("não a um arquivo comum"))) << r.err.toStdString();
        struct stat st {};
        // lstat and not stat, so a symbolic link put in the node's place would be seen as a link
        // and not followed.
        ASSERT_EQ(::lstat(name.constData(), &st), 0);
        // For a device the numbers are compared as well as the type, so another character device
        // under the same name would not pass.
        EXPECT_TRUE(c.device ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode));
    }
    // Nothing but the nodes in the folder: no file was left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              ::geteuid() == 0 ? 4 : 2);
}

// The slaughter-lot lines of a printed report ("production date|lot|slaughter date|origin",
// sorted) and its validity line.
struct PrintedLots {
    QStringList lots;
    QString validity;
};

// Reads the printed page line by line. The column heading opens the block of lots, the validity
// line closes it and is kept, and lines outside the block are ignored even when they look like a
// lot.
PrintedLots printedLots(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("pdftotext failed");
    // Only the lot number is required; dates and origin may be missing and are then captured as
    // empty. "01/03/2024 1234 28/02/2024 BR" becomes "01/03/2024|1234|28/02/2024|BR", and "1234
    // BR" becomes "|1234||BR".
    static const QRegularExpression lotLine(
        QStringLiteral("^\\s*(?:(\\d\\d/\\d\\d/\\d{4})\\s+)?(\\d+)\\s+(?:(\\d\\d/\\d\\d/\\d{4})\\s*)?(\\D\\S*)?\\s*$"));
    PrintedLots out;
    bool inLots = false;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (l.contains(QStringLiteral("Fecha Prod."))) {
            inLots = true;
        } else if (l.contains(QStringLiteral("Fecha vencimiento desde:."))) {
            inLots = false;
            // simplified() reduces the column padding to single spaces, so the line can equal the
            // one lotsOfTheTables puts together.
            out.validity = l.simplified();
        } else if (const auto m = lotLine.match(l); inLots && m.hasMatch()) {
            out.lots << m.captured(1) + u'|' + m.captured(2) + u'|' + m.captured(3) + u'|' + m.captured(4);
        }
    }
    // Sorted as text, here and in lotsOfTheTables, because the order of the rows within one lot is
    // not fixed.
    out.lots.sort();
    return out;
}

// The same, read from the plant's tables: the entry lots of the company's boxes of the
// customer whose orders satisfy `allowed` (the user's permission written out).
PrintedLots lotsOfTheTables(int empresa, int cliente, const char* allowed)
{
    // The expectation comes from joins written out here and not from the report's own statement,
    // so an error in that statement cannot hide in both sides.
    shipping::test::RawPlant raw;
    // The common end of both queries, so the list of lots and the validity range cover the same
    // boxes. `allowed` is put in as SQL text, in brackets to keep an OR inside it together; "1"
    // lets every order through.
    const QString boxes =
        QStringLiteral(" FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
                       " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO"
                       " WHERE PED.CODIGO_EMPRESA = :e AND PED.CODIGO_CLIENTE = :c AND (%1)")
            .arg(QString::fromLatin1(allowed));
    const shipping::test::RawPlant::Binds binds{{QStringLiteral("e"), platform::db::Value::number(empresa)},
                                                {QStringLiteral("c"), platform::db::Value::number(cliente)}};
    // A normalised date ("D:" and seconds since 30/12/1899) as the report prints it.
    auto date = [](const QString& v) {
        // Whole days come from integer division: "D:3918433914" / 86400 gives 45352 days, which is
        // 01/03/2024, and the 21114 seconds left are dropped. A value without the prefix gives an
        // empty text, like a blank column in the print.
        return v.startsWith(QLatin1String("D:"))
                   ? QDate(1899, 12, 30).addDays(v.mid(2).toLongLong() / 86400).toString(QStringLiteral("dd/MM/yyyy"))
                   : QString();
    };
    PrintedLots out;
    // Many boxes share a lot, hence DISTINCT. The validity date is not part of the line but counts
    // for DISTINCT, so a lot with two validity dates stands here twice. The fields are put in
    // printed order, and the lot number is written without exponent or decimals.
    for (const QStringList& r :
         raw.rows(QStringLiteral("SELECT DISTINCT LE.DATA_IMPRESSA \"D$P\", LE.DATA_ABATE \"D$A\","
                                 " LE.NUMERO_LOTE, LE.ORIGEM, LE.DATA_VALIDADE \"D$V\"")
                      + boxes,
                  binds))
        out.lots << date(r[0]) + u'|' + QString::number(r[2].toDouble(), 'f', 0) + u'|' + date(r[1]) + u'|' + r[3];
    out.lots.sort();
    // An aggregate without GROUP BY gives one row even when no box matches, so front() has a row
    // to return.
    const QStringList range =
        raw.rows(QStringLiteral("SELECT MIN(LE.DATA_VALIDADE) \"D$MIN\", MAX(LE.DATA_VALIDADE) \"D$MAX\"") + boxes,
                 binds)
            .front();
    // Single spaces, as the printed line has after simplified().
    out.validity = QStringLiteral("Fecha vencimiento desde:. %1 hasta: %2").arg(date(range[0]), date(range[1]));
    return out;
}

// Customer 6 buys from companies 1 and 2: each company's report prints its own lots. A user
// of some regions or of a team gets the lots of his orders only, from the file and from the
// server alike.
TEST(KorvoReport, PrintsTheSlaughterLotsOfTheCompanyTheUserMaySee)
{
    struct Case {
        const char* user;
        int empresa;
        int cliente;
        // Written as SQL on the order table, and pasted into lotsOfTheTables. "1" stands for a
        // user with no restriction.
        const char* allowed;  // the demo plant's links of the user, as a condition on PED
    };
    const Case cases[] = {
        {"KORVO", 1, 6, "1"},
        {"KORVO", 2, 6, "1"},
        {"VENDEDOR", 1, 15, "PED.SEQUENCIAL_REGIAO_VENDA IN (1, 3)"},
        {"EQUIPE_SP", 2, 13, "PED.ID_EQUIPE_VENDA = 1"},
    };
    // Stays empty when no server address is configured; the cases then run from the file alone.
    // Held outside the block so the database lasts until the last case.
    std::unique_ptr<korvo_test::PostgresDatabase> server;
    if (!korvo_test::postgresServerUri().isEmpty()) {
        server = std::make_unique<korvo_test::PostgresDatabase>();
        platform::db::postgres::PostgresConnection admin(server->params());
        plantdb::copyPlantToPostgres(shipping::test::demoPlantPath(), admin, server->runPassword());
    }
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString user = QString::fromLatin1(c.user);
        SCOPED_TRACE(
            QStringLiteral("%1, empresa %2, cliente %3").arg(user).arg(c.empresa).arg(c.cliente).toStdString());
        // `want` is what the user may see, `whole` is everything the company sold to the customer.
        const PrintedLots want = lotsOfTheTables(c.empresa, c.cliente, c.allowed);
        const PrintedLots whole = lotsOfTheTables(c.empresa, c.cliente, "1");
        ASSERT_FALSE(want.lots.isEmpty());
        // For a restricted user the two must differ, or the report could ignore the permission and
        // still print the expected lots.
        if (QLatin1String(c.allowed) != QLatin1String("1")) {
            ASSERT_LT(want.lots.size(), whole.lots.size()) << "the permission leaves some lots out";
        }

        QStringList roads{shipping::test::demoPlantPath()};
        if (server)
            roads << server->urlAs(user, server->runPassword());
        for (const QString& db : roads) {
            // Names the kind of road, so the URL with its password does not end up in a failure
            // message.
            SCOPED_TRACE(db.startsWith(QLatin1String("postgresql:")) ? "server" : "file");
            const QString pdf = dir.filePath(QStringLiteral("lotes.pdf"));
            const ToolRun r = korvoReport({QStringLiteral("--db"), db, QStringLiteral("--usuario"), user,
                                           QStringLiteral("--empresa"), QString::number(c.empresa),
                                           QStringLiteral("--cliente"), QString::number(c.cliente),
                                           QStringLiteral("--pdf"), pdf});
            // The same PDF path is used by each run. Stopping on a failure keeps the file of the
            // run before from being read as this one's.
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const PrintedLots got = printedLots(pdf);
            // Compared first because a difference in count says more at a glance than two long
            // texts.
            EXPECT_EQ(got.lots.size(), want.lots.size());
            EXPECT_EQ(got.lots.join(u'\n').toStdString(), want.lots.join(u'\n').toStdString());
            EXPECT_EQ(got.validity.toStdString(), want.validity.toStdString());
        }
    }
}

}  // namespace
