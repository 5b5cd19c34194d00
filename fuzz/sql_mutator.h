#pragma once
// Structure-aware mutation of Oracle statements for the translator fuzz target.
//
// Byte flips mostly break a statement in the lexer; these mutations work on tokens, so the
// result usually still parses and reaches the analyzer, the emitter and the runtime:
// replace or insert a keyword, function, operator or literal the dialect knows; drop or
// copy a run of tokens; wrap an operand in a function call, a CASE, a DECODE or a scalar
// subquery; grow an operand into a deep shape (nesting) or a long flat chain of +, AND,
// OR or ||; splice a run of tokens from another input of the corpus.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvo_fuzz {

struct SqlToken {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte
    enum Kind { Word, Number, String, Quoted, Bind, Symbol, Space } kind = Symbol;
};

// Splits the text into rough tokens (never fails: any byte becomes a symbol token).
std::vector<SqlToken> sqlTokens(const std::string& text);

// The words and symbols mutations insert (also written as the libFuzzer dictionary).
const std::vector<std::string>& sqlDictionary();

// One mutation of `text`; the result is at most maxSize bytes. Returns false when no
// token mutation applied (the caller then falls back to libFuzzer's byte mutations).
bool mutateSql(std::string& text, std::size_t maxSize, std::mt19937& rng);

// Inserts a run of tokens of `other` into `text` at a token boundary.
std::string crossOverSql(const std::string& text, const std::string& other, std::size_t maxSize, std::mt19937& rng);

}  // namespace korvo_fuzz
