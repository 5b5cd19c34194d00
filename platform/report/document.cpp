#include "platform/report/document.h"

#include "platform/report/report.h"
#include "platform/report/units.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace platform::report {

int Document::fontIndex(const QFont& f)
{
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f)
            return static_cast<int>(i);
    fonts.push_back(f);
    return static_cast<int>(fonts.size() - 1);
}

int Document::imageIndex(const QImage& img)
{
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i].cacheKey() == img.cacheKey())
            return static_cast<int>(i);
    images.push_back(img);
    return static_cast<int>(images.size() - 1);
}

std::size_t Document::memoryUsage() const
{
    std::size_t bytes = pages.capacity() * sizeof(Page);
    for (const Page& p : pages)
        bytes += p.ops.capacity() * sizeof(Op) + static_cast<std::size_t>(p.text.capacity()) * sizeof(QChar);
    return bytes;
}

void Document::releasePage(int index)
{
    if (index >= 0 && index < pageCount())
        pages[index] = Page{};
}

QString Document::pageVariableText(const Op& op, int pageIndex) const
{
    QString text = pages[pageIndex].textOf(op).toString();
    text.replace(QStringLiteral("%1"), QString::number(pageIndex + 1));
    text.replace(QStringLiteral("%2"), complete ? QString::number(pageCount()) : QStringLiteral("?"));
    return text;
}

void paintPage(QPainter& painter, const Document& doc, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= doc.pageCount())
        return;
    const Page& page = doc.pages[pageIndex];
    QPaintDevice* device = painter.device();
    // Fonts are sized by the device's resolution and then scaled by the painter's
    // transform; compensate so a point is the same length in dots on every device.
    const double fontScale = device ? kDotsPerInch / device->logicalDpiY() : 1.0;

    struct DeviceFont {
        bool ready = false;
        QFont font;
        double ascent = 0;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    std::vector<DeviceFont> fonts(doc.fonts.size());
    int current = -1;
    auto useFont = [&](int index) -> DeviceFont& {
        DeviceFont& f = fonts[index];
        if (!f.ready) {
            f.font = doc.fonts[index];
            f.font.setPointSizeF(f.font.pointSizeF() * fontScale);
            f.metrics = std::make_unique<QFontMetricsF>(f.font, device);
            f.ascent = f.metrics->ascent();
            f.ready = true;
        }
        if (current != index) {
            painter.setFont(f.font);
            current = index;
        }
        return f;
    };

    QPen pen(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    int penWidth = -1;
    for (const Op& op : page.ops) {
        switch (op.kind) {
        case Op::Text:
        case Op::PageVariable: {
            DeviceFont& f = useFont(op.font);
            const QString text = op.kind == Op::Text ? QString::fromRawData(page.text.constData() + op.offset,
                                                                            static_cast<qsizetype>(op.length))
                                                     : doc.pageVariableText(op, pageIndex);
            double x = op.x;
            if (op.flags & (Qt::AlignRight | Qt::AlignHCenter)) {
                const double advance = f.metrics->horizontalAdvance(text);
                x = (op.flags & Qt::AlignRight) ? op.x + op.w - advance : op.x + (op.w - advance) / 2;
            }
            painter.drawText(QPointF(x, op.y + f.ascent), text);
            break;
        }
        case Op::Line:
            if (static_cast<int>(op.offset) != penWidth) {
                penWidth = static_cast<int>(op.offset);
                pen.setWidthF(penWidth / 100.0);
                painter.setPen(pen);
            }
            painter.drawLine(QPointF(op.x, op.y), QPointF(op.x + op.w, op.y + op.h));
            break;
        case Op::Image:
            if (op.offset < doc.images.size())
                painter.drawImage(QRectF(op.x, op.y, op.w, op.h), doc.images[op.offset]);
            break;
        }
    }
}

}  // namespace platform::report
