#pragma once
// Laid-out pages as light display lists: positioned texts, lines and image references,
// in dots of the reference device. Fonts and images are shared by the whole document,
// the texts of a page live in one buffer.

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace platform::report {

struct Op {
    enum Kind : std::uint8_t { Text, PageVariable, Line, Image };
    Kind kind = Text;
    std::uint8_t font = 0;             // index into Document::fonts (texts)
    std::uint16_t flags = 0;           // Qt::Alignment for texts; the variable for page variables
    float x = 0, y = 0, w = 0, h = 0;  // box; for lines, start (x, y) and extent (w, h)
    std::uint32_t offset = 0;          // text: start in Page::text; image: index; line: pen width (1/100 dot)
    std::uint32_t length = 0;          // text length
};

struct Page {
    std::vector<Op> ops;
    QString text;
    QStringView textOf(const Op& op) const { return QStringView(text).mid(op.offset, op.length); }
};

class Document {
public:
    QSizeF pageSize;  // dots
    std::vector<QFont> fonts;
    std::vector<QImage> images;
    std::vector<Page> pages;
    QDateTime printTime;
    bool complete = false;  // every page laid out: the page count is final
    QString title;
    QString author, subject, language;  // see Report::author()

    int pageCount() const { return static_cast<int>(pages.size()); }
    int fontIndex(const QFont& f);      // shares equal fonts
    int imageIndex(const QImage& img);  // shares the same image (by cache key)
    std::size_t memoryUsage() const;    // approximate bytes held by the pages
    // Frees a page's display list once a device that streams has drawn it; the page keeps
    // its place, so the count and the later pages' numbers stay.
    void releasePage(int index);

    // Text of a page variable op on page `pageIndex` (0-based); the page count reads as
    // "?" while it is not known yet.
    QString pageVariableText(const Op& op, int pageIndex) const;
};

// Draws one page on a painter whose coordinates are dots of the reference device (the
// caller scales them to the device); fonts are compensated for the device's resolution,
// so texts keep the size and place they had on the reference device.
void paintPage(QPainter& painter, const Document& doc, int pageIndex);

}  // namespace platform::report
