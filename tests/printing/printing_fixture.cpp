#include "printing_fixture.h"

#include "platform/db/driver.h"
#include "platform/report/units.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <sqlite3.h>

namespace printingtest {

using namespace platform::report;

ScratchMount::ScratchMount(const QString& dir, const QString& options) : dir_(dir)
{
    const QString mount = tool(QStringLiteral("mount"));
    QProcess p;
    p.start(mount, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                    QStringLiteral("korvo-test"), dir});
    mounted_ = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ScratchMount::~ScratchMount()
{
    if (!mounted_)
        return;
    QProcess p;
    p.start(tool(QStringLiteral("umount")), {dir_});
    p.waitForFinished(10000);
}

ExportData::ExportData()
{
    const QString path = dir_.filePath(QStringLiteral("plant.db"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Dates are day counts since 1899-12-30: 45352 = 01/03/2024.
    const char* sql = R"SQL(
        CREATE TABLE "DUAL"(DUMMY VARCHAR2(1));
        INSERT INTO "DUAL" VALUES ('X');
        CREATE TABLE "KORVO__EXPORTE"(
            ID INTEGER, CAIXA VARCHAR2(30), CODIGO VARCHAR2(10), PESO NUMBER(12,3), DATA DATE,
            DATA_TXT VARCHAR2(10), NOME VARCHAR2(30));
        INSERT INTO "KORVO__EXPORTE" VALUES (1, '123456789012345678', '00123', 12.5, 45352, '01/03/2024', 'Pão de açúcar');
        INSERT INTO "KORVO__EXPORTE" VALUES (2, '4711', NULL, NULL, NULL, NULL, 'Sem peso');
        INSERT INTO "KORVO__EXPORTE" VALUES (3, '000000000000000000042', 'A-7', -3.25, 45353.5, 'x', NULL);
        INSERT INTO "KORVO__EXPORTE" VALUES (4, '999999999999999', '7', 1234.5, 45354, '31/12/2023', 'Último');
        CREATE TABLE "KORVO__VAZIO"(A VARCHAR2(10), B NUMBER);
    )SQL";
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db_ = std::make_unique<platform::db::Database>(QStringLiteral("Data_Base"));
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    p.set(QStringLiteral("DATABASE NAME"), path);
    db_->setParams(p);
}

ExportData::~ExportData() = default;

std::unique_ptr<platform::db::Query> ExportData::query(const QString& sql)
{
    auto q = std::make_unique<platform::db::Query>();
    q->setSql(sql);
    q->open();
    return q;
}

QString tool(const QString& name)
{
    // Resolved once, so tests may narrow PATH afterwards.
    static QMap<QString, QString> found;
    if (!found.contains(name)) {
        const QString path = QStandardPaths::findExecutable(name);
        found.insert(name, path.isEmpty() ? name : path);
    }
    return found.value(name);
}

namespace {

QByteArray unzip(const QString& path, const QString& member)
{
    QProcess p;
    p.start(tool(QStringLiteral("unzip")), {QStringLiteral("-p"), path, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

}  // namespace

XlsxFile readXlsx(const QString& path)
{
    XlsxFile out;
    QStringList shared;
    {
        QXmlStreamReader x(unzip(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == u"si") {
                shared.push_back(current);
                inSi = false;
            }
        }
    }
    {
        QXmlStreamReader x(unzip(path, QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"sheet")
                out.sheets.push_back(x.attributes().value(QStringLiteral("name")).toString());
        }
    }
    for (int i = 0; i < out.sheets.size(); ++i) {
        QMap<QString, Cell> cells;
        QMap<QString, double> widths;
        QXmlStreamReader x(unzip(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)));
        QString ref;
        Cell cell;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"col") {
                const int min = x.attributes().value(QStringLiteral("min")).toInt();
                const int max = x.attributes().value(QStringLiteral("max")).toInt();
                for (int c = min; c <= max; ++c)
                    widths[QString(QChar(u'A' + c - 1))] = x.attributes().value(QStringLiteral("width")).toDouble();
            } else if (x.isStartElement() && x.name() == u"c") {
                ref = x.attributes().value(QStringLiteral("r")).toString();
                cell = Cell{x.attributes().value(QStringLiteral("t")).toString(),
                            {},
                            x.attributes().value(QStringLiteral("s")).toInt()};
                if (cell.type.isEmpty())
                    cell.type = QStringLiteral("n");
            } else if (x.isStartElement() && x.name() == u"v") {
                cell.value = x.readElementText();
                if (cell.type == u"s")
                    cell.value = shared.value(cell.value.toInt());
            } else if (x.isEndElement() && x.name() == u"c") {
                cells[ref] = cell;
            }
        }
        out.cells.push_back(cells);
        out.widths.push_back(widths);
    }
    return out;
}

QStringList pdfLines(const QString& path)
{
    QProcess p;
    p.start(tool(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList out;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.simplified().isEmpty())
            out.push_back(l.simplified());
    return out;
}

SampleReport::SampleReport(int rows) : data({QStringLiteral("N"), QStringLiteral("DESCRICAO"), QStringLiteral("PESO")})
{
    for (int i = 1; i <= rows; ++i)
        data.addRow({i, QStringLiteral("Caixa de produto %1").arg(i), i * 1.25});
    Report& r = report;
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    Band& h = r.pageHeader();
    h.setHeight(mm(14));
    auto* title = h.addLabel(QStringLiteral("Conferência de Expedição - Analítico"), mm(90), 0, mm(100), mm(7));
    title->setFont(14, true);
    title->setAlignment(Qt::AlignRight);
    h.addLine(0, mm(9), mm(190));
    h.addLabel(QStringLiteral("Nº"), 0, mm(10), mm(12), mm(4))->setFont(8, true);
    h.addLabel(QStringLiteral("Descrição"), mm(15), mm(10), mm(60), mm(4))->setFont(8, true);
    auto* peso = h.addLabel(QStringLiteral("Peso"), mm(80), mm(10), mm(25), mm(4));
    peso->setFont(8, true);
    peso->setAlignment(Qt::AlignRight);
    Band& d = r.detail();
    d.setHeight(mm(4.5));
    auto* n = d.addField(QStringLiteral("N"), 0, 0, mm(12), mm(4));
    n->setFont(9);
    n->setAlignment(Qt::AlignRight);
    d.addField(QStringLiteral("DESCRICAO"), mm(15), 0, mm(60), mm(4))->setFont(9);
    auto* p = d.addField(QStringLiteral("PESO"), mm(80), 0, mm(25), mm(4));
    p->setFont(9);
    p->setAlignment(Qt::AlignRight);
    p->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    Band& s = r.summary();
    s.setHeight(mm(8));
    s.addLine(0, mm(1), mm(190));
    s.addLabel(QStringLiteral("Total Geral:"), mm(15), mm(2), mm(40), mm(4))->setFont(9, true);
    auto* sum = s.addSum(QStringLiteral("PESO"), nullptr, mm(80), mm(2), mm(25), mm(4));
    sum->setFont(9, true);
    sum->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    Band& f = r.pageFooter();
    f.setHeight(mm(6));
    f.addLine(0, 0, mm(190));
    f.addLabel(QStringLiteral("DORVELAN - Software"), 0, mm(1), mm(50), mm(4))->setFont(8);
    auto* page = f.add<SystemVariable>();
    page->setVariable(SystemVariable::Variable::PageNofM);
    page->setTextTemplate(QStringLiteral("Página %1 de %2"));
    page->setGeometry(mm(140), mm(1), mm(50), mm(4));
    page->setAlignment(Qt::AlignRight);
    page->setFont(8);
    r.setPipeline(&data);
}

}  // namespace printingtest
