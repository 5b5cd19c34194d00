#include "platform/report/pdf_writer.h"

#include "platform/error/error.h"
#include "platform/files/replace_file.h"

#include "platform/report/font_subset.h"
#include "platform/report/text.h"
#include "platform/report/threads.h"
#include "platform/report/units.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <pthread.h>

namespace platform::report {

namespace {

constexpr double kPointsPerDot = 72.0 / kDotsPerInch;
constexpr int kNoFont = INT_MIN;  // no font resource selected yet in a text object

// Windows Latin-1 code of a character; 0 when the set has none.
std::uint8_t winAnsiCode(char16_t u)
{
    if ((u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff))
        return static_cast<std::uint8_t>(u);
    switch (u) {
    case 0x20ac: return 0x80;
    case 0x201a: return 0x82;
    case 0x0192: return 0x83;
    case 0x201e: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02c6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8a;
    case 0x2039: return 0x8b;
    case 0x0152: return 0x8c;
    case 0x017d: return 0x8e;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201c: return 0x93;
    case 0x201d: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02dc: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9a;
    case 0x203a: return 0x9b;
    case 0x0153: return 0x9c;
    case 0x017e: return 0x9e;
    case 0x0178: return 0x9f;
    case 0x09: return 0x20;  // a tab prints as a blank
    default: return 0;
    }
}

// The character a Windows Latin-1 code stands for (0 = none).
char16_t unicodeOf(std::uint8_t code)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (char16_t u = 0x20; u < 0x3000; ++u) {
            const std::uint8_t c = winAnsiCode(u);
            if (c && u != 0x09 && !t[c])
                t[c] = u;
        }
        return t;
    }();
    return table[code];
}

// Content streams are built in a std::string, whose appends are inline: QByteArray checks
// for a shared buffer on every call, which a stream written a few bytes at a time pays for.
using Bytes = std::string;

template <class Out>
void appendNumber(Out& out, double v)
{
    long long scaled = std::llround(v * 1000.0);
    char buf[32];
    char* p = buf;
    if (scaled < 0) {
        *p++ = '-';
        scaled = -scaled;
    }
    const long long whole = scaled / 1000;
    int frac = static_cast<int>(scaled % 1000);
    p = std::to_chars(p, buf + sizeof buf, whole).ptr;
    if (frac) {
        *p++ = '.';
        char digits[3] = {static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                          static_cast<char>('0' + frac % 10)};
        int n = 3;
        while (digits[n - 1] == '0')
            --n;
        for (int i = 0; i < n; ++i)
            *p++ = digits[i];
    }
    out.append(buf, p - buf);
}

template <class Out>
void appendInt(Out& out, long long v)
{
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// One compressor and output buffer for the whole file, at the fastest level: libdeflate
// compresses a whole buffer at once, in about half zlib's time at its level 1 and a little
// smaller, into the zlib format /FlateDecode reads.
class Deflater {
public:
    Deflater() : c_(libdeflate_alloc_compressor(1))
    {
        if (!c_)
            throw platform::Error(QStringLiteral("Não foi possível gerar o PDF: falta memória para a compressão."),
                                  QStringLiteral("PDF: compression unavailable"));
    }
    ~Deflater() { libdeflate_free_compressor(c_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    QByteArrayView operator()(const QByteArray& data)
    {
        const auto bound = static_cast<qsizetype>(libdeflate_zlib_compress_bound(c_, static_cast<size_t>(data.size())));
        if (out_.size() < bound)
            out_.resize(bound * 5 / 4);
        const size_t n = libdeflate_zlib_compress(c_, data.constData(), static_cast<size_t>(data.size()), out_.data(),
                                                  static_cast<size_t>(out_.size()));
        if (n == 0)
            throw platform::Error(QStringLiteral("Não foi possível gerar o PDF: a compressão de uma página falhou."),
                                  QStringLiteral("PDF: compression failed"));
        return QByteArrayView(out_.constData(), static_cast<qsizetype>(n));
    }

private:
    libdeflate_compressor* c_;
    QByteArray out_;
};

// A PDF literal string of Windows Latin-1 bytes.
void appendLiteral(Bytes& out, std::string_view bytes)
{
    const auto special = [](char c) { return c == '(' || c == ')' || c == '\\'; };
    out.push_back('(');
    if (std::none_of(bytes.begin(), bytes.end(), special)) {
        out.append(bytes);
    } else {
        for (const char c : bytes) {
            if (special(c))
                out.push_back('\\');
            out.push_back(c);
        }
    }
    out.push_back(')');
}

QByteArray pdfName(const QString& s)
{
    QByteArray out;
    for (char c : s.toLatin1()) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7f && !std::strchr("()<>[]{}/%#", c))
            out.append(c);
    }
    return out.isEmpty() ? QByteArrayLiteral("Font") : out;
}

// UTF-16BE with a byte order mark, as a hex string: safe for any character. `tail` is
// written after `s` (a space that parts a text from its neighbour).
template <class Out>
void appendPdfText(Out& out, QStringView s, QStringView tail = {})
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out.append("<FEFF", 5);
    for (QStringView part : {s, tail})
        for (QChar c : part) {
            const char16_t u = c.unicode();
            const char digits[4] = {hex[u >> 12], hex[(u >> 8) & 15], hex[(u >> 4) & 15], hex[u & 15]};
            out.append(digits, 4);
        }
    out.append(">", 1);
}

QByteArray pdfText(QStringView s)
{
    QByteArray out;
    appendPdfText(out, s);
    return out;
}

// When the document was made: its print time (what its pages print).
QDateTime createdAt(const Document& doc)
{
    return doc.printTime.isValid() ? doc.printTime : QDateTime::currentDateTime();
}

// The offset from UTC of `t` as [+-]HH, separator, mm.
QString utcOffset(const QDateTime& t, QChar separator)
{
    const int minutes = t.offsetFromUtc() / 60;
    return QStringLiteral("%1%2%3%4")
        .arg(QChar(minutes < 0 ? u'-' : u'+'))
        .arg(std::abs(minutes) / 60, 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(std::abs(minutes) % 60, 2, 10, QChar(u'0'));
}

// A PDF date: D:YYYYMMDDHHmmSS+HH'mm'.
QString pdfDate(const QDateTime& t)
{
    return t.toString(QStringLiteral("'D:'yyyyMMddHHmmss")) + utcOffset(t, u'\'') + u'\'';
}

// The document's properties as an XMP packet (Dublin Core, XMP and PDF schemas), which
// archives and catalogues read where they do not read the document information.
QByteArray xmpPacket(const Document& doc)
{
    const auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    QString x = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
        " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
        "<dc:format>application/pdf</dc:format>\n");
    x += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(esc(doc.title));
    if (!doc.author.isEmpty())
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(esc(doc.author));
    if (!doc.subject.isEmpty())
        x += QStringLiteral(
                 "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                 .arg(esc(doc.subject));
    if (!doc.language.isEmpty())
        x += QStringLiteral("<dc:language><rdf:Bag><rdf:li>%1</rdf:li></rdf:Bag></dc:language>\n")
                 .arg(esc(doc.language));
    x += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n<xmp:CreatorTool>Korvo</xmp:CreatorTool>\n"
                        "<pdf:Producer>Korvo</pdf:Producer>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
                        "<?xpacket end=\"w\"?>")
             .arg(createdAt(doc).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + utcOffset(createdAt(doc), u':'));
    return x.toUtf8();
}

// Compresses the streams and writes the objects, in the order they come, recording where
// each begins; on a thread of its own where the writer has one, so that deflating a page
// overlaps with making the next. Only this touches the file until finish() has drained it.
class Output {
public:
    struct Item {
        int id = 0;       // 0: bytes written as they are (the file's header)
        QByteArray dict;  // a stream's entries besides /Length and /Filter
        QByteArray data;  // an object's body or a stream's data
        bool stream = false, compress = false;
    };

    explicit Output(platform::files::FileWriter& file) : file_(file) {}
    // From here on items are written on a thread of its own (between items only).
    void startThread()
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Output()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void submit(Item&& item)
    {
        if (!thread_.joinable()) {
            write(item);
            return;
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return error_ || items_.size() < kQueued; });
        if (error_)
            std::rethrow_exception(error_);
        items_.push_back(std::move(item));
        const bool wake = items_.size() == kWake;
        lock.unlock();
        if (wake)
            changed_.notify_all();
    }
    // Waits until everything submitted is in the file.
    void drain()
    {
        if (!thread_.joinable())
            return;
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return error_ || (items_.empty() && !busy_); });
        if (error_)
            std::rethrow_exception(error_);
    }
    // Where object `id` begins in the file, -1 when it was never written (after drain()).
    qint64 offset(int id) const { return id < static_cast<int>(offsets_.size()) ? offsets_[id] : -1; }

private:
    static constexpr std::size_t kQueued = 32;
    // An idle thread is woken once a few items wait, not for each: a wake costs about as
    // much as writing a small object.
    static constexpr std::size_t kWake = 4;

    void run()
    {
        pthread_setname_np(pthread_self(), "pdf-output");
        for (;;) {
            Item item;
            bool wake = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !items_.empty(); });
                if (stop_)
                    return;
                item = std::move(items_.front());
                items_.pop_front();
                busy_ = true;
                wake = items_.size() == kQueued / 2;  // see PdfWriter::Worker::run
            }
            if (wake)
                changed_.notify_all();
            std::exception_ptr error;
            try {
                write(item);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
                if (error)
                    error_ = error;
                wake = error || items_.empty();  // drain() may be waiting
            }
            if (wake)
                changed_.notify_all();
            if (error)
                return;
        }
    }

    void put(const QByteArray& b) { file_.write(b.constData(), b.size()); }
    void put(const char* s, qsizetype n) { file_.write(s, n); }

    void write(const Item& item)
    {
        if (item.id == 0) {
            put(item.data);
            return;
        }
        if (offsets_.size() <= static_cast<std::size_t>(item.id))
            offsets_.resize(static_cast<std::size_t>(item.id) + 1, -1);
        offsets_[static_cast<std::size_t>(item.id)] = file_.pos();
        QByteArray h;
        appendInt(h, item.id);
        h.append(" 0 obj\n");
        if (!item.stream) {
            put(h);
            put(item.data);
            put("\nendobj\n", 8);
            return;
        }
        const QByteArrayView packed = item.compress ? deflater_(item.data) : QByteArrayView(item.data);
        h.append("<< ");
        h.append(item.dict);
        h.append(" /Length ");
        appendInt(h, packed.size());
        if (item.compress)
            h.append(" /Filter /FlateDecode");
        h.append(" >>\nstream\n");
        put(h);
        put(packed.data(), packed.size());
        put("\nendstream\nendobj\n", 18);
    }

    platform::files::FileWriter& file_;
    Deflater deflater_;
    std::vector<qint64> offsets_;  // by object id, on the writing thread
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool stop_ = false, busy_ = false;
    std::exception_ptr error_;
};

}  // namespace

struct PdfWriter::Impl {
    explicit Impl(const QString& fileName) : file(fileName), output(file) {}

    platform::files::FileWriter file;  // written beside the target, put in its place by finish()
    Output output;
    bool finished = false;
    int objects = 1;  // ids handed out so far; 0 is the free-list head
    int catalogId = 0, pagesId = 0, fontsId = 0, infoId = 0;
    std::vector<int> pageIds;
    double pageWidthPt = 0, pageHeightPt = 0;
    bool started = false;

    // A font file (one face), shared by every size of it.
    struct Face {
        QRawFont raw;
        FontFacts facts;
        int descriptorId = 0, fileId = 0;
        std::array<bool, 256> usedCodes{};
        // The glyph-indexed font, made when a text needs it.
        int type0Id = 0, cidDescriptorId = 0;
        std::map<std::uint32_t, char32_t> cidGlyphs;  // glyph -> character
        std::map<std::uint32_t, double> cidWidths;    // glyph -> advance, per mille of the size
    };
    std::vector<Face> faces;
    QHash<QString, int> faceByKey;

    // A document font: a face at one size, with the advances the layout measured.
    struct Font {
        bool ready = false;
        int face = -1;
        int simpleId = 0;  // WinAnsi TrueType font object
        double size = 0;   // dots, the size the face was measured at
        double ascent = 0;
        std::array<float, 256> advance{};
        // Kerning by code pair, one row of 256 per first code, made when that code first
        // leads a pair (NaN = not measured yet). A report has many font sizes (texts shrunk
        // to fit their boxes), so a whole table per font would grow with the document.
        std::array<std::unique_ptr<float[]>, 256> kern;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    std::vector<Font> fonts;

    std::vector<int> imageIds;  // by document image, 0 = not written yet

    struct Deferred {
        int id;
        Op op;
        QString pattern;
        int page;
    };
    std::vector<Deferred> deferred;

    // Buffers reused page after page (resize(0) keeps their capacity).
    Bytes content;
    QByteArray pageXObjects;
    Bytes runBytes;  // the codes of the text showLatin() is showing
    struct Placed {
        std::uint32_t op;
        double baseline, left;
        int lineEnd;  // index in `placed` past the last text of its line
        // A text's advance, measured once although its own alignment and its left-hand
        // neighbour's gap both need it (NaN until then; page variables are measured filled in).
        double advance = std::nan("");
    };
    std::vector<Placed> placed;  // the page's texts in reading order

    int reserve() { return objects++; }

    void writeObject(int id, const QByteArray& body) { output.submit({id, {}, body, false, false}); }

    // A stream object; `dict` holds the entries besides /Length and /Filter.
    void writeStream(int id, const QByteArray& dict, const QByteArray& data, bool compress = true)
    {
        output.submit({id, dict, data, true, compress});
    }

    static QByteArray ref(int id)
    {
        QByteArray r;
        appendInt(r, id);
        r.append(" 0 R");
        return r;
    }

    void start(const Document& doc)
    {
        started = true;
        catalogId = reserve();
        pagesId = reserve();
        fontsId = reserve();
        infoId = reserve();
        pageWidthPt = doc.pageSize.width() * kPointsPerDot;
        pageHeightPt = doc.pageSize.height() * kPointsPerDot;
        output.submit({0, {}, QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15), false, false});
    }

    // Callers keep references across calls: the table grows only here, before any is taken.
    void growFonts(const Document& doc)
    {
        if (fonts.size() < doc.fonts.size())
            fonts.resize(doc.fonts.size());
    }

    Font& font(const Document& doc, int index)
    {
        Font& f = fonts[index];
        return f.ready ? f : prepareFont(doc, index);
    }

    Font& prepareFont(const Document& doc, int index)
    {
        Font& f = fonts[index];
        f.ready = true;
        const QFont resolved(doc.fonts[index], referenceDevice());
        f.metrics = std::make_unique<QFontMetricsF>(doc.fonts[index], referenceDevice());
        f.ascent = f.metrics->ascent();
        QRawFont raw = QRawFont::fromFont(resolved);
        f.size = raw.isValid() ? raw.pixelSize() : doc.fonts[index].pointSizeF() * kDotsPerInch / 72.0;
        f.face = faceOf(raw);
        for (int c = 0; c < 256; ++c)
            if (const char16_t u = unicodeOf(static_cast<std::uint8_t>(c)))
                f.advance[c] = static_cast<float>(f.metrics->horizontalAdvance(QChar(u)));
        return f;
    }

    int faceOf(const QRawFont& raw)
    {
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
                            + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(raw.style());
        auto it = faceByKey.constFind(key);
        if (it != faceByKey.constEnd())
            return it.value();
        Face face;
        face.raw = raw;
        face.facts = readFontFacts(raw);
        face.descriptorId = reserve();
        face.fileId = reserve();
        faces.push_back(std::move(face));
        const int index = static_cast<int>(faces.size() - 1);
        faceByKey.insert(key, index);
        return index;
    }

    // The kerning the layout applied between two codes (dots).
    float kerning(Font& f, std::uint8_t a, std::uint8_t b)
    {
        const std::unique_ptr<float[]>& row = f.kern[a];
        if (row && !std::isnan(row[b]))
            return row[b];
        return measureKerning(f, a, b);
    }

    float measureKerning(Font& f, std::uint8_t a, std::uint8_t b)
    {
        std::unique_ptr<float[]>& row = f.kern[a];
        if (!row) {
            row = std::make_unique<float[]>(256);
            std::fill_n(row.get(), 256, std::nanf(""));
        }
        float& k = row[b];
        if (std::isnan(k)) {
            const QChar pair[2] = {QChar(unicodeOf(a)), QChar(unicodeOf(b))};
            double v = f.metrics->horizontalAdvance(QString(pair, 2)) - f.advance[a] - f.advance[b];
            k = std::abs(v) < 1e-4 ? 0.0f : static_cast<float>(v);
        }
        return k;
    }

    // The advance of a text as the layout measured it (dots).
    double measure(Font& f, QStringView text)
    {
        double width = 0;
        int prev = -1;
        // The pairs are looked up first: a sum with no call in its loop stays in a register.
        for (QChar c : text) {
            const std::uint8_t code = winAnsiCode(c.unicode());
            if (!code)
                return f.metrics->horizontalAdvance(text.toString());
            if (prev >= 0)
                kerning(f, static_cast<std::uint8_t>(prev), code);
            prev = code;
        }
        prev = -1;
        for (QChar c : text) {
            const std::uint8_t code = winAnsiCode(c.unicode());
            if (prev >= 0)
                width += f.kern[prev][code];
            width += f.advance[code];
            prev = code;
        }
        return width;
    }

    void selectFont(Bytes& out, int& current, int resource, double sizeDots)
    {
        // Simple fonts are named by document font, glyph-indexed ones by face.
        if (current == resource)
            return;
        current = resource;
        out.append(resource >= 0 ? "/F" : "/U");
        appendInt(out, resource >= 0 ? resource : -resource - 1);
        out.push_back(' ');
        appendNumber(out, sizeDots * kPointsPerDot);
        out.append(" Tf\n");
    }

    static bool allWinAnsi(QStringView text)
    {
        for (QChar c : text)
            if (!winAnsiCode(c.unicode()))
                return false;
        return true;
    }

    // Shows a Windows Latin-1 text with the document font's simple font, kerned like the
    // layout (a text object must be open, its position set).
    void showLatin(const Document& doc, int index, QStringView text, Bytes& out, int& current)
    {
        Font& f = font(doc, index);
        Face& face = faces[f.face];
        Bytes& bytes = runBytes;
        bytes.resize(0);
        bool kerned = false;
        int prev = -1;
        for (QChar c : text) {
            const std::uint8_t code = winAnsiCode(c.unicode());
            if (prev >= 0 && !kerned)
                kerned = kerning(f, static_cast<std::uint8_t>(prev), code) != 0.0f;
            bytes.push_back(static_cast<char>(code));
            face.usedCodes[code] = true;
            prev = code;
        }
        if (!f.simpleId)
            f.simpleId = reserve();
        selectFont(out, current, index, f.size);
        if (!kerned) {
            appendLiteral(out, bytes);
            out.append("Tj\n");
            return;
        }
        // A TJ array: the text in pieces, each pair the layout kerned parted by its kerning.
        out.push_back('[');
        std::size_t from = 0;
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            const float k = kerning(f, static_cast<std::uint8_t>(bytes[i - 1]), static_cast<std::uint8_t>(bytes[i]));
            if (k == 0.0f)
                continue;
            appendLiteral(out, std::string_view(bytes).substr(from, i - from));
            appendNumber(out, -k / f.size * 1000.0);
            from = i;
        }
        appendLiteral(out, std::string_view(bytes).substr(from));
        out.append("]TJ\n");
    }

    // Shows any other text as Qt shapes it: glyph runs, each in the face Qt chose (the
    // document font or a fallback for characters it lacks), every glyph where Qt put it.
    void showShaped(const Document& doc, int index, const QString& text, double x, double baseline, Bytes& out,
                    int& current)
    {
        QTextLayout layout(text, doc.fonts[index], referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        const double lineAscent = line.ascent();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            if (glyphs.isEmpty() || positions.size() != glyphs.size())
                continue;
            const int faceIndex = faceOf(raw);
            Face& face = faces[faceIndex];
            if (!face.type0Id) {
                face.type0Id = reserve();
                face.cidDescriptorId = reserve();
            }
            // Which character each glyph shows, for text extraction.
            for (qsizetype i = 0; i < text.size(); ++i) {
                char32_t cp = text[i].unicode();
                qsizetype len = 1;
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    len = 2;
                }
                if (cp >= 0x20 && raw.supportsCharacter(cp)) {
                    const QList<quint32> g = raw.glyphIndexesForString(text.mid(i, len));
                    if (!g.isEmpty() && g.first() && glyphs.contains(g.first()))
                        face.cidGlyphs.emplace(g.first(), cp);
                }
                i += len - 1;
            }
            const double size = raw.pixelSize();
            const QList<QPointF> design = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            selectFont(out, current, -faceIndex - 1, size);
            out.append("1 0 0 1 ");
            appendNumber(out, (x + positions[0].x()) * kPointsPerDot);
            out.push_back(' ');
            appendNumber(out, pageHeightPt - (baseline + positions[0].y() - lineAscent) * kPointsPerDot);
            out.append(" Tm\n[");
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const double width = design.value(i).x() / size * 1000.0;  // per mille of the size
                face.cidWidths.emplace(glyphs[i], width);
                char hex[8];
                std::snprintf(hex, sizeof hex, "<%04X>", glyphs[i] & 0xffff);
                out.append(hex, 6);
                if (i + 1 < glyphs.size()) {
                    const double wanted = positions[i + 1].x() - positions[i].x();
                    const double gap = (wanted - face.cidWidths[glyphs[i]] * size / 1000.0) / size * 1000.0;
                    if (std::abs(gap) > 1e-3) {
                        out.push_back(' ');
                        appendNumber(out, -gap);
                        out.push_back(' ');
                    }
                }
            }
            out.append("]TJ\n");
        }
    }

    // Where a text op's first glyph goes: in its box as the layout aligned it.
    double placedX(const Document& doc, const Op& op, QStringView text, Placed* at = nullptr)
    {
        if (!(op.flags & (Qt::AlignRight | Qt::AlignHCenter)))
            return op.x;
        const double advance = at ? advanceOf(doc, *at, op, text) : measure(font(doc, op.font), text);
        return (op.flags & Qt::AlignRight) ? op.x + op.w - advance : op.x + (op.w - advance) / 2;
    }

    double advanceOf(const Document& doc, Placed& at, const Op& op, QStringView text)
    {
        if (op.kind != Op::Text)
            return measure(font(doc, op.font), text);
        if (std::isnan(at.advance))
            at.advance = measure(font(doc, op.font), text);
        return at.advance;
    }

    // A text op drawn from `x` on its baseline (a text object must be open).
    void textOp(const Document& doc, const Op& op, QStringView text, double x, Bytes& out, int& current)
    {
        Font& f = font(doc, op.font);
        const double baseline = op.y + f.ascent;
        if (!allWinAnsi(text)) {
            showShaped(doc, op.font, text.toString(), x, baseline, out, current);
            return;
        }
        out.append("1 0 0 1 ");
        appendNumber(out, x * kPointsPerDot);
        out.push_back(' ');
        appendNumber(out, pageHeightPt - baseline * kPointsPerDot);
        out.append(" Tm\n");
        showLatin(doc, op.font, text, out, current);
    }

    int imageId(const Document& doc, std::uint32_t index)
    {
        if (imageIds.size() < doc.images.size())
            imageIds.resize(doc.images.size(), 0);
        if (imageIds[index])
            return imageIds[index];
        const QImage& src = doc.images[index];
        const bool alpha = src.hasAlphaChannel();
        const QImage img = src.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        const int w = img.width(), h = img.height();
        QByteArray rgb, mask;
        rgb.reserve(qsizetype(w) * h * 3);
        bool translucent = false;
        if (alpha)
            mask.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const char* line = reinterpret_cast<const char*>(img.constScanLine(y));
            if (!alpha) {
                rgb.append(line, qsizetype(w) * 3);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                rgb.append(line + x * 4, 3);
                mask.append(line[x * 4 + 3]);
                translucent |= static_cast<unsigned char>(line[x * 4 + 3]) != 255;
            }
        }
        QByteArray dims = "/Width ";
        appendInt(dims, w);
        dims.append(" /Height ");
        appendInt(dims, h);
        dims.append(" /BitsPerComponent 8");
        int maskId = 0;
        if (translucent) {
            maskId = reserve();
            writeStream(maskId, "/Type /XObject /Subtype /Image " + dims + " /ColorSpace /DeviceGray", mask);
        }
        const int id = reserve();
        QByteArray dict = "/Type /XObject /Subtype /Image " + dims + " /ColorSpace /DeviceRGB";
        if (maskId)
            dict.append(" /SMask " + ref(maskId));
        writeStream(id, dict, rgb);
        imageIds[index] = id;
        return id;
    }

    // Whether the text at `placed[i]`, drawn from `x`, ends so close before the next text of
    // its line that extractors see no gap: less than 0.15 of its size, where poppler starts
    // to put a space between words. Texts drawn over each other are left as they are: that
    // is a layout fault, not a neighbour.
    bool abutsNext(const Document& doc, const Page& page, std::size_t i, double x, QStringView text)
    {
        const std::size_t next = i + 1;
        if (next >= static_cast<std::size_t>(placed[i].lineEnd) || text.isEmpty())
            return false;
        const Op& op = page.ops[placed[i].op];
        const Op& after = page.ops[placed[next].op];
        Font& f = font(doc, op.font);
        const double gap = f.size * 0.15;
        // A text stays in its box: a neighbour past the box and the gap needs no measuring.
        if (after.x >= op.x + op.w + gap && !(after.flags & (Qt::AlignRight | Qt::AlignHCenter)))
            return false;
        const double end = x + advanceOf(doc, placed[i], op, text);
        double start = after.x;
        if (after.kind == Op::Text)
            start = placedX(doc, after, page.textOf(after), &placed[next]);
        return start < end + gap && start > end - f.size * 0.05;
    }

    // Texts of a page in reading order: lines from the top, each from the left. Copying a
    // row out of a viewer, or extracting the text, then reads it as the row it is, whatever
    // order the bands' items were laid out in.
    void orderTexts(const Document& doc, const Page& page)
    {
        placed.resize(0);
        for (std::uint32_t i = 0; i < page.ops.size(); ++i) {
            const Op& op = page.ops[i];
            if (op.kind != Op::Text && op.kind != Op::PageVariable)
                continue;
            const Font& f = font(doc, op.font);
            placed.push_back({i, op.y + f.ascent, op.x, -1});
        }
        // Ties keep the order of the ops (a sort on full keys: no buffer as a stable sort takes).
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.baseline != b.baseline ? a.baseline < b.baseline : a.op < b.op;
        });
        // One line: baselines within half the first text's size (fonts of a row differ).
        for (std::size_t first = 0; first < placed.size();) {
            const double limit = placed[first].baseline + font(doc, page.ops[placed[first].op].font).size / 2;
            std::size_t last = first + 1;
            while (last < placed.size() && placed[last].baseline <= limit)
                ++last;
            std::sort(placed.begin() + first, placed.begin() + last, [](const Placed& a, const Placed& b) {
                if (a.left != b.left)
                    return a.left < b.left;
                return a.baseline != b.baseline ? a.baseline < b.baseline : a.op < b.op;
            });
            for (std::size_t i = first; i < last; ++i)
                placed[i].lineEnd = static_cast<int>(last);
            first = last;
        }
    }

    void writePage(const Document& doc, int pageIndex)
    {
        if (!started)
            start(doc);
        growFonts(doc);
        const Page& page = doc.pages.at(pageIndex);
        content.resize(0);
        pageXObjects.resize(0);
        std::vector<std::uint32_t> pageImages;
        int penWidth = -1;
        // Lines and pictures first: texts come after, on top of them, in reading order.
        for (const Op& op : page.ops) {
            switch (op.kind) {
            case Op::Text:
            case Op::PageVariable: break;
            case Op::Line: {
                if (static_cast<int>(op.offset) != penWidth) {
                    penWidth = static_cast<int>(op.offset);
                    appendNumber(content, penWidth / 100.0 * kPointsPerDot);
                    content.append(" w\n");
                }
                appendNumber(content, op.x * kPointsPerDot);
                content.push_back(' ');
                appendNumber(content, pageHeightPt - op.y * kPointsPerDot);
                content.append(" m ");
                appendNumber(content, (op.x + op.w) * kPointsPerDot);
                content.push_back(' ');
                appendNumber(content, pageHeightPt - (op.y + op.h) * kPointsPerDot);
                content.append(" l S\n");
                break;
            }
            case Op::Image: {
                if (op.offset >= doc.images.size() || doc.images[op.offset].isNull())
                    break;
                const int id = imageId(doc, op.offset);
                if (std::find(pageImages.begin(), pageImages.end(), op.offset) == pageImages.end()) {
                    pageImages.push_back(op.offset);
                    pageXObjects.append("/Im" + QByteArray::number(op.offset) + ' ' + ref(id) + ' ');
                }
                content.append("q ");
                appendNumber(content, op.w * kPointsPerDot);
                content.append(" 0 0 ");
                appendNumber(content, op.h * kPointsPerDot);
                content.push_back(' ');
                appendNumber(content, op.x * kPointsPerDot);
                content.push_back(' ');
                appendNumber(content, pageHeightPt - (op.y + op.h) * kPointsPerDot);
                content.append(" cm /Im");
                appendInt(content, op.offset);
                content.append(" Do Q\n");
                break;
            }
            }
        }
        orderTexts(doc, page);
        bool inText = false;
        int current = kNoFont;
        QString filled;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const Op& op = page.ops[placed[i].op];
            QStringView text = page.textOf(op);
            if (op.kind == Op::PageVariable) {
                if (text.contains(u"%2")) {
                    // The page count is known at the end: a form object filled in then.
                    if (inText) {
                        content.append("ET\n");
                        inText = false;
                    }
                    const int id = reserve();
                    // Pages repeat one pattern: share its text rather than copy it per page.
                    QString pattern = !deferred.empty() && deferred.back().pattern == text ? deferred.back().pattern
                                                                                           : text.toString();
                    deferred.push_back({id, op, std::move(pattern), static_cast<int>(pageIds.size())});
                    font(doc, op.font);
                    const QByteArray name = "/P" + QByteArray::number(deferred.size() - 1);
                    pageXObjects.append(name + ' ' + ref(id) + ' ');
                    content.append(name.constData(), static_cast<std::size_t>(name.size()));
                    content.append(" Do\n");
                    continue;
                }
                filled = text.toString();
                filled.replace(QStringLiteral("%1"), QString::number(pageIds.size() + 1));
                text = filled;
            }
            if (!inText) {
                content.append("BT\n");
                inText = true;
                current = kNoFont;
            }
            const double x = placedX(doc, op, text, &placed[i]);
            // A text its right-hand neighbour starts right after would run into it in
            // extracted text ("6" and "2403..." read as "62403..."): its actual text ends
            // with a space.
            const bool apart = abutsNext(doc, page, i, x, text);
            if (apart) {
                content.append("/Span <</ActualText ");
                appendPdfText(content, text, u" ");
                content.append(">> BDC\n");
            }
            textOp(doc, op, text, x, content, current);
            if (apart)
                content.append("EMC\n");
        }
        if (inText)
            content.append("ET\n");
        const int contentId = reserve();
        // The output may deflate the page on its own thread while the next one is made in
        // this buffer: it gets a copy.
        writeStream(contentId, {}, QByteArray(content.data(), static_cast<qsizetype>(content.size())));
        const int pageId = reserve();
        QByteArray body = "<< /Type /Page /Parent " + ref(pagesId) + " /MediaBox [0 0 ";
        appendNumber(body, pageWidthPt);
        body.append(' ');
        appendNumber(body, pageHeightPt);
        body.append("] /Resources << /Font " + ref(fontsId));
        if (!pageXObjects.isEmpty())
            body.append(" /XObject << " + pageXObjects + ">>");
        body.append(" /ProcSet [/PDF /Text /ImageC /ImageB] >> /Contents " + ref(contentId) + " >>");
        writeObject(pageId, body);
        pageIds.push_back(pageId);
    }

    void writeDeferred(const Document& doc)
    {
        growFonts(doc);
        const QString count = QString::number(pageIds.size());
        for (const Deferred& p : deferred) {
            QString text = p.pattern;
            text.replace(QStringLiteral("%1"), QString::number(p.page + 1));
            text.replace(QStringLiteral("%2"), count);
            Bytes body = "BT\n";
            int current = kNoFont;
            textOp(doc, p.op, text, placedX(doc, p.op, text), body, current);
            body.append("ET\n");
            QByteArray dict = "/Type /XObject /Subtype /Form /BBox [0 0 ";
            appendNumber(dict, pageWidthPt);
            dict.append(' ');
            appendNumber(dict, pageHeightPt);
            dict.append("] /Resources << /Font " + ref(fontsId) + " >>");
            writeStream(p.id, dict, QByteArray(body.data(), static_cast<qsizetype>(body.size())));
        }
    }

    QByteArray subsetName(int faceIndex) const
    {
        // Six capitals tell readers the font is a subset; unique per face in this file.
        QByteArray tag = "KAAAAA+";
        int v = faceIndex;
        for (int i = 5; i >= 1 && v; --i, v /= 26)
            tag[i] = static_cast<char>('A' + v % 26);
        return tag + pdfName(faces[faceIndex].facts.postScriptName);
    }

    void writeFonts()
    {
        QByteArray resources = "<< ";
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            Font& f = fonts[i];
            if (!f.ready || !f.simpleId)
                continue;
            const Face& face = faces[f.face];
            const double toThousandths = 1000.0 / f.size;
            QByteArray body = "<< /Type /Font /Subtype /TrueType /BaseFont /" + subsetName(f.face)
                              + " /FirstChar 32 /LastChar 255 /Widths [";
            for (int c = 32; c < 256; ++c) {
                appendNumber(body, f.advance[c] * toThousandths);
                body.append(c % 16 == 15 ? '\n' : ' ');
            }
            body.append("] /Encoding /WinAnsiEncoding /FontDescriptor " + ref(face.descriptorId) + " >>");
            writeObject(f.simpleId, body);
            resources.append("/F" + QByteArray::number(static_cast<int>(i)) + ' ' + ref(f.simpleId) + ' ');
        }
        for (std::size_t k = 0; k < faces.size(); ++k) {
            const Face& face = faces[k];
            if (!face.type0Id)
                continue;
            const int cidFontId = reserve();
            const int toUnicodeId = reserve();
            QByteArray widths = "[";
            for (const auto& [glyph, width] : face.cidWidths) {
                appendInt(widths, glyph);
                widths.append(" [");
                appendNumber(widths, width);
                widths.append("] ");
            }
            widths.append(']');
            const QByteArray name = subsetName(static_cast<int>(k));
            writeObject(face.type0Id, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                                          + " /Encoding /Identity-H /DescendantFonts [" + ref(cidFontId)
                                          + "] /ToUnicode " + ref(toUnicodeId) + " >>");
            writeObject(cidFontId, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                                       + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                         " /FontDescriptor "
                                       + ref(face.cidDescriptorId) + " /CIDToGIDMap /Identity /W " + widths + " >>");
            QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                              "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                              "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                              "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
            std::vector<std::pair<std::uint32_t, char32_t>> entries(face.cidGlyphs.begin(), face.cidGlyphs.end());
            for (std::size_t e0 = 0; e0 < entries.size(); e0 += 100) {
                const std::size_t end = std::min(entries.size(), e0 + 100);
                appendInt(cmap, static_cast<long long>(end - e0));
                cmap.append(" beginbfchar\n");
                for (std::size_t e = e0; e < end; ++e) {
                    char line[40];
                    const char32_t cp = entries[e].second;
                    if (cp > 0xffff) {
                        const char32_t v = cp - 0x10000;
                        std::snprintf(line, sizeof line, "<%04X> <%04X%04X>\n", entries[e].first & 0xffff,
                                      static_cast<unsigned>(0xd800 + (v >> 10)),
                                      static_cast<unsigned>(0xdc00 + (v & 0x3ff)));
                    } else {
                        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", entries[e].first & 0xffff,
                                      static_cast<unsigned>(cp));
                    }
                    cmap.append(line);
                }
                cmap.append("endbfchar\n");
            }
            cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
            writeStream(toUnicodeId, {}, cmap);
            resources.append("/U" + QByteArray::number(static_cast<int>(k)) + ' ' + ref(face.type0Id) + ' ');
        }
        resources.append(">>");
        writeObject(fontsId, resources);

        for (std::size_t k = 0; k < faces.size(); ++k) {
            Face& face = faces[k];
            std::vector<std::uint32_t> glyphs;
            QString chars;
            for (int c = 0; c < 256; ++c)
                if (face.usedCodes[c])
                    chars.append(QChar(unicodeOf(static_cast<std::uint8_t>(c))));
            for (quint32 g : face.raw.glyphIndexesForString(chars))
                glyphs.push_back(g);
            for (const auto& [g, width] : face.cidWidths)
                glyphs.push_back(g);
            const QByteArray file = subsetTrueType(face.raw, glyphs);
            const FontFacts& ff = face.facts;
            const double scale = 1000.0 / ff.unitsPerEm;
            auto descriptor = [&](int flags) {
                QByteArray d = "<< /Type /FontDescriptor /FontName /" + subsetName(static_cast<int>(k)) + " /Flags ";
                appendInt(d, flags);
                d.append(" /FontBBox [");
                for (int v : {ff.xMin, ff.yMin, ff.xMax, ff.yMax}) {
                    appendNumber(d, v * scale);
                    d.append(' ');
                }
                d.append("] /ItalicAngle ");
                appendNumber(d, ff.italicAngle);
                d.append(" /Ascent ");
                appendNumber(d, ff.ascent * scale);
                d.append(" /Descent ");
                appendNumber(d, ff.descent * scale);
                d.append(" /CapHeight ");
                appendNumber(d, ff.capHeight * scale);
                d.append(" /StemV 80");
                if (!file.isEmpty())
                    d.append(" /FontFile2 " + ref(face.fileId));
                d.append(" >>");
                return d;
            };
            // Flags: nonsymbolic (32) or symbolic (4) for the glyph-indexed font, fixed pitch, italic.
            const int common = (ff.fixedPitch ? 1 : 0) | (ff.italicAngle != 0 ? 64 : 0);
            writeObject(face.descriptorId, descriptor(common | 32));
            if (face.cidDescriptorId)
                writeObject(face.cidDescriptorId, descriptor(common | 4));
            QByteArray dict = "/Length1 ";
            appendInt(dict, file.size());
            writeStream(face.fileId, dict, file);
        }
    }

    void finish(const Document& doc)
    {
        if (!started)
            start(doc);
        if (pageIds.empty()) {
            // A file needs a page; an empty document gets a blank one.
            Document blank;
            blank.pageSize = doc.pageSize;
            blank.pages.emplace_back();
            writePage(blank, 0);
        }
        writeDeferred(doc);
        writeFonts();
        QByteArray kids = "<< /Type /Pages /Count ";
        appendInt(kids, static_cast<long long>(pageIds.size()));
        kids.append(" /Kids [");
        for (std::size_t i = 0; i < pageIds.size(); ++i) {
            kids.append(ref(pageIds[i]));
            kids.append(i % 10 == 9 ? '\n' : ' ');
        }
        kids.append("] >>");
        writeObject(pagesId, kids);
        const int metadataId = reserve();
        writeStream(metadataId, "/Type /Metadata /Subtype /XML", xmpPacket(doc), false);
        QByteArray catalog = "<< /Type /Catalog /Pages " + ref(pagesId) + " /Metadata " + ref(metadataId);
        if (!doc.language.isEmpty())
            catalog.append(" /Lang " + pdfText(doc.language));
        writeObject(catalogId, catalog + " >>");
        QByteArray info = "<< /Title " + pdfText(doc.title);
        if (!doc.author.isEmpty())
            info.append(" /Author " + pdfText(doc.author));
        if (!doc.subject.isEmpty())
            info.append(" /Subject " + pdfText(doc.subject));
        info.append(" /Creator " + pdfText(QStringLiteral("Korvo")) + " /Producer " + pdfText(QStringLiteral("Korvo"))
                    + " /CreationDate " + pdfText(pdfDate(createdAt(doc))) + " >>");
        writeObject(infoId, info);
        output.drain();
        const qint64 xref = file.pos();
        QByteArray table = "xref\n0 ";
        appendInt(table, objects);
        table.append("\n0000000000 65535 f \n");
        for (int i = 1; i < objects; ++i) {
            const qint64 at = output.offset(i);
            if (at < 0)
                throw std::logic_error("PDF: an object was reserved and never written");
            char line[32];
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(at));
            table.append(line, 20);
        }
        table.append("trailer\n<< /Size ");
        appendInt(table, objects);
        table.append(" /Root " + ref(catalogId) + " /Info " + ref(infoId) + " >>\nstartxref\n");
        appendInt(table, xref);
        table.append("\n%%EOF\n");
        file.write(table.constData(), table.size());
        file.commit();
        finished = true;
    }
};

// The worker's side of a threaded writer: the pages handed over, in order, each with the
// fonts and images the document gained since the one before, so the worker never reads the
// caller's document while the layout goes on adding to it.
struct PdfWriter::Worker {
    struct Job {
        bool finish = false;
        Page page;
        std::vector<QFont> fonts;
        std::vector<QImage> images;
        Document meta;  // finish: the document's own fields (no pages)
    };
    // Enough to keep the worker busy through an uneven page, few enough for flat memory.
    static constexpr std::size_t kQueued = 16;
    static constexpr std::size_t kWake = 4;

    Impl& impl;
    Document mirror;  // the fonts and images sent so far, one page at a time
    std::size_t fontsSent = 0, imagesSent = 0;
    int handed = 0;  // pages taken by writePage()
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool stop = false, done = false;
    std::exception_ptr error;
    std::atomic<int> written{0};
    std::thread thread;

    // Takes over from the pages the caller's thread has written so far.
    explicit Worker(Impl& i)
        : impl(i), handed(static_cast<int>(i.pageIds.size())), written(handed), thread([this] { run(); })
    {
    }
    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "pdf-pages");
        for (;;) {
            Job job;
            bool wake = false;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || !jobs.empty(); });
                if (stop)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                // A writer held up by a full queue goes on once half of it is done, not
                // for every page.
                wake = jobs.size() == kQueued / 2;
            }
            if (wake)
                changed.notify_all();
            try {
                for (QFont& f : job.fonts)
                    mirror.fonts.push_back(std::move(f));
                for (QImage& i : job.images)
                    mirror.images.push_back(std::move(i));
                mirror.pageSize = job.meta.pageSize;
                if (job.finish) {
                    mirror.printTime = job.meta.printTime;
                    mirror.title = job.meta.title;
                    mirror.author = job.meta.author;
                    mirror.subject = job.meta.subject;
                    mirror.language = job.meta.language;
                    impl.finish(mirror);
                } else {
                    mirror.pages.push_back(std::move(job.page));
                    impl.writePage(mirror, 0);
                    mirror.pages.clear();
                }
                written = static_cast<int>(impl.pageIds.size());
            } catch (...) {
                std::lock_guard lock(mutex);
                error = std::current_exception();
            }
            if (job.finish || error) {
                {
                    std::lock_guard lock(mutex);
                    done = true;
                }
                changed.notify_all();
                return;
            }
        }
    }

    void send(const Document& doc, Job&& job)
    {
        for (; fontsSent < doc.fonts.size(); ++fontsSent)
            job.fonts.push_back(doc.fonts[fontsSent]);
        for (; imagesSent < doc.images.size(); ++imagesSent)
            job.images.push_back(doc.images[imagesSent]);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return error || done || jobs.size() < kQueued; });
        if (error)
            std::rethrow_exception(error);
        if (done)
            throw std::logic_error("PDF: a page was written after finish()");
        jobs.push_back(std::move(job));
        // The worker, when idle, is woken once a few pages wait (see Output), or for the end.
        const bool wake = jobs.size() == kWake || jobs.back().finish;
        lock.unlock();
        if (wake)
            changed.notify_all();
    }

    void finish(const Document& doc)
    {
        Job job;
        job.finish = true;
        job.meta.pageSize = doc.pageSize;
        job.meta.printTime = doc.printTime;
        job.meta.title = doc.title;
        job.meta.author = doc.author;
        job.meta.subject = doc.subject;
        job.meta.language = doc.language;
        send(doc, std::move(job));
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done; });
        if (error)
            std::rethrow_exception(error);
    }
};

namespace {
constexpr std::size_t kPagesBeforeThreads = 16;
}

PdfWriter::PdfWriter(const QString& fileName)
{
    installFontSubstitutions();
    d = std::make_unique<Impl>(fileName);
    threaded_ = reportThreads() > 1;
}

// An unfinished file is dropped unseen; the target was never touched. The worker stops
// before the file it writes goes.
PdfWriter::~PdfWriter() { w.reset(); }

void PdfWriter::writePage(const Document& doc, int pageIndex)
{
    // A short document is written on this thread: threads of its own would cost it more
    // than they save (the worker measures its fonts afresh).
    if (!w && threaded_ && d->pageIds.size() >= kPagesBeforeThreads) {
        d->output.startThread();
        w = std::make_unique<Worker>(*d);
    }
    if (!w) {
        d->writePage(doc, pageIndex);
        return;
    }
    Worker::Job job;
    job.page = doc.pages.at(pageIndex);
    job.meta.pageSize = doc.pageSize;
    w->send(doc, std::move(job));
    ++w->handed;
}

void PdfWriter::finish(const Document& doc)
{
    if (w)
        w->finish(doc);
    else
        d->finish(doc);
}

// A page handed over counts at once; finish() may add the blank page of an empty document.
int PdfWriter::pagesWritten() const
{
    return w ? std::max(w->handed, w->written.load()) : static_cast<int>(d->pageIds.size());
}

}  // namespace platform::report
