#include "report_test_support.h"

#include "platform/report/units.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace reporttest {

using namespace platform::report;

std::vector<TextOp> pageTexts(const Document& doc, int page)
{
    std::vector<TextOp> out;
    const Page& p = doc.pages.at(page);
    for (const Op& op : p.ops) {
        if (op.kind == Op::Text)
            out.push_back({op.x, op.y, p.textOf(op).toString()});
        else if (op.kind == Op::PageVariable)
            out.push_back({op.x, op.y, doc.pageVariableText(op, page)});
    }
    std::stable_sort(out.begin(), out.end(), [](const TextOp& a, const TextOp& b) {
        if (std::abs(a.y - b.y) > mm(0.5))
            return a.y < b.y;
        return a.x < b.x;
    });
    return out;
}

QStringList pageLines(const Document& doc, int page)
{
    QStringList lines;
    double lineY = -1e9;
    for (const TextOp& t : pageTexts(doc, page)) {
        if (lines.isEmpty() || std::abs(t.y - lineY) > mm(0.5)) {
            lines.push_back(t.text);
            lineY = t.y;
        } else {
            lines.back() += QLatin1Char(' ') + t.text;
        }
    }
    return lines;
}

QStringList allLines(const Document& doc)
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out += pageLines(doc, i);
    return out;
}

double topOf(const Document& doc, int page, const QString& text)
{
    for (const TextOp& t : pageTexts(doc, page))
        if (t.text == text)
            return t.y;
    return -1;
}

std::vector<QStringList> pdfPages(const QString& pdfFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<QStringList> pages;
    const QStringList raw = text.split(QLatin1Char('\f'));
    for (int i = 0; i < raw.size(); ++i) {
        if (i == raw.size() - 1 && raw[i].trimmed().isEmpty())
            break;
        QStringList lines;
        for (const QString& l : raw[i].split(QLatin1Char('\n'))) {
            const QString s = l.simplified();
            if (!s.isEmpty())
                lines.push_back(s);
        }
        pages.push_back(lines);
    }
    return pages;
}

QString pdfFonts(const QString& pdfFile)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdfFile});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

ToolOutput runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ToolOutput r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool sameLineAsWritten(const QString& drawnByQt, const QString& written)
{
    if (drawnByQt == written)
        return true;
    // Each of Qt's words is one or more of ours, in order, with nothing left over.
    const QStringList ours = written.split(u' ', Qt::SkipEmptyParts);
    qsizetype next = 0;
    for (const QString& word : drawnByQt.split(u' ', Qt::SkipEmptyParts)) {
        QString joined;
        while (next < ours.size() && joined.size() < word.size())
            joined += ours[next++];
        if (joined != word)
            return false;
    }
    return next == ours.size();
}

}  // namespace reporttest
