#include "sql_mutator.h"

#include <algorithm>
#include <cctype>

namespace korvo_fuzz {

namespace {

bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }

bool isWordPart(unsigned char c) { return isWordStart(c) || std::isdigit(c) || c == '$' || c == '#'; }

std::size_t pick(std::mt19937& rng, std::size_t n)
{
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

template <typename T>
const T& pickOf(std::mt19937& rng, const std::vector<T>& items)
{
    return items[pick(rng, items.size())];
}

// Wrappers of an operand X (every X is the same operand).
const std::vector<std::string>& wrappers()
{
    static const std::vector<std::string> w = {
        "(X)",
        "NVL(X, 0)",
        "NVL(X, X)",
        "NVL2(X, X, NULL)",
        "COALESCE(X, NULL, X)",
        "NULLIF(X, X)",
        "DECODE(X, 1, X, NULL, 0, X)",
        "DECODE(X, NULL, 'nulo', X)",
        "CASE WHEN X IS NULL THEN X ELSE X END",
        "CASE X WHEN 1 THEN X ELSE NULL END",
        "(SELECT X FROM DUAL)",
        "(SELECT MAX(X) FROM DUAL)",
        "TO_CHAR(X)",
        "TO_CHAR(X, '999G990D999')",
        "TO_CHAR(X, 'FM0000')",
        "TO_CHAR(X, 'DD/MM/YYYY HH24:MI:SS')",
        "TO_CHAR(X, 'DDMMYY')",
        "TO_NUMBER(X)",
        "TO_DATE(X, 'DD/MM/YYYY')",
        "TO_DATE(X)",
        "UPPER(X)",
        "LOWER(X)",
        "INITCAP(X)",
        "SUBSTR(X, -2, 3)",
        "SUBSTR(X, 1, 100)",
        "INSTR(X, '1', -1, 2)",
        "LENGTH(X)",
        "TRIM(X)",
        "LTRIM(X)",
        "RTRIM(X, ' 0')",
        "LPAD(X, 10, '0')",
        "RPAD(X, 5)",
        "REPLACE(X, '1', '')",
        "CONCAT(X, X)",
        "X || 'ØØØØ'",
        "X || X",
        "TRUNC(X)",
        "TRUNC(X, 'MM')",
        "ROUND(X, 2)",
        "ROUND(X)",
        "MOD(X, 0)",
        "ABS(X)",
        "SIGN(X)",
        "CEIL(X)",
        "FLOOR(X)",
        "SQRT(X)",
        "POWER(X, 2)",
        "CHR(X)",
        "-X",
        "X + 1",
        "X - X",
        "X * 1.5",
        "X / 0",
        "X / 3",
        "ADD_MONTHS(X, 1)",
        "LAST_DAY(X)",
        "MONTHS_BETWEEN(X, X)",
        "GREATEST(X, X)",
        "LEAST(X, 1)",
        "SUM(X)",
        "MAX(X)",
        "MIN(X)",
        "AVG(X)",
        "COUNT(X)",
        "COUNT(DISTINCT X)",
        "ROW_NUMBER() OVER (ORDER BY X)",
        "RANK() OVER (PARTITION BY X ORDER BY X DESC)",
        "KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE(1, X)",
        "KORVO.PERMISSAO_EMPRESA(X)",
        "CAST(X AS NUMBER(5,2))",
        "CAST(X AS VARCHAR2(3))",
        "CAST(X AS CHAR(4 CHAR))",
        "CAST(X AS DATE)",
        "TRIM(LEADING '0' FROM X)",
        "TRIM(X FROM X)",
        "NEXT_DAY(X, 'MON')",
        "BITAND(X, 3)",
        "NANVL(X, 0)",
        "REMAINDER(X, 4)",
        "LENGTHB(X)",
        "SUBSTRB(X, 2, 3)",
        "REGEXP_SUBSTR(X, '[0-9]+', 1, 2, 'i', 0)",
        "REGEXP_INSTR(X, '(a|b)$', 1, 1, 1, 'mn', 1)",
        "REGEXP_REPLACE(X, '(.)', '\\1\\1', 1, 0, 'x')",
        "REGEXP_COUNT(X, '^', 1, 'm')",
        "CASE WHEN REGEXP_LIKE(X, '[[:alpha:]]', 'c') THEN X END",
        "CASE WHEN LNNVL(X = 1) THEN X END",
        "UNISTR(X)",
        "TO_MULTI_BYTE(X)",
        "MEDIAN(X)",
        "LISTAGG(X, ',') WITHIN GROUP (ORDER BY X DESC NULLS LAST)",
        "TO_TIMESTAMP(X, 'DD/MM/YYYY HH24:MI:SS.FF3')",
        "X - DATE '1800-01-01'",
        "TIMESTAMP '2024-02-29 23:59:59.5'",
    };
    return w;
}

// Wrappers with one X, for deep shapes (the size grows linearly with the depth).
const std::vector<std::string>& nestingWrappers()
{
    static const std::vector<std::string> w = {
        "(X)",
        "NVL(X,0)",
        "-X",
        "TO_CHAR(X)",
        "UPPER(X)",
        "ABS(X)",
        "DECODE(X,1,2)",
        "CASE WHEN 1=1 THEN X END",
        "(SELECT X FROM DUAL)",
        "TRUNC(X)",
        "SUBSTR(X,1)",
        "COALESCE(X,1)",
        "NOT (X)",
        "X||'a'",
        "1+X",
    };
    return w;
}

const std::vector<std::string>& interestingNumbers()
{
    static const std::vector<std::string> n = {
        "0",
        "-1",
        "1",
        ".5",
        "-.5",
        "0.0",
        "1e125",
        "-1e125",
        "1e126",
        "1e-130",
        "1E308",
        "1e309",
        "2147483648",
        "9223372036854775808",
        "99999999999999999999999999999999999999999",
        "2.675",
        "45352.999999",
        "1000000000000",
        "-1000000000000",
        "4294967296",
        "0.000000000000000000001",
    };
    return n;
}

const std::vector<std::string>& interestingStrings()
{
    static const std::vector<std::string> s = {
        "''",
        "' '",
        "'ØØØØ'",
        "'İstanbul'",
        "'%'",
        "'_'",
        "'\\'",
        "'DD/MM/YYYY'",
        "'31/02/2024'",
        "'00/00/0000'",
        "'29/02/2023 25:61:61'",
        "''''",
        "'1,5'",
        "'1.5'",
        "' 1 '",
        "'-'",
        "'0000'",
        "'FM999G999D99'",
        "'9'",
        "'S9999MI'",
        "'RR'",
        "'J'",
        "'HH24'",
        "'ção'",
        "'\xF0\x9F\x98\x80'",
        "'/* */'",
        "'--'",
        "':EMPRESA'",
        "'####.######.####'",
        "'\"'",
    };
    return s;
}

const std::vector<std::string>& binds()
{
    static const std::vector<std::string> b = {":EMPRESA", ":QUEBRA", ":1", ":2", ":X", ":LINHA_1", ":DATA_INICIAL"};
    return b;
}

// Index of the ')' closing the '(' at token i, or npos.
std::size_t matchingClose(const std::string& text, const std::vector<SqlToken>& t, std::size_t i)
{
    int depth = 0;
    for (std::size_t j = i; j < t.size(); ++j) {
        if (t[j].kind != SqlToken::Symbol || t[j].end - t[j].begin != 1)
            continue;
        const char c = text[t[j].begin];
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return j;
    }
    return std::string::npos;
}

bool isSymbol(const std::string& text, const SqlToken& tok, char c)
{
    return tok.kind == SqlToken::Symbol && tok.end - tok.begin == 1 && text[tok.begin] == c;
}

std::size_t nextSolid(const std::vector<SqlToken>& t, std::size_t i)
{
    while (i < t.size() && t[i].kind == SqlToken::Space)
        ++i;
    return i;
}

struct Span {
    std::size_t begin = 0;  // bytes
    std::size_t end = 0;
};

// An operand starting at token i: a parenthesised group, or a (dotted) name with its
// argument list, or a literal or a bind. Nothing when token i starts none.
bool operandAt(const std::string& text, const std::vector<SqlToken>& t, std::size_t i, Span& out)
{
    const SqlToken& tok = t[i];
    if (isSymbol(text, tok, '(')) {
        const std::size_t close = matchingClose(text, t, i);
        if (close == std::string::npos)
            return false;
        out = {tok.begin, t[close].end};
        return true;
    }
    if (tok.kind == SqlToken::Number || tok.kind == SqlToken::String || tok.kind == SqlToken::Bind) {
        out = {tok.begin, tok.end};
        return true;
    }
    if (tok.kind != SqlToken::Word && tok.kind != SqlToken::Quoted)
        return false;
    std::size_t last = i;
    while (last + 2 < t.size() && isSymbol(text, t[last + 1], '.')
           && (t[last + 2].kind == SqlToken::Word || t[last + 2].kind == SqlToken::Quoted))
        last += 2;
    const std::size_t after = nextSolid(t, last + 1);
    if (after < t.size() && isSymbol(text, t[after], '(')) {
        const std::size_t close = matchingClose(text, t, after);
        if (close != std::string::npos)
            last = close;
    }
    out = {tok.begin, t[last].end};
    return true;
}

bool randomOperand(const std::string& text, const std::vector<SqlToken>& t, std::mt19937& rng, Span& out)
{
    for (int attempt = 0; attempt < 16 && !t.empty(); ++attempt) {
        if (operandAt(text, t, pick(rng, t.size()), out) && out.end - out.begin < 2000)
            return true;
    }
    return false;
}

std::string substitute(const std::string& pattern, const std::string& x)
{
    std::string out;
    for (const char c : pattern) {
        if (c == 'X')
            out += x;
        else
            out += c;
    }
    return out;
}

// Positions between tokens where text may be inserted.
std::size_t randomBoundary(const std::vector<SqlToken>& t, std::size_t size, std::mt19937& rng)
{
    if (t.empty())
        return 0;
    const std::size_t i = pick(rng, t.size() + 1);
    return i == t.size() ? size : t[i].begin;
}

bool replaceSpan(std::string& text, Span span, const std::string& with, std::size_t maxSize)
{
    if (text.size() - (span.end - span.begin) + with.size() > maxSize)
        return false;
    text.replace(span.begin, span.end - span.begin, with);
    return true;
}

}  // namespace

std::vector<SqlToken> sqlTokens(const std::string& text)
{
    std::vector<SqlToken> out;
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto at = [&](std::size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
    while (i < n) {
        const std::size_t start = i;
        const unsigned char c = at(i);
        SqlToken::Kind kind = SqlToken::Symbol;
        if (std::isspace(c)) {
            while (i < n && std::isspace(at(i)))
                ++i;
            kind = SqlToken::Space;
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && at(i) != '\n')
                ++i;
            kind = SqlToken::Space;
        } else if (c == '/' && at(i + 1) == '*') {
            const std::size_t close = text.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
            kind = SqlToken::Space;
        } else if (c == '\'' || c == '"') {
            ++i;
            while (i < n) {
                if (at(i) == c) {
                    if (c == '\'' && at(i + 1) == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == '\'' ? SqlToken::String : SqlToken::Quoted;
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(at(i + 1)))) {
            while (i < n && (std::isdigit(at(i)) || at(i) == '.'))
                ++i;
            if ((at(i) == 'e' || at(i) == 'E')
                && (std::isdigit(at(i + 1)) || ((at(i + 1) == '-' || at(i + 1) == '+') && std::isdigit(at(i + 2))))) {
                i += 2;
                while (i < n && std::isdigit(at(i)))
                    ++i;
            }
            kind = SqlToken::Number;
        } else if (c == ':' && (isWordPart(at(i + 1)))) {
            ++i;
            while (i < n && isWordPart(at(i)))
                ++i;
            kind = SqlToken::Bind;
        } else if (isWordStart(c)) {
            while (i < n && isWordPart(at(i)))
                ++i;
            kind = SqlToken::Word;
        } else {
            static const char* const twoByte[] = {"||", "<=", ">=", "<>", "!=", "^=", ":="};
            ++i;
            for (const char* s : twoByte) {
                if (static_cast<char>(c) == s[0] && at(i) == static_cast<unsigned char>(s[1])) {
                    ++i;
                    break;
                }
            }
        }
        out.push_back({start, i, kind});
    }
    return out;
}

const std::vector<std::string>& sqlDictionary()
{
    static const std::vector<std::string> words = {
        // statements and clauses
        "SELECT",
        "DISTINCT",
        "FROM",
        "WHERE",
        "GROUP BY",
        "HAVING",
        "ORDER BY",
        "ASC",
        "DESC",
        "NULLS FIRST",
        "NULLS LAST",
        "UNION ALL",
        "UNION",
        "MINUS",
        "INTERSECT",
        "EXISTS",
        "NOT EXISTS",
        "IN",
        "NOT IN",
        "BETWEEN",
        "LIKE",
        "ESCAPE",
        "IS NULL",
        "IS NOT NULL",
        "AND",
        "OR",
        "NOT",
        "AS",
        "CASE",
        "WHEN",
        "THEN",
        "ELSE",
        "END",
        "OVER",
        "PARTITION BY",
        "JOIN",
        "LEFT JOIN",
        "ON",
        "DELETE",
        "INSERT INTO",
        "VALUES",
        "UPDATE",
        "SET",
        "BEGIN",
        "END;",
        "NULL;",
        "COMMIT",
        "ROLLBACK",
        "INTO",
        "DECLARE",
        "RAISE_APPLICATION_ERROR(-20001, 'x')",
        "FOR UPDATE",
        "CONNECT BY",
        "START WITH",
        "PRIOR",
        "ROWNUM",
        "ROWID",
        "LEVEL",
        "ALL",
        "ANY",
        // values
        "NULL",
        "USER",
        "SYSDATE",
        "DUAL",
        "''",
        "0",
        "1",
        "-1",
        ".5",
        "1e125",
        "'DD/MM/YYYY'",
        "'ØØØØ'",
        // functions
        "NVL(",
        "NVL2(",
        "DECODE(",
        "COALESCE(",
        "NULLIF(",
        "TO_CHAR(",
        "TO_DATE(",
        "TO_NUMBER(",
        "TRUNC(",
        "ROUND(",
        "SUBSTR(",
        "INSTR(",
        "LENGTH(",
        "UPPER(",
        "LOWER(",
        "INITCAP(",
        "LTRIM(",
        "RTRIM(",
        "TRIM(",
        "LPAD(",
        "RPAD(",
        "REPLACE(",
        "CONCAT(",
        "MOD(",
        "ABS(",
        "SIGN(",
        "CEIL(",
        "FLOOR(",
        "SQRT(",
        "POWER(",
        "CHR(",
        "ADD_MONTHS(",
        "LAST_DAY(",
        "MONTHS_BETWEEN(",
        "GREATEST(",
        "LEAST(",
        "SUM(",
        "COUNT(",
        "COUNT(*)",
        "MAX(",
        "MIN(",
        "AVG(",
        "ROW_NUMBER()",
        "RANK()",
        "DENSE_RANK()",
        "CAST(",
        " AS ",
        "LEADING",
        "TRAILING",
        "BOTH",
        "NEXT_DAY(",
        "BITAND(",
        "NANVL(",
        "REMAINDER(",
        "LENGTHB(",
        "SUBSTRB(",
        "REGEXP_LIKE(",
        "REGEXP_SUBSTR(",
        "REGEXP_INSTR(",
        "REGEXP_REPLACE(",
        "REGEXP_COUNT(",
        "LNNVL(",
        "UNISTR(",
        "TO_MULTI_BYTE(",
        "MEDIAN(",
        "LISTAGG(",
        "WITHIN GROUP (ORDER BY",
        "TO_TIMESTAMP(",
        "DATE '",
        "TIMESTAMP '",
        "KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE(",
        "KORVO.PERMISSAO_EMPRESA(",
        "KORVO.PKG_KORVO.SET_EMPRESA(",
        "KORVO.PKG_KORVO.GET_EMPRESA",
        "KORVO.SET_NLS_PARAMETERS",
        "KORVO.PKG_ERRO.MENSAGEM_ERRO(",
        // objects of the plant
        "KORVO_VEN.PEDIDO",
        "KORVO_VEN.ITEM_PEDIDO_LOTE",
        "KORVO_PCP.LOTE_ENTRADA",
        "KORVO_FIS.EMPRESA",
        "KORVO_RH.FUNCIONARIO",
        "KORVO.KORVO_SESSION",
        "KORVO_VEN.V_LOTE_ABATE_ROMANEIO",
        "PED.SEQUENCIAL_PEDIDO",
        "IPL.PESO",
        "LE.DATA_ABATE",
        "CLI.RAZAO_SOCIAL",
        // symbols
        "(+)",
        "||",
        "<>",
        "!=",
        "^=",
        "<=",
        ">=",
        "=",
        "<",
        ">",
        "+",
        "-",
        "*",
        "/",
        "(",
        ")",
        ",",
        ".",
        ";",
        ":=",
        "/* */",
        "--",
        "\"",
        "'",
    };
    return words;
}

bool mutateSql(std::string& text, std::size_t maxSize, std::mt19937& rng)
{
    std::vector<SqlToken> t = sqlTokens(text);
    std::vector<std::size_t> solid;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].kind != SqlToken::Space)
            solid.push_back(i);

    switch (pick(rng, 12)) {
    case 0: {  // replace a token by a dictionary word
        if (solid.empty())
            return false;
        const SqlToken& tok = t[pickOf(rng, solid)];
        return replaceSpan(text, {tok.begin, tok.end}, pickOf(rng, sqlDictionary()), maxSize);
    }
    case 1: {  // insert a dictionary word
        const std::size_t at = randomBoundary(t, text.size(), rng);
        return replaceSpan(text, {at, at}, " " + pickOf(rng, sqlDictionary()) + " ", maxSize);
    }
    case 2: {  // drop a run of tokens
        if (solid.empty())
            return false;
        const std::size_t first = pick(rng, solid.size());
        const std::size_t last = std::min(solid.size() - 1, first + pick(rng, 4));
        text.erase(t[solid[first]].begin, t[solid[last]].end - t[solid[first]].begin);
        return true;
    }
    case 3: {  // copy a run of tokens elsewhere
        if (solid.empty())
            return false;
        const std::size_t first = pick(rng, solid.size());
        const std::size_t last = std::min(solid.size() - 1, first + pick(rng, 8));
        const std::string run = text.substr(t[solid[first]].begin, t[solid[last]].end - t[solid[first]].begin);
        const std::size_t at = randomBoundary(t, text.size(), rng);
        return replaceSpan(text, {at, at}, " " + run + " ", maxSize);
    }
    case 4:
    case 5: {  // wrap an operand
        Span span;
        if (!randomOperand(text, t, rng, span))
            return false;
        return replaceSpan(text, span,
                           substitute(pickOf(rng, wrappers()), text.substr(span.begin, span.end - span.begin)),
                           maxSize);
    }
    case 6: {  // a deep shape: an operand nested many times
        Span span;
        if (!randomOperand(text, t, rng, span))
            return false;
        const std::string x = text.substr(span.begin, span.end - span.begin);
        const std::string& w = pickOf(rng, nestingWrappers());
        const std::size_t room = maxSize > text.size() ? maxSize - text.size() : 0;
        const std::size_t perLevel = w.size() - 1;
        std::size_t most = room / perLevel;
        if (most == 0)
            return false;
        // Mostly modest depths, now and then as deep as the size allows.
        std::size_t depth = pick(rng, 4) == 0 ? most : 1 + pick(rng, std::min<std::size_t>(most, 64));
        const std::size_t hole = w.find('X');
        std::string prefix;
        std::string suffix;
        for (std::size_t d = 0; d < depth; ++d) {
            prefix += w.substr(0, hole);
            suffix.insert(0, w.substr(hole + 1));
        }
        return replaceSpan(text, span, prefix + x + suffix, maxSize);
    }
    case 7: {  // a long flat chain
        Span span;
        if (!randomOperand(text, t, rng, span))
            return false;
        const std::string x = text.substr(span.begin, span.end - span.begin);
        static const std::vector<std::string> ops = {" + ", " - ", " * ", " || ", " AND ", " OR ", "+", "||"};
        const std::string& op = pickOf(rng, ops);
        const bool logical = op == " AND " || op == " OR ";
        const std::string term = logical ? x + " IS NOT NULL" : x;
        const std::size_t room = maxSize > text.size() ? maxSize - text.size() : 0;
        const std::size_t most = room / (term.size() + op.size());
        if (most == 0)
            return false;
        const std::size_t terms = pick(rng, 4) == 0 ? most : 1 + pick(rng, std::min<std::size_t>(most, 200));
        std::string chain = term;
        for (std::size_t k = 0; k < terms; ++k)
            chain += op + term;
        return replaceSpan(text, span, chain, maxSize);
    }
    case 8: {  // an edge value in place of a literal or a bind
        std::vector<std::size_t> literals;
        for (const std::size_t i : solid)
            if (t[i].kind == SqlToken::Number || t[i].kind == SqlToken::String || t[i].kind == SqlToken::Bind)
                literals.push_back(i);
        if (literals.empty())
            return false;
        const SqlToken& tok = t[pickOf(rng, literals)];
        const std::vector<std::string>& pool = pick(rng, 3) == 0              ? binds()
                                               : tok.kind == SqlToken::String ? interestingStrings()
                                                                              : interestingNumbers();
        return replaceSpan(text, {tok.begin, tok.end}, pickOf(rng, pool), maxSize);
    }
    case 9: {  // swap two operands
        Span a;
        Span b;
        if (!randomOperand(text, t, rng, a) || !randomOperand(text, t, rng, b))
            return false;
        if (a.begin > b.begin)
            std::swap(a, b);
        if (a.end > b.begin)
            return false;
        const std::string sa = text.substr(a.begin, a.end - a.begin);
        const std::string sb = text.substr(b.begin, b.end - b.begin);
        text.replace(b.begin, b.end - b.begin, sa);
        text.replace(a.begin, a.end - a.begin, sb);
        return true;
    }
    case 10: {  // an outer-join mark after a column
        std::vector<std::size_t> words;
        for (const std::size_t i : solid)
            if (t[i].kind == SqlToken::Word)
                words.push_back(i);
        if (words.empty())
            return false;
        const std::size_t at = t[pickOf(rng, words)].end;
        return replaceSpan(text, {at, at}, "(+)", maxSize);
    }
    default: {  // an extra condition
        static const std::vector<std::string> conditions = {
            "\nAND 1 = 1",
            "\nAND ROWNUM <= 10",
            "\nAND PED.CODIGO_EMPRESA = :EMPRESA",
            "\nAND X IS NULL",
            "\nAND X LIKE '%1%'",
            "\nAND X IN (1, '2', NULL)",
            "\nAND X BETWEEN 1 AND :X",
            "\nAND EXISTS (SELECT 1 FROM DUAL WHERE X = X)",
            "\nAND X = (SELECT MAX(X) FROM DUAL)",
            "\nAND TRUNC(X) >= TO_DATE('01/01/2024', 'DD/MM/YYYY')",
            "\nAND NOT (X <> 1 OR X IS NULL)",
        };
        Span span;
        std::string x = "1";
        if (randomOperand(text, t, rng, span))
            x = text.substr(span.begin, span.end - span.begin);
        const std::size_t at = randomBoundary(t, text.size(), rng);
        return replaceSpan(text, {at, at}, substitute(pickOf(rng, conditions), x), maxSize);
    }
    }
}

std::string crossOverSql(const std::string& text, const std::string& other, std::size_t maxSize, std::mt19937& rng)
{
    const std::vector<SqlToken> a = sqlTokens(text);
    const std::vector<SqlToken> b = sqlTokens(other);
    std::string out = text;
    if (b.empty())
        return out;
    Span span;
    if (!randomOperand(other, b, rng, span)) {
        const std::size_t first = pick(rng, b.size());
        const std::size_t last = std::min(b.size() - 1, first + pick(rng, 16));
        span = {b[first].begin, b[last].end};
    }
    const std::size_t at = randomBoundary(a, text.size(), rng);
    replaceSpan(out, {at, at}, " " + other.substr(span.begin, span.end - span.begin) + " ", maxSize);
    return out;
}

}  // namespace korvo_fuzz
