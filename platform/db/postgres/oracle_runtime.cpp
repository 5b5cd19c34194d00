#include "platform/db/postgres/oracle_runtime.h"

#include "platform/db/postgres/postgres_driver.h"

namespace platform::db::postgres {

namespace {

// The same contract as the embedded runtime (platform/db/sqlite/README.md), in SQL and
// PL/pgSQL. Numbers and dates are double precision (dates: days since 1899-12-30, the
// domain ora_date); a text result that would be empty is NULL, as Oracle has no empty text.
// Functions are created in the schema first on the search path (public by default).
// Reports call these once or more per row, so the SQL ones are written to be inlined by the
// planner: one SELECT without FROM, and declared no less volatile than their bodies (to_char
// and array_to_string are STABLE, so the functions over them are too); a function that is
// not inlined costs a call of the SQL function executor per row. PL/pgSQL is kept for loops
// and for raising errors.
constexpr const char* kRuntime = R"SQL(
-- Bodies refer to functions further down; the script runs as one transaction.
SET LOCAL check_function_bodies = off;
DO $$ BEGIN
  CREATE DOMAIN ora_date AS double precision;
EXCEPTION WHEN duplicate_object THEN NULL;
END $$;

-- Day count <-> timestamp, to the second.
CREATE OR REPLACE FUNCTION ora_ts(d double precision) RETURNS timestamp
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT timestamp '1899-12-30' + make_interval(secs => round(d * 86400)) $$;

CREATE OR REPLACE FUNCTION ora_days(t timestamp) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT extract(epoch FROM t - timestamp '1899-12-30')::double precision / 86400 $$;

-- Oracle's two-digit year element RR reads as YY here (years 1950-2049 print alike).
CREATE OR REPLACE FUNCTION ora_format_model(fmt text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT replace(replace(fmt, 'RRRR', 'YYYY'), 'RR', 'YY') $$;

CREATE OR REPLACE FUNCTION ora_concat(VARIADIC a text[]) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(array_to_string(a, ''), '') $$;

-- Implicit number -> text: 100, 1.5, .5, -.5 (shortest digits that read back the same).
CREATE OR REPLACE FUNCTION ora_num_text(n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n = 0 THEN '0'
               ELSE regexp_replace(trim_scale(n::text::numeric)::text, '^(-?)0\.', '\1.') END $$;

-- The text of a value of any type, for parameters joined into a text.
CREATE OR REPLACE FUNCTION ora_any_text(x anyelement) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  IF pg_typeof(x) IN ('double precision'::regtype, 'bigint'::regtype, 'integer'::regtype, 'numeric'::regtype, 'real'::regtype) THEN
    RETURN ora_num_text(x::text::double precision);
  END IF;
  RETURN nullif(x::text, '');
END $$;

CREATE OR REPLACE FUNCTION ora_nls_date_format() RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT coalesce(nullif(current_setting('korvo.nls_date_format', true), ''), 'DD-MON-RR') $$;

CREATE OR REPLACE FUNCTION ora_date_text(d double precision) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(to_char(ora_ts(d), ora_format_model(ora_nls_date_format())), '') $$;

CREATE OR REPLACE FUNCTION ora_to_char_date(d double precision) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_text(d) $$;
CREATE OR REPLACE FUNCTION ora_to_char_date(d double precision, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(to_char(ora_ts(d), ora_format_model(fmt)), '') $$;

CREATE OR REPLACE FUNCTION ora_to_char_num(n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_num_text(n) $$;
-- The server's number format models are Oracle's (sign position, 0, 9, FM, overflow #).
CREATE OR REPLACE FUNCTION ora_to_char_num(n double precision, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(to_char(n::text::numeric, fmt), '') $$;

CREATE OR REPLACE FUNCTION ora_to_char_text(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT s $$;

CREATE OR REPLACE FUNCTION ora_to_number(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
-- A number as the embedded runtime reads it: blanks around, a sign, digits with one '.', an
-- exponent; only blanks is NULL. Checked before the cast, so that no exception block (a
-- subtransaction per row) is needed.
CREATE OR REPLACE FUNCTION ora_invalid_number(x text) RETURNS double precision
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ BEGIN
  RAISE EXCEPTION 'ORA-01722: número inválido';
END $$;
CREATE OR REPLACE FUNCTION ora_to_number(x text) RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN x <> '' AND btrim(x, '0123456789') = '' THEN x::double precision  -- digits only, without a regex
               WHEN x ~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$' THEN x::double precision
               WHEN x ~ '^\s*$' THEN NULL
               ELSE ora_invalid_number(x) END $$;
CREATE OR REPLACE FUNCTION ora_to_number(x text, fmt text) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  RETURN to_number(x, fmt)::double precision;
EXCEPTION WHEN others THEN
  RAISE EXCEPTION 'ORA-01722: número inválido';
END $$;

CREATE OR REPLACE FUNCTION ora_to_date(s text) RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_date(s, ora_nls_date_format()) $$;
CREATE OR REPLACE FUNCTION ora_to_date(s text, fmt text) RETURNS double precision
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL THEN RETURN NULL; END IF;
  RETURN ora_days(to_timestamp(s, ora_format_model(fmt))::timestamp);
EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN
  RAISE EXCEPTION 'ORA-01861: o literal não corresponde à string de formato';
END $$;

CREATE OR REPLACE FUNCTION ora_trunc_date(d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT floor(d) $$;
CREATE OR REPLACE FUNCTION ora_trunc_date(d double precision, fmt text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE upper(fmt)
    WHEN 'MM' THEN ora_days(date_trunc('month', ora_ts(d)))
    WHEN 'MON' THEN ora_days(date_trunc('month', ora_ts(d)))
    WHEN 'MONTH' THEN ora_days(date_trunc('month', ora_ts(d)))
    WHEN 'YYYY' THEN ora_days(date_trunc('year', ora_ts(d)))
    WHEN 'YEAR' THEN ora_days(date_trunc('year', ora_ts(d)))
    WHEN 'Y' THEN ora_days(date_trunc('year', ora_ts(d)))
    WHEN 'HH24' THEN ora_days(date_trunc('hour', ora_ts(d)))
    WHEN 'HH' THEN ora_days(date_trunc('hour', ora_ts(d)))
    WHEN 'MI' THEN ora_days(date_trunc('minute', ora_ts(d)))
    WHEN 'Q' THEN ora_days(date_trunc('quarter', ora_ts(d)))
    ELSE floor(d) END $$;

CREATE OR REPLACE FUNCTION ora_round_date(d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT floor(d + 0.5) $$;
CREATE OR REPLACE FUNCTION ora_round_date(d double precision, fmt text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT floor(d + 0.5) $$;

CREATE OR REPLACE FUNCTION ora_trunc_num(n double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(n) $$;
CREATE OR REPLACE FUNCTION ora_trunc_num(n double precision, digits double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT trunc(n::text::numeric, trunc(digits)::int)::double precision $$;

-- Halves away from zero, in decimal: 2.675 -> 2.68.
CREATE OR REPLACE FUNCTION ora_round_num(n double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT round(n::text::numeric)::double precision $$;
CREATE OR REPLACE FUNCTION ora_round_num(n double precision, digits double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT round(n::text::numeric, trunc(digits)::int)::double precision $$;

CREATE OR REPLACE FUNCTION ora_div(a double precision, b double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF b = 0 THEN RAISE EXCEPTION 'ORA-01476: o divisor é igual a zero'; END IF;
  RETURN a / b;
END $$;

CREATE OR REPLACE FUNCTION ora_mod(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN b = 0 THEN a ELSE a - b * trunc(a / b) END $$;

CREATE OR REPLACE FUNCTION ora_substr(s text, pos double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT ora_substr(s, pos, length(s)::double precision + 1) $$;
CREATE OR REPLACE FUNCTION ora_substr(s text, pos double precision, len double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN len < 1 THEN NULL
               WHEN trunc(pos) = 0 THEN nullif(substr(s, 1, trunc(len)::int), '')
               WHEN pos > 0 THEN nullif(substr(s, trunc(pos)::int, trunc(len)::int), '')
               WHEN length(s) + trunc(pos)::int + 1 < 1 THEN NULL
               ELSE nullif(substr(s, length(s) + trunc(pos)::int + 1, trunc(len)::int), '') END $$;

CREATE OR REPLACE FUNCTION ora_instr(s text, sub text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_instr(s, sub, 1, 1) $$;
CREATE OR REPLACE FUNCTION ora_instr(s text, sub text, pos double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_instr(s, sub, pos, 1) $$;
CREATE OR REPLACE FUNCTION ora_instr(s text, sub text, pos double precision, occ double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  p int; found int := 0; n int := length(s); m int := length(sub);
BEGIN
  IF s IS NULL OR sub IS NULL OR pos IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
  IF trunc(pos) = 0 OR occ < 1 THEN RETURN 0; END IF;
  IF pos > 0 THEN
    p := trunc(pos)::int;
    WHILE p + m - 1 <= n LOOP
      IF substr(s, p, m) = sub THEN found := found + 1; IF found = occ THEN RETURN p; END IF; END IF;
      p := p + 1;
    END LOOP;
  ELSE
    p := n + trunc(pos)::int + 1;
    IF p + m - 1 > n THEN p := n - m + 1; END IF;
    WHILE p >= 1 LOOP
      IF substr(s, p, m) = sub THEN found := found + 1; IF found = occ THEN RETURN p; END IF; END IF;
      p := p - 1;
    END LOOP;
  END IF;
  RETURN 0;
END $$;

CREATE OR REPLACE FUNCTION ora_length(s text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT length(s)::double precision $$;
CREATE OR REPLACE FUNCTION ora_upper(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT upper(s) $$;
CREATE OR REPLACE FUNCTION ora_lower(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT lower(s) $$;
CREATE OR REPLACE FUNCTION ora_initcap(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT initcap(s) $$;
CREATE OR REPLACE FUNCTION ora_ltrim(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(ltrim(s, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora_ltrim(s text, set text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(ltrim(s, set), '') $$;
CREATE OR REPLACE FUNCTION ora_rtrim(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(rtrim(s, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora_rtrim(s text, set text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(rtrim(s, set), '') $$;
CREATE OR REPLACE FUNCTION ora_trim(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(btrim(s, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora_lpad(s text, n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_lpad(s, n, ' ') $$;
CREATE OR REPLACE FUNCTION ora_lpad(s text, n double precision, pad text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n < 1 THEN NULL
               WHEN (octet_length(s) <> length(s) AND s ~ ora_wide_characters())
                 OR (octet_length(pad) <> length(pad) AND pad ~ ora_wide_characters()) THEN ora_pad_wide(s, n, pad, true)
               ELSE nullif(lpad(s, trunc(n)::int, pad), '') END $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_rpad(s, n, ' ') $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n double precision, pad text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n < 1 THEN NULL
               WHEN (octet_length(s) <> length(s) AND s ~ ora_wide_characters())
                 OR (octet_length(pad) <> length(pad) AND pad ~ ora_wide_characters()) THEN ora_pad_wide(s, n, pad, false)
               ELSE nullif(rpad(s, trunc(n)::int, pad), '') END $$;
CREATE OR REPLACE FUNCTION ora_replace(s text, f text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_replace(s, f, NULL) $$;
CREATE OR REPLACE FUNCTION ora_replace(s text, f text, t text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN s IS NULL THEN NULL WHEN f IS NULL THEN s
               ELSE nullif(replace(s, f, coalesce(t, '')), '') END $$;
CREATE OR REPLACE FUNCTION ora_chr(n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT chr(trunc(n)::int) $$;

CREATE OR REPLACE FUNCTION ora_sysdate() RETURNS double precision
  LANGUAGE sql STABLE AS $$ SELECT ora_days(localtimestamp(0)) $$;
CREATE OR REPLACE FUNCTION ora_user() RETURNS text
  LANGUAGE sql STABLE AS $$ SELECT upper(session_user::text) $$;

CREATE OR REPLACE FUNCTION ora_last_day(d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT ora_days(date_trunc('month', ora_ts(d)) + interval '1 month' - interval '1 day')
          + (d - floor(d)) $$;
CREATE OR REPLACE FUNCTION ora_add_months(d double precision, n double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN floor(d) = floor(ora_last_day(d))
               THEN ora_last_day(ora_days(ora_ts(d) + make_interval(months => trunc(n)::int)))
               ELSE ora_days(ora_ts(d) + make_interval(months => trunc(n)::int)) END $$;
CREATE OR REPLACE FUNCTION ora_months_between(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN extract(day FROM ora_ts(a)) = extract(day FROM ora_ts(b))
                 OR (floor(a) = floor(ora_last_day(a)) AND floor(b) = floor(ora_last_day(b)))
               THEN ((extract(year FROM ora_ts(a)) - extract(year FROM ora_ts(b))) * 12
                     + extract(month FROM ora_ts(a)) - extract(month FROM ora_ts(b)))::double precision
               ELSE ((extract(year FROM ora_ts(a)) - extract(year FROM ora_ts(b))) * 12
                     + extract(month FROM ora_ts(a)) - extract(month FROM ora_ts(b)))::double precision
                    + ((extract(day FROM ora_ts(a)) - extract(day FROM ora_ts(b)))::double precision
                       + ((a - floor(a)) - (b - floor(b)))) / 31 END $$;

CREATE OR REPLACE FUNCTION ora_greatest(VARIADIC a anycompatiblearray) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN array_position(a, NULL) IS NOT NULL THEN NULL ELSE (SELECT max(x) FROM unnest(a) x) END $$;
CREATE OR REPLACE FUNCTION ora_least(VARIADIC a anycompatiblearray) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN array_position(a, NULL) IS NOT NULL THEN NULL ELSE (SELECT min(x) FROM unnest(a) x) END $$;

CREATE OR REPLACE FUNCTION ora_raise(code double precision, msg text) RETURNS text
  LANGUAGE plpgsql AS
$$ BEGIN
  RAISE EXCEPTION 'ORA-%: %', lpad(abs(trunc(code))::bigint::text, 5, '0'), msg;
END $$;

-- Built-ins of report statements beyond the first set.
-- LPAD and RPAD count the columns a terminal shows: East Asian wide and full-width
-- characters take two. Only whole characters are taken, so a wide one that would cross the
-- width is left out.
CREATE OR REPLACE FUNCTION ora_wide_characters() RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT '[\u1100-\u115F\u2E80-\u303E\u3041-\u33FF\u3400-\u4DBF\u4E00-\u9FFF\uA000-\uA4CF\uAC00-\uD7A3\uF900-\uFAFF\uFE30-\uFE4F\uFF00-\uFF60\uFFE0-\uFFE6\U0001F300-\U0001F64F\U0001F900-\U0001F9FF\U00020000-\U0002FFFD\U00030000-\U0003FFFD]'::text $$;
CREATE OR REPLACE FUNCTION ora_pad_wide(s text, n double precision, pad text, to_left boolean) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  width int := least(trunc(n), 4000)::int;
  used int := 0;
  kept text := '';
  fill text := '';
  c text;
  w int;
  k int := 0;
BEGIN
  IF s IS NULL OR n IS NULL OR pad IS NULL THEN RETURN NULL; END IF;
  FOR i IN 1..length(s) LOOP
    c := substr(s, i, 1);
    w := CASE WHEN c ~ ora_wide_characters() THEN 2 ELSE 1 END;
    IF used + w > width THEN RETURN nullif(kept, ''); END IF;
    used := used + w;
    kept := kept || c;
  END LOOP;
  LOOP
    c := substr(pad, k % length(pad) + 1, 1);
    w := CASE WHEN c ~ ora_wide_characters() THEN 2 ELSE 1 END;
    EXIT WHEN used + w > width;
    used := used + w;
    fill := fill || c;
    k := k + 1;
  END LOOP;
  RETURN nullif(CASE WHEN to_left THEN fill || s ELSE s || fill END, '');
END $$;
CREATE OR REPLACE FUNCTION ora_cast_number(x double precision, p double precision, s double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE r double precision;
BEGIN
  IF x IS NULL OR p IS NULL OR s IS NULL THEN RETURN NULL; END IF;
  r := ora_round_num(x, s);
  IF abs(r) >= 10::double precision ^ (p - s) THEN
    RAISE EXCEPTION 'ORA-01438: valor maior que a precisão especificada permitida para esta coluna';
  END IF;
  RETURN r;
END $$;
-- flags: 1 a CHAR (padded with blanks), 2 the length counts characters rather than bytes.
CREATE OR REPLACE FUNCTION ora_cast_char(x text, n double precision, flags double precision) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE have int;
BEGIN
  IF x IS NULL OR n IS NULL OR flags IS NULL THEN RETURN NULL; END IF;
  have := CASE WHEN trunc(flags)::int & 2 <> 0 THEN length(x) ELSE octet_length(x) END;
  IF have > n THEN RAISE EXCEPTION 'ORA-25137: valor de dados fora do intervalo'; END IF;
  IF trunc(flags)::int & 1 <> 0 THEN RETURN x || repeat(' ', trunc(n)::int - have); END IF;
  RETURN x;
END $$;
CREATE OR REPLACE FUNCTION ora_trim_char(s text, c text, side double precision) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR c IS NULL OR side IS NULL THEN RETURN NULL; END IF;
  IF length(c) <> 1 THEN RAISE EXCEPTION 'ORA-30001: o conjunto de corte deve ter apenas um caractere'; END IF;
  RETURN nullif(CASE trunc(side)::int WHEN 1 THEN ltrim(s, c) WHEN 2 THEN rtrim(s, c) ELSE btrim(s, c) END, '');
END $$;
-- The day's name in the session's date language: the full name or the abbreviation (what
-- follows the abbreviation is not read).
CREATE OR REPLACE FUNCTION ora_next_day(d double precision, name text) RETURNS double precision
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  portuguese boolean := coalesce(current_setting('korvo.nls_date_language', true), '') ILIKE '%PORTUGUESE%';
  names text[] := CASE WHEN portuguese
    THEN ARRAY['DOMINGO', 'SEGUNDA-FEIRA', 'TERÇA-FEIRA', 'QUARTA-FEIRA', 'QUINTA-FEIRA', 'SEXTA-FEIRA', 'SÁBADO']
    ELSE ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY'] END;
  shorts text[] := CASE WHEN portuguese THEN ARRAY['DOM', 'SEG', 'TER', 'QUA', 'QUI', 'SEX', 'SÁB']
    ELSE ARRAY['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'] END;
  wanted int;
  n text := upper(btrim(name));
BEGIN
  IF d IS NULL OR name IS NULL THEN RETURN NULL; END IF;
  FOR i IN 1..7 LOOP
    IF starts_with(n, shorts[i]) OR n = names[i] THEN wanted := i - 1; EXIT; END IF;
  END LOOP;
  IF wanted IS NULL THEN RAISE EXCEPTION 'ORA-01846: dia da semana inválido'; END IF;
  RETURN d + ((wanted - extract(dow FROM ora_ts(d))::int + 6) % 7 + 1);
END $$;
CREATE OR REPLACE FUNCTION ora_bitand(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT (trunc(a)::bigint & trunc(b)::bigint)::double precision $$;
CREATE OR REPLACE FUNCTION ora_nanvl(n double precision, m double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n = 'NaN'::double precision THEN m ELSE n END $$;
-- round() of a double breaks ties to the even integer, as REMAINDER does. Of two decimals
-- that a double only comes near, what lies below the operands' 15 digits is no part of the
-- result, as NUMBER is decimal.
CREATE OR REPLACE FUNCTION ora_remainder(a double precision, b double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  IF b = 0 THEN RAISE EXCEPTION 'ORA-01476: o divisor é igual a zero'; END IF;
  IF a = trunc(a) AND b = trunc(b) THEN RETURN a - b * round(a / b); END IF;
  RETURN ora_round_num(a - b * round(a / b), 14 - floor(log(greatest(abs(a), abs(b)))));
END $$;
CREATE OR REPLACE FUNCTION ora_lengthb(s text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(octet_length(s), 0)::double precision $$;
CREATE OR REPLACE FUNCTION ora_substrb(s text, pos double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_substrb(s, pos, octet_length(s)::double precision + 1) $$;
-- The bytes of a character cut at either end become blanks.
CREATE OR REPLACE FUNCTION ora_substrb(s text, pos double precision, len double precision) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  b bytea := convert_to(s, 'UTF8');
  n int := length(convert_to(s, 'UTF8'));
  start bigint;
  lead int;
  c int;
BEGIN
  IF s IS NULL OR pos IS NULL OR len IS NULL OR len < 1 THEN RETURN NULL; END IF;
  start := CASE WHEN trunc(pos) = 0 THEN 1 WHEN pos < 0 THEN n + trunc(pos) + 1 ELSE trunc(pos) END;
  IF start < 1 OR start > n THEN RETURN NULL; END IF;
  b := substring(b FROM start::int FOR least(trunc(len), n - start + 1)::int);
  n := length(b);
  FOR i IN 0..n - 1 LOOP
    EXIT WHEN get_byte(b, i) & 192 <> 128;
    b := set_byte(b, i, 32);
  END LOOP;
  lead := n - 1;
  WHILE lead >= 0 AND get_byte(b, lead) & 192 = 128 LOOP lead := lead - 1; END LOOP;
  IF lead >= 0 THEN
    c := get_byte(b, lead);
    IF n - lead < (CASE WHEN c < 128 THEN 1 WHEN c >= 240 THEN 4 WHEN c >= 224 THEN 3 ELSE 2 END) THEN
      FOR i IN lead..n - 1 LOOP b := set_byte(b, i, 32); END LOOP;
    END IF;
  END IF;
  RETURN nullif(convert_from(b, 'UTF8'), '');
END $$;

-- A LISTAGG result holds at most a VARCHAR2's 4000 bytes.
CREATE OR REPLACE FUNCTION ora_listagg_limit(s text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF octet_length(s) > 4000 THEN RAISE EXCEPTION 'ORA-01489: o resultado da concatenação de string é muito longo'; END IF;
  RETURN s;
END $$;

-- TO_TIMESTAMP(text, fmt): the server reads FF1 to FF6 (Oracle's FF, FF7 to FF9 read as
-- FF6) and the radix character X as a point; the fraction is dropped, as a DATE keeps
-- whole seconds.
CREATE OR REPLACE FUNCTION ora_to_timestamp(s text, fmt text) RETURNS double precision
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  RETURN ora_days(date_trunc('second', to_timestamp(s, regexp_replace(regexp_replace(ora_format_model(fmt),
           'FF[7-9]?(?![1-6])', 'FF6', 'gi'), 'X', '.', 'gi'))::timestamp));
EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN
  RAISE EXCEPTION 'ORA-01861: literal não corresponde à string de formato';
END $$;

-- Oracle's match parameter as the server's regular expression flags: 'i' and 'c' alike; '.'
-- matches a newline only with 'n' (the server's default, 'p' otherwise) and ^ $ match at
-- lines with 'm' ('n' or 'w' there); any other letter is ORA-01760.
CREATE OR REPLACE FUNCTION ora_regexp_flags(m text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  c text := 'c';
  dot boolean := false;
  lines boolean := false;
  extended boolean := false;
BEGIN
  FOR i IN 1..coalesce(length(m), 0) LOOP
    CASE substr(m, i, 1)
      WHEN 'i' THEN c := 'i';
      WHEN 'c' THEN c := 'c';
      WHEN 'n' THEN dot := true;
      WHEN 'm' THEN lines := true;
      WHEN 'x' THEN extended := true;
      ELSE RAISE EXCEPTION 'ORA-01760: argumento inválido para a função';
    END CASE;
  END LOOP;
  RETURN c || CASE WHEN dot AND lines THEN 'w' WHEN lines THEN 'n' WHEN dot THEN '' ELSE 'p' END
           || CASE WHEN extended THEN 'x' ELSE '' END;
END $$;
-- The server's complaint about a pattern as Oracle's error.
CREATE OR REPLACE FUNCTION ora_regexp_fail(why text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF why LIKE '%parentheses%' THEN RAISE EXCEPTION 'ORA-12725: parênteses não correspondentes na expressão regular'; END IF;
  IF why LIKE '%brackets%' THEN RAISE EXCEPTION 'ORA-12726: colchete não correspondente na expressão regular'; END IF;
  IF why LIKE '%backreference%' THEN RAISE EXCEPTION 'ORA-12727: referência retroativa inválida na expressão regular'; END IF;
  IF why LIKE '%character range%' THEN RAISE EXCEPTION 'ORA-12728: intervalo inválido na expressão regular'; END IF;
  IF why LIKE '%character class%' THEN RAISE EXCEPTION 'ORA-12729: classe de caracteres inválida na expressão regular'; END IF;
  RAISE EXCEPTION 'ORA-12733: expressão regular inválida: %', why;
END $$;
-- A position, occurrence or option of REGEXP_*: at least `least_value` (ORA-01428 below).
CREATE OR REPLACE FUNCTION ora_regexp_position(v double precision, least_value int) RETURNS int
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF v < least_value THEN RAISE EXCEPTION 'ORA-01428: o argumento ''%'' está fora da faixa', ora_num_text(v); END IF;
  RETURN trunc(v)::int;
END $$;

CREATE OR REPLACE FUNCTION ora_regexp_like(s text, p text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_like(s, p, NULL) $$;
CREATE OR REPLACE FUNCTION ora_regexp_like(s text, p text, m text) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR p IS NULL THEN RETURN NULL; END IF;
  RETURN CASE WHEN regexp_like(s, p, ora_regexp_flags(m)) THEN 1 ELSE 0 END;
EXCEPTION WHEN invalid_regular_expression THEN RETURN ora_regexp_fail(SQLERRM);
END $$;

CREATE OR REPLACE FUNCTION ora_regexp_substr(s text, p text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_substr(s, p, 1, 1, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_substr(s text, p text, pos double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_substr(s, p, pos, 1, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_substr(s text, p text, pos double precision, occ double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_substr(s, p, pos, occ, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_substr(s text, p text, pos double precision, occ double precision, m text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_substr(s, p, pos, occ, m, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_substr(s text, p text, pos double precision, occ double precision, m text,
                                             sub double precision) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR p IS NULL OR pos IS NULL OR occ IS NULL OR sub IS NULL THEN RETURN NULL; END IF;
  IF sub > 9 THEN PERFORM ora_regexp_position(-1, 0); END IF;
  RETURN nullif(regexp_substr(s, p, ora_regexp_position(pos, 1), ora_regexp_position(occ, 1), ora_regexp_flags(m),
                              ora_regexp_position(sub, 0)), '');
EXCEPTION WHEN invalid_regular_expression THEN RETURN ora_regexp_fail(SQLERRM);
END $$;

CREATE OR REPLACE FUNCTION ora_regexp_instr(s text, p text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_instr(s, p, 1, 1, 0, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_instr(s text, p text, pos double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_instr(s, p, pos, 1, 0, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_instr(s text, p text, pos double precision, occ double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_instr(s, p, pos, occ, 0, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_instr(s text, p text, pos double precision, occ double precision,
                                            opt double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_instr(s, p, pos, occ, opt, NULL, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_instr(s text, p text, pos double precision, occ double precision,
                                            opt double precision, m text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_instr(s, p, pos, occ, opt, m, 0) $$;
CREATE OR REPLACE FUNCTION ora_regexp_instr(s text, p text, pos double precision, occ double precision,
                                            opt double precision, m text, sub double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR p IS NULL OR pos IS NULL OR occ IS NULL OR opt IS NULL OR sub IS NULL THEN RETURN NULL; END IF;
  IF opt > 1 OR sub > 9 THEN PERFORM ora_regexp_position(-1, 0); END IF;
  RETURN regexp_instr(s, p, ora_regexp_position(pos, 1), ora_regexp_position(occ, 1), ora_regexp_position(opt, 0),
                      ora_regexp_flags(m), ora_regexp_position(sub, 0));
EXCEPTION WHEN invalid_regular_expression THEN RETURN ora_regexp_fail(SQLERRM);
END $$;

CREATE OR REPLACE FUNCTION ora_regexp_replace(s text, p text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_replace(s, p, NULL, 1, 0, NULL) $$;
CREATE OR REPLACE FUNCTION ora_regexp_replace(s text, p text, r text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_replace(s, p, r, 1, 0, NULL) $$;
CREATE OR REPLACE FUNCTION ora_regexp_replace(s text, p text, r text, pos double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_replace(s, p, r, pos, 0, NULL) $$;
CREATE OR REPLACE FUNCTION ora_regexp_replace(s text, p text, r text, pos double precision, occ double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_replace(s, p, r, pos, occ, NULL) $$;
-- A NULL pattern leaves the text as it is; a NULL replacement removes what matches.
CREATE OR REPLACE FUNCTION ora_regexp_replace(s text, p text, r text, pos double precision, occ double precision,
                                              m text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR pos IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
  IF p IS NULL THEN RETURN s; END IF;
  RETURN nullif(regexp_replace(s, p, coalesce(r, ''), ora_regexp_position(pos, 1), ora_regexp_position(occ, 0),
                               ora_regexp_flags(m)), '');
EXCEPTION WHEN invalid_regular_expression THEN RETURN ora_regexp_fail(SQLERRM);
END $$;

CREATE OR REPLACE FUNCTION ora_regexp_count(s text, p text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_count(s, p, 1, NULL) $$;
CREATE OR REPLACE FUNCTION ora_regexp_count(s text, p text, pos double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_regexp_count(s, p, pos, NULL) $$;
CREATE OR REPLACE FUNCTION ora_regexp_count(s text, p text, pos double precision, m text) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF s IS NULL OR p IS NULL OR pos IS NULL THEN RETURN NULL; END IF;
  RETURN regexp_count(s, p, ora_regexp_position(pos, 1), ora_regexp_flags(m));
EXCEPTION WHEN invalid_regular_expression THEN RETURN ora_regexp_fail(SQLERRM);
END $$;

-- \XXXX is a UTF-16 code unit (two make a surrogate pair), \\ a backslash; anything else
-- after a backslash is ORA-30186.
CREATE OR REPLACE FUNCTION ora_unistr(s text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  out text := '';
  i int := 1;
  n int := length(s);
  u int;
  low int;
BEGIN
  IF s IS NULL THEN RETURN NULL; END IF;
  WHILE i <= n LOOP
    IF substr(s, i, 1) <> '\' THEN
      out := out || substr(s, i, 1);
      i := i + 1;
    ELSIF substr(s, i + 1, 1) = '\' THEN
      out := out || '\';
      i := i + 2;
    ELSIF substr(s, i + 1, 4) ~ '^[0-9A-Fa-f]{4}$' THEN
      u := ('x' || lpad(substr(s, i + 1, 4), 8, '0'))::bit(32)::int;
      i := i + 5;
      IF u BETWEEN 55296 AND 56319 AND substr(s, i, 1) = '\' AND substr(s, i + 1, 4) ~ '^[dD][c-fC-F][0-9A-Fa-f]{2}$' THEN
        low := ('x' || lpad(substr(s, i + 1, 4), 8, '0'))::bit(32)::int;
        u := 65536 + (u - 55296) * 1024 + (low - 56320);
        i := i + 5;
      ELSIF u BETWEEN 55296 AND 57343 THEN
        u := 65533;
      END IF;
      out := out || chr(u);
    ELSE
      RAISE EXCEPTION 'ORA-30186: ''\'' deve ser seguido de quatro caracteres hexadecimais ou de outro ''\''';
    END IF;
  END LOOP;
  RETURN nullif(out, '');
END $$;
-- The blank and ASCII '!' to '~' to their full-width forms.
CREATE OR REPLACE FUNCTION ora_to_multi_byte(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT translate(s, ' !"#$%&''()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~', '　！＂＃＄％＆＇（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［＼］＾＿｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～') $$;

-- MEDIAN: the server's continuous percentile at one half over the group's values (NULLs are
-- left out), the mean of the two middle ones for an even count.
CREATE OR REPLACE FUNCTION ora_median_final(a double precision[]) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  RETURN (SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY x) FROM unnest(a) x);
END $$;
CREATE OR REPLACE AGGREGATE ora_median(double precision) (
  SFUNC = array_append, STYPE = double precision[], FINALFUNC = ora_median_final, INITCOND = '{}', PARALLEL = SAFE);
)SQL";

}  // namespace

const char* oracleRuntimeSql()
{
    return kRuntime;
}

void installOracleRuntime(PostgresConnection& connection)
{
    connection.executeScript(QString::fromUtf8(kRuntime));
}

}  // namespace platform::db::postgres
