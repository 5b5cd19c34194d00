#pragma once
// Fetched rows, kept compact: a tag byte and an 8-byte payload per cell, text and blobs as
// UTF-8 / raw bytes beside them. A result of a million rows then costs tens of megabytes
// instead of hundreds, and no allocation per row or per text. Values are built only for
// the cells that are read.
//
// The store is the CellSink a driver's cursor writes a row into (Cursor::fetchCells);
// a dataset keeps one per open result and reads its cells back by row and column.

#include "platform/db/driver.h"
#include "platform/db/error.h"
#include "platform/db/value.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::db {

// Memory of one result, handed out in order and freed all at once with the result.
// Small results live in small malloc'ed blocks; a large one gets blocks of whole 2 MB
// pages, so filling it costs one page fault per 2 MB instead of one per 4 KB (writing a
// million rows into fresh 4 KB pages costs more than reading them from SQLite). Blocks of
// moderate size go back to a small process-wide reserve when the result closes, for the
// next result (see row_store.cpp).
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();

    // `n` bytes aligned to `align` (a power of two), valid until the pool goes.
    char* take(std::size_t n, std::size_t align)
    {
        auto p = (cur_ + (align - 1)) & ~static_cast<std::uintptr_t>(align - 1);
        if (cur_ == 0 || p + n > end_) {
            // A very large piece (a big blob) gets a block of its own; the current one stays.
            if (n > kMaxBlock / 2)
                return static_cast<char*>(allocate(n).base);
            const Block b = allocate(std::max(n, next_));
            next_ = std::min(next_ * 2, kMaxBlock);
            cur_ = reinterpret_cast<std::uintptr_t>(b.base);
            end_ = cur_ + b.size;
            p = (cur_ + (align - 1)) & ~static_cast<std::uintptr_t>(align - 1);
        }
        cur_ = p + n;
        return reinterpret_cast<char*>(p);
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static constexpr std::size_t kMaxBlock = std::size_t(16) << 20;
    struct Block {
        void* base;
        std::size_t size;
        bool mapped;
    };

    Block allocate(std::size_t n);
    static void release(const Block& b);

    std::vector<Block> blocks_;
    std::uintptr_t cur_ = 0;
    std::uintptr_t end_ = 0;
    std::size_t next_ = std::size_t(32) << 10;
};

// The rows of one result. A row is written between beginRow() and commitRow() (or
// abortRow() when it did not come), every cell of it once; rows() counts the committed
// ones, which load() and get() read by 0-based row and column.
class RowStore final : public CellSink {
public:
    explicit RowStore(int columns) : ncols_(static_cast<std::size_t>(columns)) {}

    long long rows() const { return count_; }

    // Chunks are allocated whole when created, so writing a row is only stores.
    void beginRow()
    {
        if (static_cast<long long>(chunks_.size()) * kChunkRows <= count_) {
            const std::size_t cells = static_cast<std::size_t>(kChunkRows) * ncols_;
            chunks_.push_back(
                {reinterpret_cast<std::uint8_t*>(pool_.take(cells, 1)),
                 reinterpret_cast<std::uint64_t*>(pool_.take(cells * sizeof(std::uint64_t), alignof(std::uint64_t)))});
        }
        w_ = chunks_.back();
        base_ = static_cast<std::size_t>(count_ % kChunkRows) * ncols_;
    }
    void commitRow() { ++count_; }
    // A row that did not come is left as it was: it lies beyond the count and is never read.
    void abortRow() {}

    void null(int col) override { put(base_ + static_cast<std::size_t>(col), Null, 0); }
    void integer(int col, std::int64_t v) override
    {
        put(base_ + static_cast<std::size_t>(col), Int, std::bit_cast<std::uint64_t>(v));
    }
    void number(int col, double v) override
    {
        put(base_ + static_cast<std::size_t>(col), Float, std::bit_cast<std::uint64_t>(v));
    }
    void dateTime(int col, double d) override
    {
        put(base_ + static_cast<std::size_t>(col), Days, std::bit_cast<std::uint64_t>(d));
    }
    void text(int col, const char* p, std::size_t n) override
    {
        put(base_ + static_cast<std::size_t>(col), Text, append(p, n));
    }
    void blob(int col, const char* p, std::size_t n) override
    {
        put(base_ + static_cast<std::size_t>(col), Bytes, append(p, n));
    }
    void decimal(int col, const char* p, std::size_t n) override
    {
        put(base_ + static_cast<std::size_t>(col), Exact, append(p, n));
    }

    // Refills `into` with a cell, in place (see Value::assignText). `spare`, when given,
    // keeps the text buffer of a column whose cell is not a text on this row, for its next text.
    void load(long long row, int col, Value& into, Value* spare = nullptr) const
    {
        const auto r = static_cast<std::size_t>(row);
        const Chunk& c = chunks_[r / kChunkRows];
        const std::size_t at = (r % kChunkRows) * ncols_ + static_cast<std::size_t>(col);
        const std::uint64_t x = c.cells[at];
        const Tag tag = static_cast<Tag>(c.tags[at]);
        if (spare && (tag == Text) != into.isText() && (tag != Text || spare->isText()))
            std::swap(into, *spare);
        switch (tag) {
        case Int: into.assignInteger(std::bit_cast<std::int64_t>(x)); return;
        case Float: into.assignNumber(std::bit_cast<double>(x)); return;
        case Days: into.assignDateTime(std::bit_cast<double>(x)); return;
        case Text: {
            const auto [p, n] = bytes(x);
            into.assignText(p, n);
            return;
        }
        case Bytes: {
            const auto [p, n] = bytes(x);
            into.assignBlob(p, n);
            return;
        }
        case Exact: {
            const auto [p, n] = bytes(x);
            into.assignExactNumber(p, n);
            return;
        }
        default: into.assignNull(); return;
        }
    }

    Value get(long long row, int col) const
    {
        Value v;
        load(row, col, v);
        return v;
    }

    // A cached edit: the new value replaces the cell (an edited text is kept beside the
    // others). A row being written meanwhile is not disturbed.
    void set(long long row, int col, const Value& v);

private:
    enum Tag : std::uint8_t { Null, Int, Float, Text, Days, Bytes, Exact };
    static constexpr long long kChunkRows = 1024;

    // Left uninitialised on purpose: every cell of a row is written before it is read.
    struct Chunk {
        std::uint8_t* tags;
        std::uint64_t* cells;
    };

    void put(std::size_t at, Tag tag, std::uint64_t payload)
    {
        w_.tags[at] = tag;
        w_.cells[at] = payload;
    }
    // Bytes are kept behind their length; the payload is their address.
    std::uint64_t append(const char* p, std::size_t n)
    {
        if (n > 0xffffffffu)
            throw Error(ErrorCode::General,
                        QStringLiteral("Valor grande demais para o conjunto de dados (%1 bytes).").arg(n));
        char* at = pool_.take(sizeof(std::uint32_t) + n, 1);
        const auto len = static_cast<std::uint32_t>(n);
        std::memcpy(at, &len, sizeof len);
        if (n)
            std::memcpy(at + sizeof len, p, n);
        return reinterpret_cast<std::uintptr_t>(at);
    }
    static std::pair<const char*, qsizetype> bytes(std::uint64_t payload)
    {
        const auto* at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(payload));
        std::uint32_t len;
        std::memcpy(&len, at, sizeof len);
        return {at + sizeof len, static_cast<qsizetype>(len)};
    }

    std::size_t ncols_;
    BlockPool pool_;
    std::vector<Chunk> chunks_;
    long long count_ = 0;
    // The row being written.
    Chunk w_{nullptr, nullptr};
    std::size_t base_ = 0;
};

}  // namespace platform::db
