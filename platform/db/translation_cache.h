#pragma once
// Process-wide cache of translated statements. The module runs the same few statement
// texts over and over (lookups, helpers, every print); each is parsed once per dialect
// and catalog shape.

#include "platform/db/sql/translator.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace platform::db {

struct TranslationCacheStats {
    std::size_t hits = 0;
    std::size_t misses = 0;  // translations actually run
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// The translation of `text` for `dialect` against a catalog whose shape `catalogKey`
// identifies (two catalogs with the same key must answer alike). Translates on a miss;
// a translation error is not cached.
std::shared_ptr<const sql::Translation> cachedTranslation(const QString& text, sql::Dialect dialect,
                                                          const QByteArray& catalogKey, const sql::Catalog& catalog);

// The same for a statement whose parameters will be bound with values of the given
// kinds (see sql::BindTypes): each combination of kinds has its own translation.
std::shared_ptr<const sql::Translation> cachedTranslation(const QString& text, sql::Dialect dialect,
                                                          const QByteArray& catalogKey, const sql::Catalog& catalog,
                                                          const sql::BindTypes& bindTypes);

TranslationCacheStats translationCacheStats();
void setTranslationCacheCapacity(std::size_t entries);  // least recently used entries go first
void clearTranslationCache();

}  // namespace platform::db
