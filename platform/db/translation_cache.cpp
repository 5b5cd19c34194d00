#include "platform/db/translation_cache.h"

#include <QHash>

#include <list>
#include <mutex>

namespace platform::db {

namespace {

struct Key {
    sql::Dialect dialect;
    QByteArray catalogKey;
    QString text;
    bool operator==(const Key& o) const
    {
        return dialect == o.dialect && catalogKey == o.catalogKey && text == o.text;
    }
};

size_t qHash(const Key& k, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(k.dialect), k.catalogKey, k.text);
}

struct Cache {
    using Entry = std::pair<Key, std::shared_ptr<const sql::Translation>>;
    std::mutex mutex;
    std::list<Entry> lru;  // most recently used first
    QHash<Key, std::list<Entry>::iterator> index;
    std::size_t capacity = 512;
    std::size_t hits = 0;
    std::size_t misses = 0;

    void trim()
    {
        while (lru.size() > capacity) {
            index.remove(lru.back().first);
            lru.pop_back();
        }
    }
};

Cache& cache()
{
    static Cache* c = new Cache;
    return *c;
}

}  // namespace

std::shared_ptr<const sql::Translation> cachedTranslation(const QString& text, sql::Dialect dialect,
                                                          const QByteArray& catalogKey, const sql::Catalog& catalog)
{
    Cache& c = cache();
    Key key{dialect, catalogKey, text};
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.index.find(key); it != c.index.end()) {
            c.lru.splice(c.lru.begin(), c.lru, it.value());
            ++c.hits;
            return it.value()->second;
        }
        ++c.misses;
    }
    // Translated outside the lock: the catalog may run statements of its own.
    auto translation = std::make_shared<const sql::Translation>(sql::translate(text, dialect, catalog));
    std::lock_guard lock(c.mutex);
    if (auto it = c.index.find(key); it != c.index.end())
        return it.value()->second;
    c.lru.emplace_front(std::move(key), translation);
    c.index.insert(c.lru.front().first, c.lru.begin());
    c.trim();
    return translation;
}

TranslationCacheStats translationCacheStats()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return {c.hits, c.misses, c.lru.size(), c.capacity};
}

void setTranslationCacheCapacity(std::size_t entries)
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.capacity = entries < 1 ? 1 : entries;
    c.trim();
}

void clearTranslationCache()
{
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.lru.clear();
    c.index.clear();
    c.hits = 0;
    c.misses = 0;
}

}  // namespace platform::db
