#!/usr/bin/env python3
"""Writes the Oracle statements of the translator's test tables as fuzz seeds.

Each test case row starts with its name and its statement ({"Name", "SELECT ..." ...});
adjacent literals and the file's #define'd fragments are joined as the compiler would.

    fuzz/test_statements.py <out-folder> <test.cpp>...
"""
import os
import re
import sys

LITERAL = r'"(?:[^"\\\n]|\\.)*"'


def unescape(lit):
    body = lit[1:-1]
    return bytes(body, 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8')


def statements(source):
    macros = {}
    for m in re.finditer(r'^#define\s+(\w+)\s+((?:%s\s*)+)$' % LITERAL, source, re.M):
        macros[m.group(1)] = ''.join(unescape(x) for x in re.findall(LITERAL, m.group(2)))
    piece = r'(?:%s|%s)' % (LITERAL, '|'.join(map(re.escape, macros)) or 'NO_MACRO')
    row = re.compile(r'\{\s*"[A-Za-z0-9_]+"\s*,\s*((?:%s\s*)+)' % piece)
    for m in row.finditer(source):
        parts = re.findall(r'%s|\w+' % LITERAL, m.group(1))
        text = ''.join(unescape(p) if p.startswith('"') else macros.get(p, '') for p in parts)
        if re.match(r'\s*(SELECT|DELETE|INSERT|UPDATE|BEGIN|DECLARE)\b', text, re.I):
            yield text


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seen = set()
    for path in sys.argv[2:]:
        base = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding='utf-8') as f:
            for i, text in enumerate(statements(f.read())):
                if text in seen:
                    continue
                seen.add(text)
                with open(os.path.join(out, '%s_%03d.sql' % (base, i)), 'w', encoding='utf-8') as g:
                    g.write(text)


if __name__ == '__main__':
    main()
