#include "platform/report/generator.h"

#include "platform/report/text.h"
#include "platform/report/threads.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::report {

namespace {

// Slack for comparing positions: float ops and double heights drift apart slightly, and without it
// a band that exactly fills a page could be sent to the next one.
constexpr double kEpsilon = 0.5;  // dots
// Texts shrunk to fit their box use sizes in quarter points, so a long report adds only a
// few fonts to the document, and never go below 4 pt (smaller is not legible on paper).
constexpr int kFitStepsPerPoint = 4;
constexpr int kFitMinSteps = 4 * kFitStepsPerPoint;
// Op::font is one byte.
constexpr std::size_t kMaxFonts = 256;

// An operation with its text still beside it. The op's offset and length into the page text are
// only known once PageSink::put has chosen the page.
struct LaidOp {
    Op op;
    QString text;
};

// A band laid out at its own origin.
struct Laid {
    std::vector<LaidOp> ops;
    double height = 0;
    // Set for bands that grew past their design height: these may be divided between their ops at
    // a page bottom, while others move to the next page whole.
    bool splittable = false;
    std::vector<double> breaks;  // tops (band coordinates) that must begin a new page
    bool empty() const { return ops.empty() && height <= 0; }
};

// Where the bands of a report run go: pages (the report itself) or a stack inside the
// item that holds a sub-report.
class Sink {
public:
    virtual ~Sink() = default;
    // Takes the band over; a sink may shift its ops and move their texts out.
    virtual void place(Laid&& band) = 0;
    // What follows begins on a new page (nothing when the page is still empty).
    virtual void pageBreak() = 0;
    virtual void finish() = 0;
};

struct Shared {
    ~Shared()
    {
        for (auto& w : widths)
            TextWidths::giveBack(std::move(w));
    }

    Document* doc;
    std::unordered_map<const Item*, std::pair<QFont, int>> fontOf;  // item -> last font and its index
    std::vector<QFontMetricsF> metrics;                             // per document font

    int fontIndex(const Item& item)
    {
        // The cached index counts only while the item still has the same font, so a font changed
        // between rows is looked up anew.
        auto it = fontOf.find(&item);
        if (it != fontOf.end() && it->second.first == item.font())
            return it->second.second;
        const int idx = doc->fontIndex(item.font());
        // metrics runs parallel to doc->fonts: entry i measures font i. Filling up to idx also
        // covers fonts that were added to the document by other means.
        while (static_cast<int>(metrics.size()) <= idx)
            metrics.emplace_back(doc->fonts[metrics.size()], referenceDevice());
        fontOf[&item] = {item.font(), idx};
        return idx;
    }

    TextWidths& widthsOf(int font)
    {
        if (static_cast<int>(widths.size()) <= font)
            widths.resize(static_cast<std::size_t>(font) + 1);
        auto& w = widths[static_cast<std::size_t>(font)];
        if (!w)
            w = TextWidths::borrow(doc->fonts[static_cast<std::size_t>(font)]);
        return *w;
    }

    // Document font `font` at `steps` quarter points; -1 when the document has no room for
    // another font.
    int resized(int font, int steps)
    {
        const auto key = std::make_pair(font, steps);
        if (auto it = resizedFonts.find(key); it != resizedFonts.end())
            return it->second;
        QFont f = doc->fonts[static_cast<std::size_t>(font)];
        f.setPointSizeF(static_cast<double>(steps) / kFitStepsPerPoint);
        // With the table full, a size that is already in the document can still be used; only a
        // new entry is refused. The refusal is not remembered in resizedFonts.
        if (doc->fonts.size() >= kMaxFonts && std::find(doc->fonts.begin(), doc->fonts.end(), f) == doc->fonts.end())
            return -1;
        const int idx = doc->fontIndex(f);
        while (static_cast<int>(metrics.size()) <= idx)
            metrics.emplace_back(doc->fonts[metrics.size()], referenceDevice());
        resizedFonts.emplace(key, idx);
        return idx;
    }

    std::vector<std::unique_ptr<TextWidths>> widths;  // per document font, made when first needed
    std::map<std::pair<int, int>, int> resizedFonts;  // (font, quarter points) -> document font

    // The last cuts made, by the text's hash: a name too long for its column is cut the
    // same way on every row it comes back on.
    struct Cut {
        QString text;
        int font = -1;
        double box = 0;
        Qt::Alignment align;
        qsizetype start = 0, length = 0;  // what is left
    };
    static constexpr std::size_t kCuts = 256;  // a power of two
    std::vector<Cut> cuts = std::vector<Cut>(kCuts);
};

// Drops characters from the end the text is not aligned to (both ends when centred) until
// it fits `box`: what a clip at the box's edges would leave, without half glyphs. Returns
// the (start, end) of what is left.
// A text only narrows as characters go, so the first cut that fits is found by halving the
// steps instead of measuring the text again after every character (a title of 50,000
// characters would otherwise be measured 50,000 times).
std::pair<qsizetype, qsizetype> cutRange(QStringView text, TextWidths& widths, double box, Qt::Alignment align)
{
    bool fromFront = (align & Qt::AlignRight) != 0;
    const bool centred = (align & Qt::AlignHCenter) != 0;
    // What is left after each step of a character-by-character cut; the last step leaves nothing.
    std::vector<std::pair<qsizetype, qsizetype>> steps;
    qsizetype start = 0, end = text.size();
    while (start < end) {
        if (fromFront)
            start += end - start > 1 && text[start].isHighSurrogate() && text[start + 1].isLowSurrogate() ? 2 : 1;
        else
            end -= end - start > 1 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate() ? 2 : 1;
        steps.emplace_back(start, end);
        if (centred)
            fromFront = !fromFront;
    }
    std::size_t lo = 0, hi = steps.size() - 1;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const auto [s, e] = steps[mid];
        if (widths.width(text.mid(s, e - s)) <= box)
            hi = mid;
        else
            lo = mid + 1;
    }
    return steps[lo];
}

// The text cut to `box` in document font `font` when it is wider (see cutRange), the cut
// remembered in `shared` for the last texts cut.
void cutToWidth(QString& text, Shared& shared, int font, double box, Qt::Alignment align)
{
    TextWidths& widths = shared.widthsOf(font);
    if (text.isEmpty() || widths.width(text) <= box)
        return;
    Shared::Cut& c = shared.cuts[qHash(text) & (Shared::kCuts - 1)];
    if (c.font != font || c.box != box || c.align != align || c.text.isNull() || c.text != text) {
        const auto [start, end] = cutRange(text, widths, box, align);
        c = {text, font, box, align, start, end - start};
    }
    text = text.mid(c.start, c.length);
}

// Records handed from the thread that reads the rows to the one that lays them out: rows
// of `width` values (a value per slot) in batches, a few batches queued at most, so memory
// stays flat however far the reading could run ahead. One lock per batch, not per row.
//
// Texts travel as characters in the batch's own buffer, not as strings: a string made on
// one thread and freed on the other costs the allocator a lock each time, and a driver
// whose text the record still shares must allocate a new one for the next row.
class RowFeed {
public:
    static constexpr std::size_t kRowsPerBatch = 256;
    static constexpr std::size_t kBatches = 16;

    struct Batch {
        std::vector<QVariant> values;   // a text's is empty: it lies in `text`
        std::vector<qsizetype> textAt;  // per value: start in `text`, -1 = none
        QString text;
        std::size_t size() const { return values.size(); }
        bool empty() const { return values.empty(); }
        void clear()
        {
            values.clear();
            textAt.clear();
            text.resize(0);
        }
        void reserve(std::size_t n)
        {
            values.reserve(n);
            textAt.reserve(n);
        }
        void add(QVariant&& v)
        {
            if (v.typeId() == QMetaType::QString && !static_cast<const QString*>(v.constData())->isEmpty()) {
                addText(*static_cast<const QString*>(v.constData()));
                return;
            }
            textAt.push_back(-1);
            values.push_back(std::move(v));
        }
        void addText(QStringView t)
        {
            textAt.push_back(text.size());
            values.emplace_back(static_cast<int>(t.size()));
            text.append(t);
        }
        // A text equal to `previous` (the same column a row before) shares its string: down
        // a sorted column most texts come again, and a shared one costs no allocation here
        // and is known equal further on without comparing characters.
        QVariant take(std::size_t i, const QVariant& previous)
        {
            if (textAt[i] < 0)
                return std::move(values[i]);
            const QStringView t(text.constData() + textAt[i], *static_cast<const int*>(values[i].constData()));
            if (previous.typeId() == QMetaType::QString && *static_cast<const QString*>(previous.constData()) == t)
                return previous;
            return QVariant(t.toString());
        }
    };

    // The layout thread gave up (an error): the reader stops.
    struct Stopped {};

    std::size_t width = 0;
    std::vector<int> columns;  // slot -> pipeline column (-1 = none)

    // Reader: hands `batch` over and gives back an empty one to fill (a batch the layout
    // has used, so its storage is reused rather than allocated again); false when the
    // layout has stopped and wants no more rows.
    bool push(Batch& batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || batches_.size() < kBatches; });
        if (stopped_)
            return false;
        const bool wasEmpty = batches_.empty();
        batches_.push_back(std::move(batch));
        batch.clear();
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        if (wasEmpty)
            changed_.notify_all();
        return true;
    }
    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    // Either side: nothing more goes through; a layout waiting for rows throws Stopped.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    // Layout: true when every row has been taken.
    bool atEnd()
    {
        if (pos_ < current_.size())
            return false;
        pos_ = 0;
        current_.clear();
        bool wake = false;
        {
            std::unique_lock lock(mutex_);
            if (current_.values.capacity() > 0)
                spare_.push_back(std::move(current_));
            changed_.wait(lock, [&] { return stopped_ || closed_ || !batches_.empty(); });
            if (stopped_)
                throw Stopped();
            if (batches_.empty())
                return true;
            current_ = std::move(batches_.front());
            batches_.pop_front();
            // A reader held up by a full queue goes on once half of it is laid out.
            wake = batches_.size() == kBatches / 2;
        }
        if (wake)
            changed_.notify_all();
        return false;
    }
    // Layout: the next row into `record` (slots added since the start read as null);
    // `previous` is the row before it.
    void take(std::vector<QVariant>& record, const std::vector<QVariant>& previous)
    {
        for (std::size_t i = 0; i < width; ++i)
            record[i] = current_.take(pos_ + i, previous[i]);
        for (std::size_t i = width; i < record.size(); ++i)
            record[i] = QVariant();
        pos_ += width;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::vector<Batch> spare_;  // emptied batches, for the reader to fill again
    bool closed_ = false, stopped_ = false;
    Batch current_;
    std::size_t pos_ = 0;
};

}  // namespace

namespace detail {

// One run of a report's row loop.
class Runner {
public:
    Runner(Report& report, Sink& sink, Shared& shared) : report_(report), sink_(sink), shared_(shared) {}
    // The callback set in step() captures this runner, so it must not outlive it, even when the
    // run is abandoned halfway.
    ~Runner() { report_.currentValue_ = nullptr; }

    bool step();
    void runAll()
    {
        while (step()) {
        }
    }
    // The record the band being laid out belongs to.
    const std::vector<QVariant>& context() const { return *ctx_; }
    Laid layoutBand(Band& band);
    // Groups 0..n-1 have printed their header and not yet finished their footer.
    int openGroups() const { return openGroups_; }
    // At the start every field the pipeline has becomes a slot, and `feed` learns the
    // columns: a handler asking for any field by name is then answered from the record,
    // also once rows come from the feed.
    void prepareFeed(RowFeed* feed) { setup_ = feed; }
    // From the next row on, rows come from `feed`, filled on another thread, instead of
    // from the pipeline, which this runner then never touches.
    void feedFrom(RowFeed* feed) { feed_ = feed; }

private:
    enum class Phase { Start, Rows, Summary, Done };

    int slotOf(const QString& field);
    // An item's field on the record being laid out, as formatValue writes it in `format`.
    // Kept per item: the field's slot (its name folded and hashed once, not for every row)
    // and the last value with its text, for down a column the same dates, codes and
    // quantities come again row after row.
    QString textOfItem(const Item& item, const QString& field, const QString& format);
    void collectFields(const std::vector<std::unique_ptr<Item>>& items);
    void snapshot(std::vector<QVariant>& into);
    QVariant valueOf(const QString& field);
    void placeBand(Band& band);
    // The sub-report that ends a growing band, if there is one: its rows go to the sink
    // band by band instead of into the band, so a sub-report of any length costs only the
    // page under construction.
    static SubReport* streamedSubReport(Band& band);

    double layoutItems(const std::vector<std::unique_ptr<Item>>& items, double x0, double y0, double designHeight,
                       std::vector<LaidOp>& out);
    double layoutItem(Item& item, double x, double y, std::vector<LaidOp>& out);
    // fit: a single-line text, shrunk to its box when the item asks for it.
    void addText(std::vector<LaidOp>& out, const Item& item, double x, double y, double w, double h, QString text,
                 bool fit = true);
    void fitToBox(LaidOp& lo);

    Report& report_;
    Sink& sink_;
    Shared& shared_;
    Phase phase_ = Phase::Start;
    DataPipeline* pipe_ = nullptr;
    RowFeed* setup_ = nullptr;
    RowFeed* feed_ = nullptr;

    QHash<QString, int> slots_;  // lower-case field name -> slot
    std::vector<QString> slotNames_;
    std::vector<int> pipeIndex_;  // slot -> pipeline column (-1 = by name)
    std::vector<QVariant> cur_, prev_, none_;
    const std::vector<QVariant>* ctx_ = &none_;
    std::vector<int> groupSlot_;
    struct CalcRef {
        Calc* calc;
        int slot;
        int resetLevel;  // index of the reset group, -1 = never
    };
    std::vector<CalcRef> calcs_;
    bool hadRow_ = false;
    int openGroups_ = 0;
    std::vector<double>* breaks_ = nullptr;  // forced page breaks of the band being laid out
    struct ItemSlot {
        QString field;
        int slot = -1;
        bool formatted = false;  // value, format and text hold the last text written
        QVariant value;
        QString format, text;
    };
    std::unordered_map<const Item*, ItemSlot> itemSlots_;
    std::deque<std::vector<Item*>> orders_;  // layoutItems' item order, per nesting depth
    std::size_t depth_ = 0;
    SubReport* streamed_ = nullptr;         // laid out after its band, straight to the sink
    double streamedX_ = 0, streamedY_ = 0;  // where it starts in the band
};

namespace {

// Equal texts; texts that share their characters are equal without a comparison (a kept
// copy shares them with the original until either changes).
bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// What a variant of type T holds, without a conversion.
template <typename T>
const T& held(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

// Whether formatValue writes `a` and `b` alike for certain: the same type and the same
// value to the bit (-0 and 0 apart, as NaN from itself), dates in the same time spec.
// Other types are never taken for alike.
bool formatsAlike(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.typeId()) {
    case QMetaType::UnknownType: return true;
    case QMetaType::Double:
        return std::bit_cast<std::uint64_t>(held<double>(a)) == std::bit_cast<std::uint64_t>(held<double>(b));
    case QMetaType::LongLong: return held<qlonglong>(a) == held<qlonglong>(b);
    case QMetaType::Int: return held<int>(a) == held<int>(b);
    case QMetaType::QString: return sameText(held<QString>(a), held<QString>(b));
    case QMetaType::QDateTime: {
        const QDateTime& x = held<QDateTime>(a);
        const QDateTime& y = held<QDateTime>(b);
        return x.timeSpec() == y.timeSpec() && (x.timeSpec() == Qt::UTC || x.timeSpec() == Qt::LocalTime)
               && x.isValid() == y.isValid() && x == y;
    }
    default: return false;
    }
}

}  // namespace

QString Runner::textOfItem(const Item& item, const QString& field, const QString& format)
{
    ItemSlot& c = itemSlots_[&item];
    if (c.slot < 0 || !sameText(c.field, field)) {
        c.field = field;
        c.slot = slotOf(field);
        c.formatted = false;
    }
    const QVariant& v = (*ctx_)[c.slot];
    if (!c.formatted || !sameText(c.format, format) || !formatsAlike(c.value, v)) {
        c.text = formatValue(v, format);
        c.value = v;
        c.format = format;
        c.formatted = true;
    }
    return c.text;
}

int Runner::slotOf(const QString& field)
{
    const QString key = field.toLower();
    auto it = slots_.constFind(key);
    if (it != slots_.constEnd())
        return it.value();
    const int slot = static_cast<int>(slotNames_.size());
    slots_.insert(key, slot);
    slotNames_.push_back(field);
    // Once rows come from a feed the pipeline is another thread's, and every field it has
    // is a slot already.
    const bool ask = pipe_ && !feed_;
    pipeIndex_.push_back(ask ? pipe_->fieldIndex(field) : -1);
    // A field first met mid-run reads as null in the records already taken.
    cur_.resize(slotNames_.size());
    prev_.resize(slotNames_.size());
    none_.resize(slotNames_.size());
    return slot;
}

void Runner::collectFields(const std::vector<std::unique_ptr<Item>>& items)
{
    for (const auto& item : items) {
        switch (item->kind()) {
        case ItemKind::DataField:
            if (auto* f = static_cast<DataField*>(item.get()); !f->field().isEmpty())
                slotOf(f->field());
            break;
        case ItemKind::Memo:
            if (auto* m = static_cast<Memo*>(item.get()); !m->field().isEmpty())
                slotOf(m->field());
            break;
        case ItemKind::Calc: {
            auto* c = static_cast<Calc*>(item.get());
            int level = -1;
            for (std::size_t g = 0; g < report_.groups_.size(); ++g)
                if (report_.groups_[g].get() == c->resetGroup())
                    level = static_cast<int>(g);
            calcs_.push_back({c, c->field().isEmpty() ? -1 : slotOf(c->field()), level});
            break;
        }
        case ItemKind::Region: collectFields(static_cast<Region*>(item.get())->items()); break;
        default: break;
        }
    }
}

void Runner::snapshot(std::vector<QVariant>& into)
{
    const std::size_t n = slotNames_.size();
    into.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        into[i] = pipeIndex_[i] >= 0 ? pipe_->valueAt(pipeIndex_[i]) : pipe_->value(slotNames_[i]);
}

QVariant Runner::valueOf(const QString& field)
{
    auto it = slots_.constFind(field.toLower());
    if (it != slots_.constEnd())
        return (*ctx_)[it.value()];
    if (feed_)
        return {};  // every field of the pipeline is a slot: the name is none of them
    return pipe_ && !pipe_->eof() ? pipe_->value(field) : QVariant();
}

bool Runner::step()
{
    switch (phase_) {
    case Phase::Start: {
        pipe_ = report_.pipeline_;
        report_.currentValue_ = [this](const QString& f) { return valueOf(f); };
        if (report_.beforePrint)
            report_.beforePrint(report_);
        // Every field the layout reads becomes a slot of the record snapshot.
        for (const auto& g : report_.groups_) {
            groupSlot_.push_back(g->breakField().isEmpty() ? -1 : slotOf(g->breakField()));
            collectFields(g->header().items());
            collectFields(g->footer().items());
        }
        for (Band* b :
             {&report_.title_, &report_.pageHeader_, &report_.detail_, &report_.summary_, &report_.pageFooter_})
            collectFields(b->items());
        if (setup_ && pipe_) {
            for (const QString& f : pipe_->fieldNames())
                slotOf(f);
            setup_->width = slotNames_.size();
            setup_->columns = pipeIndex_;
        }
        for (auto& c : calcs_)
            c.calc->value_ = 0;
        if (pipe_)
            pipe_->first();
        ctx_ = &none_;
        placeBand(report_.title_);
        phase_ = Phase::Rows;
        return true;
    }
    case Phase::Rows: {
        const int levels = static_cast<int>(report_.groups_.size());
        if (feed_ ? feed_->atEnd() : !pipe_ || pipe_->eof()) {
            if (hadRow_) {
                ctx_ = &prev_;
                for (int g = levels - 1; g >= 0; --g) {
                    placeBand(report_.groups_[g]->footer());
                    openGroups_ = g;
                }
            }
            phase_ = Phase::Summary;
            return true;
        }
        if (feed_)
            feed_->take(cur_, prev_);
        else
            snapshot(cur_);
        int level = levels;
        if (!hadRow_) {
            level = 0;
        } else {
            for (int g = 0; g < levels; ++g) {
                const int s = groupSlot_[g];
                if (s >= 0 && cur_[s] != prev_[s]) {
                    level = g;
                    break;
                }
            }
        }
        if (hadRow_ && level < levels) {
            ctx_ = &prev_;
            for (int g = levels - 1; g >= level; --g) {
                placeBand(report_.groups_[g]->footer());
                openGroups_ = g;
            }
        }
        for (auto& c : calcs_)
            if (c.resetLevel >= level)
                c.calc->value_ = 0;
        ctx_ = &cur_;
        for (int g = level; g < levels; ++g) {
            if (hadRow_ && report_.groups_[g]->startsNewPage())
                sink_.pageBreak();
            placeBand(report_.groups_[g]->header());
            openGroups_ = g + 1;
        }
        for (auto& c : calcs_) {
            if (c.calc->function() == Calc::Function::Count) {
                c.calc->value_ += 1;
            } else if (c.slot >= 0) {
                const QVariant& v = cur_[c.slot];
                if (v.isValid() && !v.isNull())
                    c.calc->value_ += v.toDouble();
            }
        }
        placeBand(report_.detail_);
        std::swap(prev_, cur_);
        ctx_ = &prev_;
        hadRow_ = true;
        if (!feed_)
            pipe_->next();
        return true;
    }
    case Phase::Summary:
        ctx_ = hadRow_ ? &prev_ : &none_;
        placeBand(report_.summary_);
        sink_.finish();
        phase_ = Phase::Done;
        report_.currentValue_ = nullptr;
        return false;
    case Phase::Done: return false;
    }
    return false;
}

SubReport* Runner::streamedSubReport(Band& band)
{
    if (!band.isDynamic())
        return nullptr;
    SubReport* sub = nullptr;
    // Only the lowest candidate can have nothing beneath it. Two at the same height rule each
    // other out in the check that follows, since an equal top counts as below.
    for (const auto& i : band.items())
        if (i->isVisible() && i->kind() == ItemKind::SubReport && i->stretches() && (!sub || i->top() > sub->top()))
            sub = static_cast<SubReport*>(i.get());
    if (!sub)
        return nullptr;
    for (const auto& i : band.items())
        if (i.get() != sub && i->isVisible() && i->top() >= sub->top())
            return nullptr;  // something prints below it: it must stay inside the band
    return sub;
}

void Runner::placeBand(Band& band)
{
    streamed_ = streamedSubReport(band);
    Laid laid = layoutBand(band);
    // Cleared before anything is placed: placing may open a page and lay out header bands through
    // this runner, and sub-reports in those have to stack inside their band.
    SubReport* sub = std::exchange(streamed_, nullptr);
    if (!sub || !band.isVisible()) {
        if (!laid.empty())
            sink_.place(std::move(laid));
        return;
    }
    // The band down to where the sub-report starts, then the sub-report's own bands.
    double bottom = streamedY_;
    // Items beside the sub-report may reach below its top, and its rows start under them. With the
    // sub-report at 20 and a label ending at 30, the band is 30 high.
    for (const LaidOp& o : laid.ops)
        bottom = std::max(bottom, static_cast<double>(o.op.y + std::max(0.0f, o.op.h)));
    laid.height = bottom;
    if (!laid.empty())
        sink_.place(std::move(laid));
    class ForwardSink : public Sink {
    public:
        ForwardSink(Sink& to, double x) : to_(to), x_(static_cast<float>(x)) {}
        void place(Laid&& band) override
        {
            for (LaidOp& o : band.ops)
                o.op.x += x_;
            to_.place(std::move(band));
        }
        void pageBreak() override { to_.pageBreak(); }
        // The child ends its run with finish(), but the outer report is still in the middle of its
        // own, so the pages must stay open.
        void finish() override {}

    private:
        Sink& to_;
        float x_;
    };
    ForwardSink forward(sink_, streamedX_);
    Runner child(sub->report(), forward, shared_);
    child.runAll();
    // The child cleared the callback of the report it ran. Setting ours again makes sure that
    // questions to this report reach this runner.
    report_.currentValue_ = [this](const QString& f) { return valueOf(f); };
}

Laid Runner::layoutBand(Band& band)
{
    Laid laid;
    // Runs before the visibility test, so the handler can show or hide the band for this record.
    if (band.beforePrint)
        band.beforePrint(band);
    if (!band.isVisible())
        return laid;
    // breaks_ points into the local result only during this layout; a sub-report stacked in the
    // band adds its page breaks there.
    std::vector<double>* outerBreaks = std::exchange(breaks_, &laid.breaks);
    const double h = layoutItems(band.items(), 0, 0, band.height(), laid.ops);
    breaks_ = outerBreaks;
    if (band.isDynamic()) {
        laid.height = h;
        laid.splittable = h > band.height() + kEpsilon;
    } else {
        laid.height = band.height();
        // A fixed band drops texts that start at or below its bottom. Lines, images and page
        // variables there are kept.
        std::erase_if(laid.ops, [&](const LaidOp& o) { return o.op.kind == Op::Text && o.op.y >= laid.height; });
    }
    return laid;
}

double Runner::layoutItems(const std::vector<std::unique_ptr<Item>>& items, double x0, double y0, double designHeight,
                           std::vector<LaidOp>& out)
{
    // Items in design order top to bottom; a stretching item pushes (or, hidden, pulls)
    // every item that starts below its design bottom. Bands are laid out once per record:
    // the order's storage is kept per nesting depth, and bands whose items already stand
    // top to bottom (most do) need no sort.
    if (orders_.size() <= depth_)
        orders_.resize(depth_ + 1);
    std::vector<Item*>& order = orders_[depth_];
    struct Depth {
        std::size_t& d;
        ~Depth() { --d; }
    } depth{++depth_};
    order.clear();
    for (const auto& i : items)
        order.push_back(i.get());
    auto above = [](const Item* a, const Item* b) { return a->top() < b->top(); };
    if (!std::is_sorted(order.begin(), order.end(), above))
        std::stable_sort(order.begin(), order.end(), above);

    struct Push {
        double designBottom;
        double delta;
    };
    std::vector<Push> pushes;
    auto shiftAt = [&](double designTop) {
        double shift = 0;
        bool any = false;
        for (const Push& p : pushes)
            if (p.designBottom <= designTop + kEpsilon) {
                shift = any ? std::max(shift, p.delta) : p.delta;
                any = true;
            }
        return shift;
    };

    double contentBottom = 0;
    for (Item* item : order) {
        const double shift = shiftAt(item->top());
        if (!item->isVisible()) {
            if (item->collapsesWhenHidden())
                pushes.push_back({item->top() + item->height(), shift - item->height()});
            continue;
        }
        const double h = layoutItem(*item, x0 + item->left(), y0 + item->top() + shift, out);
        if (item->stretches())
            pushes.push_back({item->top() + item->height(), shift + (h - item->height())});
        contentBottom = std::max(contentBottom, item->top() + shift + h);
    }
    return std::max(designHeight + shiftAt(designHeight), contentBottom);
}

void Runner::addText(std::vector<LaidOp>& out, const Item& item, double x, double y, double w, double h, QString text,
                     bool fit)
{
    if (text.isEmpty())
        return;
    LaidOp lo;
    lo.op.kind = Op::Text;
    lo.op.font = static_cast<std::uint8_t>(shared_.fontIndex(item));
    lo.op.flags = static_cast<std::uint16_t>(item.alignment() & Qt::AlignHorizontal_Mask);
    lo.op.x = static_cast<float>(x);
    lo.op.y = static_cast<float>(y);
    lo.op.w = static_cast<float>(w);
    lo.op.h = static_cast<float>(h);
    lo.text = std::move(text);
    if (fit && item.shrinksToFit()) {
        fitToBox(lo);
        if (lo.text.isEmpty())
            return;
    } else if (fit && item.cutsToFit()) {
        cutToWidth(lo.text, shared_, lo.op.font, w, Qt::Alignment::fromInt(lo.op.flags));
        if (lo.text.isEmpty())
            return;
    }
    out.push_back(std::move(lo));
}

void Runner::fitToBox(LaidOp& lo)
{
    const double box = lo.op.w;
    const int base = lo.op.font;
    const double width = shared_.widthsOf(base).width(lo.text);
    if (width <= box)
        return;
    // The size scaled by how much the text is too wide, rounded down to a step; a step
    // less each time rounding still leaves it too wide.
    const double size = shared_.doc->fonts[static_cast<std::size_t>(base)].pointSizeF();
    int chosen = base;
    if (size > 0 && box > 0) {
        const int below = static_cast<int>(std::ceil(size * kFitStepsPerPoint)) - 1;
        int steps = std::clamp(static_cast<int>(std::floor(size * kFitStepsPerPoint * box / width)), kFitMinSteps,
                               std::max(below, kFitMinSteps));
        for (; steps <= below; --steps) {
            const int f = shared_.resized(base, steps);
            if (f < 0)
                break;
            chosen = f;
            if (steps == kFitMinSteps || shared_.widthsOf(f).width(lo.text) <= box)
                break;
        }
    }
    if (chosen != base) {
        // Same baseline as at full size, so the text stays in line with its neighbours.
        const double drop = shared_.metrics[static_cast<std::size_t>(base)].ascent()
                            - shared_.metrics[static_cast<std::size_t>(chosen)].ascent();
        lo.op.font = static_cast<std::uint8_t>(chosen);
        lo.op.y += static_cast<float>(drop);
        lo.op.h = std::max(0.0f, lo.op.h - static_cast<float>(drop));
    }
    cutToWidth(lo.text, shared_, chosen, box, Qt::Alignment::fromInt(lo.op.flags));
}

double Runner::layoutItem(Item& item, double x, double y, std::vector<LaidOp>& out)
{
    const double w = item.width();
    const double h = item.height();
    switch (item.kind()) {
    case ItemKind::Label: addText(out, item, x, y, w, h, static_cast<Label&>(item).text()); return h;
    case ItemKind::DataField: {
        auto& f = static_cast<DataField&>(item);
        if (!f.field().isEmpty())
            addText(out, item, x, y, w, h, textOfItem(f, f.field(), f.displayFormat()));
        return h;
    }
    case ItemKind::Calc: {
        auto& c = static_cast<Calc&>(item);
        addText(out, item, x, y, w, h, formatValue(QVariant(c.value()), c.displayFormat()));
        return h;
    }
    case ItemKind::SystemVariable: {
        auto& v = static_cast<SystemVariable&>(item);
        const QDateTime& t = shared_.doc->printTime;
        using V = SystemVariable::Variable;
        if (v.variable() == V::PrintDate || v.variable() == V::PrintTime || v.variable() == V::PrintDateTime) {
            QString text = v.effectiveTemplate();
            text.replace(QStringLiteral("%3"), formatValue(QVariant(t.date().startOfDay()), {}));
            text.replace(QStringLiteral("%4"), formatValue(QVariant(t), QStringLiteral("hh:nn:ss")));
            addText(out, item, x, y, w, h, text);
        } else {
            const std::size_t before = out.size();
            addText(out, item, x, y, w, h, v.effectiveTemplate(), false);
            if (out.size() > before) {
                out.back().op.kind = Op::PageVariable;
                out.back().op.flags |= static_cast<std::uint16_t>(static_cast<int>(v.variable()) << 8);
            }
        }
        return h;
    }
    case ItemKind::Memo: {
        auto& m = static_cast<Memo&>(item);
        const QString text = m.field().isEmpty() ? m.text() : textOfItem(m, m.field(), {});
        const int font = shared_.fontIndex(item);
        const QFontMetricsF& fm = shared_.metrics[font];
        const QStringList lines = wrapText(text, fm, w, m.wordWrap(), m.charWrap());
        const double lineHeight = fm.height();
        int count = static_cast<int>(lines.size());
        if (!m.stretches()) {
            const int fit = std::max(1, static_cast<int>((h + kEpsilon) / lineHeight));
            count = std::min(count, fit);
        }
        for (int i = 0; i < count; ++i)
            addText(out, item, x, y + i * lineHeight, w, lineHeight, lines[i], false);
        return m.stretches() ? std::max(h, count * lineHeight) : h;
    }
    case ItemKind::Line: {
        auto& l = static_cast<Line&>(item);
        LaidOp lo;
        lo.op.kind = Op::Line;
        lo.op.offset = static_cast<std::uint32_t>(points(l.penWidth()) * 100.0);
        double x1 = x, y1 = y, dx = w, dy = 0;
        switch (l.position()) {
        case Line::Position::Top: break;
        case Line::Position::Bottom: y1 = y + h; break;
        case Line::Position::Left:
            dx = 0;
            dy = h;
            break;
        case Line::Position::Right:
            x1 = x + w;
            dx = 0;
            dy = h;
            break;
        }
        lo.op.x = static_cast<float>(x1);
        lo.op.y = static_cast<float>(y1);
        lo.op.w = static_cast<float>(dx);
        lo.op.h = static_cast<float>(dy);
        out.push_back(std::move(lo));
        return h;
    }
    case ItemKind::Image: {
        auto& im = static_cast<Image&>(item);
        if (im.image().isNull())
            return h;
        QRectF box(x, y, w, h);
        if (im.keepAspectRatio()) {
            QSizeF s = QSizeF(im.image().size()).scaled(box.size(), Qt::KeepAspectRatio);
            box = QRectF(QPointF(x + (w - s.width()) / 2, y + (h - s.height()) / 2), s);
        }
        LaidOp lo;
        lo.op.kind = Op::Image;
        lo.op.offset = static_cast<std::uint32_t>(shared_.doc->imageIndex(im.image()));
        lo.op.x = static_cast<float>(box.x());
        lo.op.y = static_cast<float>(box.y());
        lo.op.w = static_cast<float>(box.width());
        lo.op.h = static_cast<float>(box.height());
        out.push_back(std::move(lo));
        return h;
    }
    case ItemKind::Region: {
        auto& r = static_cast<Region&>(item);
        const double used = layoutItems(r.items(), x, y, h, out);
        return r.stretches() ? used : h;
    }
    case ItemKind::SubReport: {
        auto& s = static_cast<SubReport&>(item);
        if (&s == streamed_) {
            streamedX_ = x;
            streamedY_ = y;
            return 0;
        }
        // The child's bands stack inside the item, one under the other.
        // Its page breaks become forced breaks of the band that holds it.
        class StackSink : public Sink {
        public:
            StackSink(std::vector<LaidOp>& out, std::vector<double>* breaks, double x, double y)
                : out_(out), breaks_(breaks), x_(x), y_(y)
            {
            }
            void place(Laid&& band) override
            {
                for (LaidOp& o : band.ops) {
                    o.op.x += static_cast<float>(x_);
                    o.op.y += static_cast<float>(y_ + used);
                    out_.push_back(std::move(o));
                }
                if (breaks_)
                    for (double b : band.breaks)
                        breaks_->push_back(y_ + used + b);
                used += band.height;
            }
            void pageBreak() override
            {
                if (breaks_ && used > kEpsilon)
                    breaks_->push_back(y_ + used);
            }
            void finish() override {}
            double used = 0;

        private:
            std::vector<LaidOp>& out_;
            std::vector<double>* breaks_;
            double x_, y_;
        };
        StackSink stack(out, breaks_, x, y);
        Runner child(s.report(), stack, shared_);
        child.runAll();
        report_.currentValue_ = [this](const QString& f) { return valueOf(f); };
        return s.stretches() ? stack.used : h;
    }
    }
    return h;
}

}  // namespace detail

namespace {

using detail::Runner;

// Places bands on pages: page header at the top, page footer at the bottom, a band that
// does not fit goes to the next page, a grown band is split between its lines.
class PageSink : public Sink {
public:
    PageSink(Report& report, Document& doc) : report_(report), doc_(doc) {}
    void setRunner(Runner* r) { runner_ = r; }

    void place(Laid&& band) override
    {
        // Pages open only when something needs one, so a report whose title prints nothing starts
        // its first page with the first band that does.
        if (!open_)
            startPage();
        if (!band.breaks.empty()) {
            // A forced break inside the band (a sub-report's group): what lies above it is
            // placed as a band of its own, the rest starts a new page.
            std::sort(band.breaks.begin(), band.breaks.end());
            const double at = band.breaks.front();
            Laid head, tail;
            head.height = at;
            head.splittable = tail.splittable = band.splittable;
            tail.height = std::max(0.0, band.height - at);
            // With breaks at 100 and 250 in a band 300 high, the head is 100 high and the tail
            // 200, with its next break at 150. Breaks within the slack of the first merge with it,
            // so the tail has fewer each time and the recursion ends.
            for (LaidOp& o : band.ops) {
                if (o.op.y < at - kEpsilon) {
                    head.ops.push_back(std::move(o));
                } else {
                    o.op.y -= static_cast<float>(at);
                    tail.ops.push_back(std::move(o));
                }
            }
            for (std::size_t i = 1; i < band.breaks.size(); ++i)
                if (band.breaks[i] > at + kEpsilon)
                    tail.breaks.push_back(band.breaks[i] - at);
            place(std::move(head));
            pageBreak();
            place(std::move(tail));
            return;
        }
        for (;;) {
            // Each turn returns or moves to a new page. Directly after newPage the band is at the
            // top, where a turn always prints something, so the loop cannot run on without
            // progress.
            const double avail = bottom_ - y_;
            if (band.height <= avail + kEpsilon) {
                put(band.ops, y_);
                y_ += band.height;
                return;
            }
            const bool atTop = y_ <= bodyTop_ + kEpsilon;
            // Moving on helps only if the page already holds something. At the top, even an
            // unsplittable band is divided, as no later page offers more room.
            if (!band.splittable && !atTop) {
                newPage();
                continue;
            }
            // Split: what ends above the page bottom stays, the rest moves on.
            std::vector<LaidOp> fit, rest;
            for (LaidOp& o : band.ops) {
                const double bottom = o.op.y + std::max(0.0f, o.op.h);
                (bottom <= avail + kEpsilon ? fit : rest).push_back(std::move(o));
            }
            if (fit.empty() && !atTop) {
                band.ops = std::move(rest);
                newPage();
                continue;
            }
            if (fit.empty() || rest.empty()) {
                // Nothing more can be gained by moving on (a single item taller than a page,
                // or only blank space left): print what there is and fill the page.
                put(fit.empty() ? rest : fit, y_);
                y_ = bottom_;
                return;
            }
            put(fit, y_);
            // The rest starts at its highest op. With 200 left and lines of 15, 13 lines end at
            // 195; a band of 500 goes on with 305, its first line at 0.
            double origin = std::numeric_limits<double>::max();
            for (const LaidOp& o : rest)
                origin = std::min(origin, static_cast<double>(o.op.y));
            for (LaidOp& o : rest)
                o.op.y -= static_cast<float>(origin);
            band.ops = std::move(rest);
            band.height -= origin;
            newPage();
        }
    }

    void pageBreak() override
    {
        if (!open_)
            startPage();
        // A page holding only its headers counts as empty, so repeated breaks do not produce blank
        // pages.
        if (y_ > bodyTop_ + kEpsilon)
            newPage();
    }

    void finish() override
    {
        // A report that printed nothing still gets one page, with its header and footer.
        if (!open_)
            startPage();
        finishPage();
        doc_.complete = true;
    }

    // The page under construction is not counted; its ops and footer are still to come.
    int completedPages() const { return doc_.pageCount() - (open_ ? 1 : 0); }

private:
    void put(std::vector<LaidOp>& ops, double y)
    {
        Page& page = doc_.pages.back();
        for (LaidOp& o : ops) {
            Op op = o.op;
            op.x += static_cast<float>(report_.page().marginLeft);
            op.y += static_cast<float>(y);
            // Only these kinds refer to the page text. Lines and images use offset for the pen
            // width and the image index, which must not be overwritten here.
            if (op.kind == Op::Text || op.kind == Op::PageVariable) {
                op.offset = static_cast<std::uint32_t>(page.text.size());
                op.length = static_cast<std::uint32_t>(o.text.size());
                page.text += o.text;
            }
            page.ops.push_back(op);
        }
    }

    void startPage()
    {
        const PageSetup& ps = report_.page();
        doc_.pages.emplace_back();
        open_ = true;
        y_ = ps.marginTop;
        Band& footer = report_.pageFooter();
        // The footer's height is set aside now, though the footer itself is laid out only when the
        // page closes.
        bottom_ = ps.paperHeight - ps.marginBottom - (footer.isVisible() ? footer.height() : 0.0);
        Laid header = runner_->layoutBand(report_.pageHeader());
        put(header.ops, y_);
        y_ += header.height;
        // The groups that go on from the last page repeat their headers, when they ask to
        // (never more than half the page, so the body always has room).
        const auto& groups = report_.groups();
        for (int g = 0; g < runner_->openGroups() && g < static_cast<int>(groups.size()); ++g) {
            if (!groups[g]->reprintsHeader())
                continue;
            Laid again = runner_->layoutBand(groups[g]->header());
            // With the top margin at 50 and the body ending at 850, repeats must end by 450. The
            // first that does not fit ends the loop, so inner headers do not appear without the
            // outer one.
            if (y_ + again.height > ps.marginTop + (bottom_ - ps.marginTop) / 2)
                break;
            put(again.ops, y_);
            y_ += again.height;
        }
        // Set below the repeated headers, so a page with nothing else on it passes as empty in
        // place() and pageBreak().
        bodyTop_ = y_;
    }

    void finishPage()
    {
        const PageSetup& ps = report_.page();
        Band& footerBand = report_.pageFooter();
        // Laid out as the page closes, so its fields and totals show the record and values current
        // at that moment.
        Laid footer = runner_->layoutBand(footerBand);
        if (footerBand.isVisible())
            put(footer.ops, ps.paperHeight - ps.marginBottom - footerBand.height());
        Page& page = doc_.pages.back();
        page.ops.shrink_to_fit();
        page.text.squeeze();
        open_ = false;
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    Report& report_;
    Document& doc_;
    Runner* runner_ = nullptr;
    bool open_ = false;
    double y_ = 0, bottom_ = 0, bodyTop_ = 0;
};

}  // namespace

struct Generator::Impl {
    Report& report;
    std::shared_ptr<Document> doc = std::make_shared<Document>();
    Shared shared;
    PageSink sink;
    Runner runner;
    bool done = false;
    bool started = false;

    explicit Impl(Report& r) : report(r), shared{doc.get(), {}, {}, {}, {}}, sink(r, *doc), runner(r, sink, shared)
    {
        installFontSubstitutions();
        sink.setRunner(&runner);
        doc->pageSize = QSizeF(r.page().paperWidth, r.page().paperHeight);
        doc->printTime = QDateTime::currentDateTime();
        doc->title = r.documentName();
        doc->author = r.author();
        doc->subject = r.subject();
        doc->language = r.language();
    }
};

Generator::Generator(Report& report) : d(std::make_unique<Impl>(report)) {}
Generator::~Generator() = default;

bool Generator::step()
{
    if (d->done)
        return false;
    d->started = true;
    if (!d->runner.step())
        d->done = true;
    return !d->done;
}

// Stops at the first step that reaches the count. One step may finish several pages, for instance
// with a long sub-report, so more than asked for can be complete.
void Generator::runUntil(int pages)
{
    while (!d->done && d->sink.completedPages() < pages)
        step();
}

void Generator::run()
{
    while (step()) {
    }
}

namespace {
constexpr int kRowsBeforeThreads = 2000;
}

void Generator::runPipelined(const std::function<void(int)>& onPage, const std::function<void(int)>& onProgress)
{
    int handed = 0;  // pages given to onPage; on the layout thread while it runs
    auto flush = [&](bool progress) {
        for (; handed < d->sink.completedPages(); ++handed) {
            onPage(handed);
            if (progress && onProgress)
                onProgress(handed + 1);
        }
    };
    DataPipeline* pipe = d->report.pipeline();
    if (d->started || reportThreads() < 2 || !pipe || pipe->fieldNames().isEmpty()) {
        while (step())
            flush(true);
        flush(true);
        return;
    }

    RowFeed feed;
    struct Forget {
        Generator::Impl& d;
        ~Forget()
        {
            d.runner.prepareFeed(nullptr);
            d.runner.feedFrom(nullptr);
        }
    } forget{*d};
    d->runner.prepareFeed(&feed);
    // The start and the first rows on this thread: a short report is done before another
    // thread would have paid for itself (it measures its fonts afresh, rows and pages
    // cross over). The start runs the report's handlers and reads the pipeline's first row.
    for (int rows = 0; rows <= kRowsBeforeThreads && step(); ++rows)
        flush(true);
    if (d->done) {
        flush(true);
        return;
    }
    d->runner.feedFrom(&feed);
    referenceDevice();
    std::atomic<int> laidOut{0};
    std::mutex mutex;
    std::condition_variable ended;
    bool layoutEnded = false;
    std::exception_ptr layoutError;
    std::thread layout([&] {
        pthread_setname_np(pthread_self(), "report-layout");
        try {
            while (d->runner.step()) {
                flush(false);
                laidOut = handed;
            }
            flush(false);
            laidOut = handed;
        } catch (const RowFeed::Stopped&) {
            // The reader gave up; it has its own error to throw.
        } catch (...) {
            std::lock_guard lock(mutex);
            layoutError = std::current_exception();
        }
        feed.stop();
        {
            std::lock_guard lock(mutex);
            layoutEnded = true;
        }
        ended.notify_all();
    });
    // Whatever this thread meets, the layout thread is stopped and gone before it returns.
    struct Join {
        Generator::Impl& d;
        RowFeed& feed;
        std::thread& thread;
        ~Join()
        {
            feed.stop();
            if (thread.joinable())
                thread.join();
            d.done = true;
        }
    } join{*d, feed, layout};

    const std::size_t width = feed.width;
    const std::vector<int> columns = feed.columns;
    const std::size_t batchValues = width * RowFeed::kRowsPerBatch;
    RowFeed::Batch batch;
    batch.reserve(batchValues);
    bool taking = true;
    while (taking && !pipe->eof()) {
        for (int c : columns) {
            QStringView text;
            if (c >= 0 && pipe->textAt(c, text))
                batch.addText(text);
            else
                batch.add(c >= 0 ? pipe->valueAt(c) : QVariant());
        }
        pipe->next();
        if (batch.size() >= batchValues) {
            taking = feed.push(batch);
            batch.reserve(batchValues);
            if (onProgress)
                onProgress(laidOut);
        }
    }
    if (taking && (batch.empty() || feed.push(batch)))
        feed.close();
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return layoutEnded; }))
                break;
        }
        if (onProgress)
            onProgress(laidOut);
    }
    layout.join();
    if (layoutError)
        std::rethrow_exception(layoutError);
    if (onProgress)
        onProgress(handed);
}

bool Generator::finished() const { return d->done; }
int Generator::completedPages() const { return d->sink.completedPages(); }
Document& Generator::document() { return *d->doc; }
const Document& Generator::document() const { return *d->doc; }
// Shares ownership, so the document can be kept after the generator is gone.
std::shared_ptr<Document> Generator::sharedDocument() const { return d->doc; }

}  // namespace platform::report
