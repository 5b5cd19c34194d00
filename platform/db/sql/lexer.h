#pragma once
// Tokens of the Oracle dialect the module writes.

#include <QString>

#include <vector>

namespace platform::db::sql {

struct SourcePos {
    int line = 1;
    int column = 1;
};

enum class TokenKind {
    Identifier,  // text folded to upper case unless quoted
    String,      // text without the quotes, '' already collapsed
    Number,      // text as written
    Bind,        // :NAME or :1 (text = upper-cased name)
    Symbol,      // operators and punctuation: ( ) , . ; * + - / = <> != ^= < > <= >= || := @
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    bool quoted = false;  // identifier written in double quotes
    SourcePos pos;
    int offset = 0;  // in the source text
    int length = 0;

    bool isSymbol(const char* s) const { return kind == TokenKind::Symbol && text == QLatin1String(s); }
    // An unquoted identifier equal to the keyword (keywords are given in upper case).
    bool isKeyword(const char* kw) const
    {
        return kind == TokenKind::Identifier && !quoted && text == QLatin1String(kw);
    }
};

// Splits the text into tokens, skipping blanks and comments. Throws TranslationError
// (SqlSyntax) on an unterminated literal or comment and on characters the dialect has not.
std::vector<Token> tokenize(const QString& text);

}  // namespace platform::db::sql
