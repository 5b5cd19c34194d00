#include "platform/db/translation_cache.h"

#include "platform/db/sql/target.h"

#include <QHash>
#include <QStringList>

#include <list>
#include <mutex>

namespace platform::db {

namespace {

struct Key {
    sql::Dialect dialect;
    QByteArray catalogKey;
    QString text;
    QString binds;  // the known parameter kinds, as "NAME=S;NAME=N;" in name order
    bool operator==(const Key& o) const
    {
        return dialect == o.dialect && catalogKey == o.catalogKey && text == o.text && binds == o.binds;
    }
};

size_t qHash(const Key& k, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(k.dialect), k.catalogKey, k.text, k.binds);
}

// Only what the translation tells apart counts: text or number. Integer and Float are one
// kind, and a target that takes the text as it is (Oracle) does so whatever the kinds.
sql::BindTypes normalized(const sql::BindTypes& types, sql::Dialect dialect)
{
    sql::BindTypes out;
    if (sql::targetOf(dialect).passesText)
        return out;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value() == FieldType::String)
            out.insert(it.key(), FieldType::String);
        else if (it.value() == FieldType::Integer || it.value() == FieldType::Float)
            out.insert(it.key(), FieldType::Float);
    }
    return out;
}

QString signature(const sql::BindTypes& types)
{
    QStringList names = types.keys();
    names.sort();
    QString s;
    for (const QString& n : names)
        s += n + (types.value(n) == FieldType::String ? QLatin1String("=S;") : QLatin1String("=N;"));
    return s;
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
    return cachedTranslation(text, dialect, catalogKey, catalog, sql::BindTypes());
}

std::shared_ptr<const sql::Translation> cachedTranslation(const QString& text, sql::Dialect dialect,
                                                          const QByteArray& catalogKey, const sql::Catalog& catalog,
                                                          const sql::BindTypes& bindTypes)
{
    Cache& c = cache();
    const sql::BindTypes types = normalized(bindTypes, dialect);
    Key key{dialect, catalogKey, text, signature(types)};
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
    auto translation = std::make_shared<const sql::Translation>(sql::translate(text, dialect, catalog, types));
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
