#pragma once
// A small xlsx writer over libxlsxwriter: sheets, cells (text, number, integer, date,
// blank), column widths. The file is written by save(), beside the target, and replaces
// the target only when complete (platform/files), and only when it is a regular file;
// errors throw and leave the target as it was (a failure to write the file is a
// platform::files::WriteError).

#include "platform/error/error.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::xlsx {

class Error : public platform::Error {
public:
    using platform::Error::Error;
};

class Worksheet;

class Workbook {
public:
    // Throws platform::files::WriteError when the target is no regular file or its folder
    // cannot take a file.
    explicit Workbook(const QString& fileName);
    ~Workbook();  // without save() nothing is written and the target is untouched
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QString& fileName() const { return fileName_; }
    Worksheet& addWorksheet(const QString& name = {});
    int worksheetCount() const;
    Worksheet& worksheet(int index);
    void save();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString fileName_;
};

class Worksheet {
public:
    const QString& name() const { return name_; }
    // Rows and columns 0-based.
    void writeText(int row, int col, const QString& text);
    void writeNumber(int row, int col, double value);
    void writeInteger(int row, int col, long long value) { writeNumber(row, col, static_cast<double>(value)); }
    // Shown as dd/mm/yyyy (plus hh:mm:ss when the time is not midnight).
    void writeDate(int row, int col, const QDateTime& value);
    // A time of day, shown as hh:mm:ss.
    void writeTime(int row, int col, const QTime& value);
    // An empty cell (nothing written; the cell stays empty in the file).
    void writeBlank(int row, int col);
    // Width in characters of the default font.
    void setColumnWidth(int col, double width);
    double columnWidth(int col) const;  // the width set, or the default 8.43

private:
    friend class Workbook;
    Worksheet(void* sheet, void* book, QString name) : sheet_(sheet), book_(book), name_(std::move(name)) {}
    void* sheet_;
    void* book_;
    QString name_;
    std::map<int, double> widths_;
    void* dateFormat_ = nullptr;
    void* dateTimeFormat_ = nullptr;
    void* timeFormat_ = nullptr;
};

}  // namespace platform::xlsx
