#include "platform/db/sql/lexer.h"

#include "platform/db/sql/diagnostics.h"

namespace platform::db::sql {

namespace {

QString at(const SourcePos& pos) { return QStringLiteral(" (linha %1, coluna %2)").arg(pos.line).arg(pos.column); }

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }

bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

class Lexer {
public:
    explicit Lexer(const QString& text) : s_(text) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        out.reserve(static_cast<size_t>(s_.size() / 4 + 8));
        for (;;) {
            skipBlanks();
            Token t;
            t.pos = pos_;
            t.offset = i_;
            if (i_ >= s_.size()) {
                t.kind = TokenKind::End;
                out.push_back(t);
                return out;
            }
            const QChar c = s_[i_];
            if (c == u'\'') {
                t.kind = TokenKind::String;
                t.text = readString(t.pos);
            } else if (c == u'"') {
                t.kind = TokenKind::Identifier;
                t.quoted = true;
                t.text = readQuoted(t.pos);
            } else if (c.isDigit() || (c == u'.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
                t.kind = TokenKind::Number;
                t.text = readNumber();
            } else if (isIdentStart(c)) {
                t.kind = TokenKind::Identifier;
                const int start = i_;
                while (i_ < s_.size() && isIdentPart(s_[i_]))
                    advance();
                t.text = s_.mid(start, i_ - start);
                t.text = std::move(t.text).toUpper();
            } else if (c == u':' && i_ + 1 < s_.size() && s_[i_ + 1] != u'=') {
                advance();
                t.kind = TokenKind::Bind;
                if (i_ < s_.size() && s_[i_] == u'"') {
                    t.text = readQuoted(pos_);
                } else if (i_ < s_.size() && (isIdentPart(s_[i_]))) {
                    const int start = i_;
                    while (i_ < s_.size() && isIdentPart(s_[i_]))
                        advance();
                    t.text = s_.mid(start, i_ - start).toUpper();
                } else {
                    throwSyntax(t.pos, QStringLiteral("nome de parâmetro esperado após ':'"));
                }
            } else {
                t.kind = TokenKind::Symbol;
                t.text = readSymbol(t.pos);
            }
            t.length = i_ - t.offset;
            out.push_back(std::move(t));
        }
    }

private:
    void advance()
    {
        if (s_[i_] == u'\n') {
            ++pos_.line;
            pos_.column = 1;
        } else {
            ++pos_.column;
        }
        ++i_;
    }

    void skipBlanks()
    {
        for (;;) {
            while (i_ < s_.size() && s_[i_].isSpace())
                advance();
            if (i_ + 1 < s_.size() && s_[i_] == u'-' && s_[i_ + 1] == u'-') {
                while (i_ < s_.size() && s_[i_] != u'\n')
                    advance();
                continue;
            }
            if (i_ + 1 < s_.size() && s_[i_] == u'/' && s_[i_ + 1] == u'*') {
                const SourcePos start = pos_;
                advance();
                advance();
                for (;;) {
                    if (i_ >= s_.size())
                        throwSyntax(start, QStringLiteral("comentário não terminado"));
                    if (s_[i_] == u'*' && i_ + 1 < s_.size() && s_[i_ + 1] == u'/') {
                        advance();
                        advance();
                        break;
                    }
                    advance();
                }
                continue;
            }
            return;
        }
    }

    QString readString(const SourcePos& start)
    {
        QString out;
        advance();  // opening quote
        for (;;) {
            if (i_ >= s_.size())
                throwSyntax(start, QStringLiteral("literal de texto não terminado"));
            if (s_[i_] == u'\'') {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
                    out += u'\'';
                    advance();
                    advance();
                    continue;
                }
                advance();
                return out;
            }
            refuseNul();
            out += s_[i_];
            advance();
        }
    }

    // Neither target takes a character 0 in a statement's text (SQLite's parser and the
    // server's protocol end the text there): a literal or a name holding one is refused,
    // never cut short. A value with one travels as a bound parameter.
    void refuseNul() const
    {
        if (s_[i_] == QChar(u'\0'))
            throwSyntax(pos_, QStringLiteral("caractere nulo (código 0) no texto da instrução"));
    }

    QString readQuoted(const SourcePos& start)
    {
        advance();
        const int begin = i_;
        while (i_ < s_.size() && s_[i_] != u'"') {
            refuseNul();
            advance();
        }
        if (i_ >= s_.size())
            throwSyntax(start, QStringLiteral("identificador entre aspas não terminado"));
        QString out = s_.mid(begin, i_ - begin);
        advance();
        if (out.isEmpty())
            throwSyntax(start, QStringLiteral("identificador vazio"));
        return out;
    }

    QString readNumber()
    {
        const int start = i_;
        while (i_ < s_.size() && s_[i_].isDigit())
            advance();
        if (i_ < s_.size() && s_[i_] == u'.' && !(i_ + 1 < s_.size() && s_[i_ + 1] == u'.')) {
            advance();
            while (i_ < s_.size() && s_[i_].isDigit())
                advance();
        }
        if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            int j = i_ + 1;
            if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-'))
                ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                while (i_ < j)
                    advance();
                while (i_ < s_.size() && s_[i_].isDigit())
                    advance();
            }
        }
        return s_.mid(start, i_ - start);
    }

    QString readSymbol(const SourcePos& start)
    {
        static const char* const two[] = {"||", "<>", "!=", "^=", ">=", "<=", ":=", "=>"};
        if (i_ + 1 < s_.size()) {
            for (const char* t : two) {
                if (s_[i_] == QLatin1Char(t[0]) && s_[i_ + 1] == QLatin1Char(t[1])) {
                    advance();
                    advance();
                    return QString::fromLatin1(t, 2);
                }
            }
        }
        const QChar c = s_[i_];
        static const QString singles = QStringLiteral("(),.;*+-/=<>@");
        if (!singles.contains(c))
            throwSyntax(start, QStringLiteral("caractere inesperado '%1'").arg(c));
        advance();
        return QString(c);
    }

    const QString& s_;
    int i_ = 0;
    SourcePos pos_;
};

}  // namespace

void throwSyntax(const SourcePos& pos, const QString& what)
{
    throw TranslationError(ErrorCode::SqlSyntax, QStringLiteral("erro de sintaxe: ") + what + at(pos), pos.line,
                           pos.column);
}

void throwUnsupported(const SourcePos& pos, const QString& what)
{
    throw TranslationError(ErrorCode::Unsupported, QStringLiteral("construção não suportada: ") + what + at(pos),
                           pos.line, pos.column);
}

void throwTooComplex(const SourcePos& pos, const QString& what)
{
    throw TranslationError(ErrorCode::Unsupported, QStringLiteral("instrução complexa demais: ") + what + at(pos),
                           pos.line, pos.column);
}

void throwOracle(const SourcePos& pos, const QString& oraText)
{
    throw TranslationError(ErrorCode::SqlSyntax, oraText + at(pos), pos.line, pos.column);
}

std::vector<Token> tokenize(const QString& text) { return Lexer(text).run(); }

}  // namespace platform::db::sql
