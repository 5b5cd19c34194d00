#pragma once
// Fixtures of the printing tests: a recording message service, a small SQLite file with
// the columns the exports care about, xlsx files read back, a sample report.

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/report/pipeline.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace printingtest {

struct Shown {
    platform::ui::MessageKind kind;
    QString caption;
    QString text;
    QWidget* parent = nullptr;  // the window the message is shown over
};

// Records every message and answers with the queued answers (else `fallback`).
class RecordingMessages : public platform::ui::MessageService {
public:
    int show(platform::ui::MessageKind kind, const QString& caption, const QString& text, int buttons,
             QWidget* parent) override
    {
        shown.push_back({kind, caption, text, parent});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (buttons & fallback) ? fallback : platform::ui::Ok;
    }
    std::vector<Shown> shown;
    std::deque<int> answers;
    int fallback = platform::ui::No;
};

// Installs a RecordingMessages for the lifetime of the object.
class MessageScope {
public:
    MessageScope() : service(std::make_shared<RecordingMessages>())
    {
        previous_ = platform::ui::setMessageService(service);
    }
    ~MessageScope() { platform::ui::setMessageService(previous_); }
    std::shared_ptr<RecordingMessages> service;

private:
    std::shared_ptr<platform::ui::MessageService> previous_;
};

// A plant file with KORVO.EXPORTE (4 rows) and KORVO.VAZIO (no rows), reached as Data_Base.
class ExportData {
public:
    ExportData();
    ~ExportData();
    QString dir() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    std::unique_ptr<platform::db::Query> query(const QString& sql);

private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::db::Database> db_;
};

// An xlsx file read back: sheet names in order and each sheet's cells by reference ("A1").
struct Cell {
    QString type;   // "s" shared string, "n" number (no type attribute), "inlineStr", ...
    QString value;  // the text for strings, the raw value for numbers
    int style = 0;
};
struct XlsxFile {
    QStringList sheets;
    std::vector<QMap<QString, Cell>> cells;
    std::vector<QMap<QString, double>> widths;  // column letter -> width
};
XlsxFile readXlsx(const QString& path);

// A small file system of its own mounted on `dir` (tmpfs with `options`: "ro", "size=4k"),
// unmounted again by the destructor. mounted() is false where mounting is not allowed.
class ScratchMount {
public:
    ScratchMount(const QString& dir, const QString& options);
    ~ScratchMount();
    bool mounted() const { return mounted_; }

private:
    QString dir_;
    bool mounted_ = false;
};

// Absolute path of a program of the original PATH (call before changing PATH).
QString tool(const QString& name);

// pdftotext -layout of a file, blanks squeezed, empty lines dropped.
QStringList pdfLines(const QString& path);

// A listing of `rows` numbered lines with a page header and "page N of M" footer.
struct SampleReport {
    explicit SampleReport(int rows);
    platform::report::MemoryPipeline data;
    platform::report::Report report;
};

}  // namespace printingtest
