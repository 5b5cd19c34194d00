// Fuzz target over the Oracle-dialect translator and the SQLite runtime.
//
// An input is one Oracle statement as UTF-8 text. It is translated for SQLite and run on
// an in-memory plant (fuzz_plant.h) with values bound for its parameters, with a time
// budget and a row limit; it is also translated for PostgreSQL (text only). A statement
// refused with the engine's error (platform::db::Error: a syntax error, an unsupported
// construct, an Oracle error raised by the runtime, a cancelled run) is an ordinary
// outcome. A crash, a sanitizer report, any other exception, or an input that runs past
// libFuzzer's -timeout is a finding.
//
// Environment:
//   KORVO_FUZZ_STRICT=1   also a finding: a statement the translator accepted whose SQLite
//                         text SQLite cannot parse (syntax error, parser stack overflow,
//                         too many arguments, expression tree too large).
//   KORVO_FUZZ_VERBOSE=1  print each input's outcome (for replaying a few inputs by hand).

#include "fuzz_plant.h"
#include "sql_mutator.h"

#include "platform/db/error.h"
#include "platform/db/sql/translator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <random>

namespace {

using korvo_fuzz::FuzzPlant;
using platform::db::FieldType;
namespace sql = platform::db::sql;

constexpr std::size_t kMaxInput = 1 << 20;
constexpr auto kRunBudget = std::chrono::milliseconds(250);
constexpr int kMaxRows = 1000;

bool g_strict = false;
bool g_verbose = false;

FuzzPlant& plant()
{
    static FuzzPlant p;
    return p;
}

// Kinds of the bound values, varied by input: a number, a text or a NULL per parameter.
sql::BindTypes bindKinds(const QStringList& names, const uint8_t* data, size_t size)
{
    unsigned h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    static const FieldType kinds[] = {FieldType::Float, FieldType::String, FieldType::Unknown};
    sql::BindTypes out;
    for (int i = 0; i < names.size(); ++i)
        out.insert(names[i], kinds[(h >> (i % 16)) % 3]);
    return out;
}

bool isTextRejectedBySqlite(const QString& message)
{
    static const char* const marks[] = {"syntax error",       "parser stack overflow",
                                        "too many arguments", "Expression tree is too large",
                                        "incomplete input",   "unrecognized token"};
    for (const char* m : marks)
        if (message.contains(QLatin1String(m)))
            return true;
    return false;
}

[[noreturn]] void finding(const char* what, const QString& detail)
{
    std::fprintf(stderr, "\n*** korvo fuzz finding: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

void verbose(const char* stage, const QString& text)
{
    if (g_verbose)
        std::fprintf(stderr, "[%s] %s\n", stage, text.left(300).toUtf8().constData());
}

void runOne(const QString& oracle, const uint8_t* data, size_t size)
{
    QStringList names;
    try {
        names = sql::parameterNames(oracle);
    } catch (const platform::db::Error& e) {
        verbose("parameters refused", e.message());
        return;
    }
    const sql::BindTypes kinds = bindKinds(names, data, size);

    sql::Translation translation;
    bool translated = false;
    try {
        translation = sql::translate(oracle, sql::Dialect::SQLite, plant().catalog(), kinds);
        translated = true;
    } catch (const platform::db::Error& e) {
        verbose("refused", e.message());
    }
    if (translated) {
        try {
            plant().run(translation, kinds, kRunBudget, kMaxRows);
            verbose("ran", translation.sql);
        } catch (const platform::db::Error& e) {
            verbose("run failed", e.message());
            if (g_strict && !e.message().startsWith(QLatin1String("ORA-")) && isTextRejectedBySqlite(e.message()))
                finding("the translator accepted a statement whose SQLite text SQLite cannot parse",
                        e.message() + QStringLiteral("\n--- SQLite text:\n") + translation.sql);
        }
    }

    try {
        (void)sql::translate(oracle, sql::Dialect::PostgreSQL, plant().catalog(), kinds);
    } catch (const platform::db::Error& e) {
        verbose("refused for PostgreSQL", e.message());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    static QCoreApplication app(qtArgc, qtArgv);
    g_strict = std::getenv("KORVO_FUZZ_STRICT") && std::strcmp(std::getenv("KORVO_FUZZ_STRICT"), "1") == 0;
    g_verbose = std::getenv("KORVO_FUZZ_VERBOSE") && std::strcmp(std::getenv("KORVO_FUZZ_VERBOSE"), "1") == 0;
    plant();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return -1;
    const QString oracle = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        runOne(oracle, data, size);
    } catch (const std::exception& e) {
        finding("an exception other than the engine's error left the engine", QString::fromUtf8(e.what()));
    } catch (...) {
        finding("an exception of unknown type left the engine", oracle.left(200));
    }
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::mt19937 rng(seed);
    // One input in four takes libFuzzer's own byte mutations (they reach the lexer's
    // corners: stray quotes, comment ends, bytes that are no UTF-8).
    if (rng() % 4 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::string text(reinterpret_cast<const char*>(data), size);
    const int rounds = 1 + static_cast<int>(rng() % 3);
    bool changed = false;
    for (int i = 0; i < rounds; ++i)
        changed |= korvo_fuzz::mutateSql(text, maxSize, rng);
    if (!changed || text.size() > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed)
{
    std::mt19937 rng(seed);
    const std::string result = korvo_fuzz::crossOverSql(std::string(reinterpret_cast<const char*>(data1), size1),
                                                        std::string(reinterpret_cast<const char*>(data2), size2),
                                                        maxOutSize, rng);
    const size_t n = std::min(result.size(), maxOutSize);
    std::memcpy(out, result.data(), n);
    return n;
}
