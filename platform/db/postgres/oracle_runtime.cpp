#include "platform/db/postgres/oracle_runtime.h"

#include "platform/db/postgres/postgres_driver.h"

namespace platform::db::postgres {

namespace {

// The runtimes' contract (platform/db/oracle/README.md) in SQL and
// PL/pgSQL. Numbers and dates are double precision (dates: days since 1899-12-30, the
// domain ora_date); an exact number (numeric: a literal, a parameter bound exact, TO_NUMBER's
// result) keeps its digits through the functions that take one, which have a numeric
// overload the server picks for a numeric argument alone; a text result that would be empty is NULL, as Oracle has no empty text.
// Functions are created in the schema first on the search path (public by default).
// Reports call these once or more per row, so the SQL ones are written to be inlined by the
// planner: one SELECT without FROM, and declared no less volatile than their bodies (to_char
// and array_to_string are STABLE, so the functions over them are too); a function that is
// not inlined costs a call of the SQL function executor per row, and the planner inlines
// none that reads a costly argument twice. PL/pgSQL is kept for loops and for raising
// errors; date models are read by immutable functions, so a model written in the statement
// is read once, when it is planned. The session's national settings (korvo.nls_*, set by
// KORVO.SET_NLS_PARAMETERS) are read per call, as the embedded runtime reads its session.
constexpr const char* kRuntime = R"SQL(
-- Bodies refer to functions further down; the script runs as one transaction.
SET LOCAL check_function_bodies = off;
-- TO_NUMBER gives numeric now (the server keeps no function over another result type).
DO $$
DECLARE f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['ora_to_number(text)', 'ora_to_number(text,text)', 'ora_to_number_model(text,text)',
                           'ora_invalid_number(text)'] LOOP
    IF (SELECT prorettype FROM pg_proc WHERE oid = to_regprocedure(f)) = 'double precision'::regtype THEN
      EXECUTE 'DROP FUNCTION ' || f;
    END IF;
  END LOOP;
END $$;
DO $$ BEGIN
  CREATE DOMAIN ora_date AS double precision;
EXCEPTION WHEN duplicate_object THEN NULL;
END $$;

-- Day count <-> timestamp, to the second. Day zero is written here alone: elsewhere it is
-- ora_ts(0), which the planner folds to a constant.
CREATE OR REPLACE FUNCTION ora_ts(d double precision) RETURNS timestamp
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT timestamp '1899-12-30' + make_interval(secs => round(d * 86400)) $$;

CREATE OR REPLACE FUNCTION ora_days(t timestamp) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT extract(epoch FROM t - ora_ts(0))::double precision / 86400 $$;

-- A date format model read as Oracle reads it, one token per element: 'L' quoted text, 'P'
-- punctuation, 'F' FM, 'X' FX, 'E' an element as written, 'T' the same with its TH suffix;
-- NULL for a model that is none (the callers raise ORA-01821 when a row is written, after
-- its value is read, as the embedded runtime does). Immutable: a constant model is read
-- when the statement is planned, not per row.
-- With `ts`, a timestamp's model: its fraction of a second (FF, FF1 to FF9) and radix
-- character (X) are elements too.
CREATE OR REPLACE FUNCTION ora_date_tokens(fmt text, ts boolean) RETURNS text[]
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  -- Longest first where one element starts another (the embedded runtime's list).
  kw text[] := CASE WHEN ts THEN ARRAY['FF1','FF2','FF3','FF4','FF5','FF6','FF7','FF8','FF9','FF','X'] ELSE '{}' END
    || ARRAY['SSSSS','SYYYY','SCC','SS','Y,YYY','YYYY','YYY','YY','Y','RRRR','RR','RM',
    'IYYY','IYY','IY','IW','I','MONTH','MON','MM','MI','DDD','DD','DAY','DY','D','HH24','HH12','HH',
    'WW','W','Q','J','CC','A.M.','P.M.','AM','PM','A.D.','B.C.','AD','BC','FM','FX'];
  numeric constant text[] := ARRAY['DD','DDD','D','MM','YYYY','YYY','YY','Y','Y,YYY','SYYYY','RRRR','RR',
    'IYYY','IYY','IY','I','IW','WW','W','Q','J','CC','SCC','HH','HH12','HH24','MI','SS','SSSSS'];
  out text[] := '{}'; i int := 1; n int := length(fmt); u text := upper(fmt); c text; e int; k text; hit boolean;
BEGIN
  IF fmt IS NULL THEN RETURN NULL; END IF;
  WHILE i <= n LOOP
    c := substr(fmt, i, 1);
    IF c = '"' THEN
      e := strpos(substr(fmt, i + 1), '"');
      IF e = 0 THEN RETURN NULL; END IF;
      out := out || ('L' || substr(fmt, i + 1, e - 1));
      i := i + e + 1;
      CONTINUE;
    END IF;
    IF c !~ '^[[:alnum:]]$' THEN
      out := out || ('P' || c);
      i := i + 1;
      CONTINUE;
    END IF;
    hit := false;
    FOREACH k IN ARRAY kw LOOP
      IF substr(u, i, length(k)) = k THEN
        hit := true;
        IF k = 'FM' THEN out := out || 'F'::text;
        ELSIF k = 'FX' THEN out := out || 'X'::text;
        ELSIF k = ANY (numeric) AND substr(u, i + length(k), 2) = 'TH' THEN
          out := out || ('T' || substr(fmt, i, length(k) + 2));
          i := i + 2;
        ELSE out := out || ('E' || substr(fmt, i, length(k)));
        END IF;
        i := i + length(k);
        IF substr(u, i, 2) = 'SP' THEN RETURN NULL; END IF;
        EXIT;
      END IF;
    END LOOP;
    IF NOT hit THEN RETURN NULL; END IF;
  END LOOP;
  RETURN out;
END $$;
CREATE OR REPLACE FUNCTION ora_date_tokens(fmt text) RETURNS text[]
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_date_tokens(fmt, false) $$;

-- The case of a name follows the element: MON -> JAN, Mon -> Jan, mon -> jan.
CREATE OR REPLACE FUNCTION ora_name_case(element text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN left(element, 1) ~ '[[:lower:]]' THEN 'L'
               WHEN substr(element, 2, 1) ~ '[[:lower:]]' THEN 'C' ELSE 'U' END $$;

-- The tokens of an Oracle model as the server's to_char model: FM holds until the next FM
-- (the server's applies to one element), RR is YY, quoted text stays text.
CREATE OR REPLACE FUNCTION ora_tokens_model(t text[]) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  out text := ''; fm boolean := false; tok text; k text; w text; cs text; sfx text;
BEGIN
  IF t IS NULL THEN RETURN NULL; END IF;
  FOREACH tok IN ARRAY t LOOP
    CASE left(tok, 1)
    WHEN 'L', 'P' THEN out := out || '"' || replace(replace(substr(tok, 2), '\', '\\'), '"', '\"') || '"';
    WHEN 'F' THEN fm := NOT fm;
    WHEN 'X' THEN NULL;
    ELSE
      w := substr(tok, 2);
      sfx := '';
      IF left(tok, 1) = 'T' THEN
        sfx := CASE WHEN left(w, 1) ~ '[[:lower:]]' THEN 'th' ELSE 'TH' END;
        w := left(w, -2);
      END IF;
      k := upper(w);
      cs := ora_name_case(w);
      k := CASE k
        WHEN 'RRRR' THEN 'YYYY' WHEN 'RR' THEN 'YY' WHEN 'HH' THEN 'HH12' WHEN 'SSSSS' THEN 'SSSS'
        WHEN 'SYYYY' THEN '" "YYYY' WHEN 'SCC' THEN '" "CC'
        WHEN 'MONTH' THEN CASE cs WHEN 'L' THEN 'month' WHEN 'C' THEN 'Month' ELSE 'MONTH' END
        WHEN 'MON' THEN CASE cs WHEN 'L' THEN 'mon' WHEN 'C' THEN 'Mon' ELSE 'MON' END
        WHEN 'DAY' THEN CASE cs WHEN 'L' THEN 'day' WHEN 'C' THEN 'Day' ELSE 'DAY' END
        WHEN 'DY' THEN CASE cs WHEN 'L' THEN 'dy' WHEN 'C' THEN 'Dy' ELSE 'DY' END
        WHEN 'RM' THEN CASE cs WHEN 'L' THEN 'rm' ELSE 'RM' END
        WHEN 'AM' THEN CASE cs WHEN 'L' THEN 'am' ELSE 'AM' END
        WHEN 'PM' THEN CASE cs WHEN 'L' THEN 'pm' ELSE 'PM' END
        WHEN 'A.M.' THEN CASE cs WHEN 'L' THEN 'a.m.' ELSE 'A.M.' END
        WHEN 'P.M.' THEN CASE cs WHEN 'L' THEN 'p.m.' ELSE 'P.M.' END
        WHEN 'AD' THEN CASE cs WHEN 'L' THEN 'ad' ELSE 'AD' END
        WHEN 'BC' THEN CASE cs WHEN 'L' THEN 'bc' ELSE 'BC' END
        WHEN 'A.D.' THEN CASE cs WHEN 'L' THEN 'a.d.' ELSE 'A.D.' END
        WHEN 'B.C.' THEN CASE cs WHEN 'L' THEN 'b.c.' ELSE 'B.C.' END
        ELSE k END;
      out := out || CASE WHEN fm THEN 'FM' ELSE '' END || k || sfx;
    END CASE;
  END LOOP;
  RETURN out;
END $$;

CREATE OR REPLACE FUNCTION ora_format_model(fmt text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_tokens_model(ora_date_tokens(fmt)) $$;

-- True when the model writes month or day names (what the date language changes).
CREATE OR REPLACE FUNCTION ora_model_names(fmt text) RETURNS boolean
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  RETURN upper(array_to_string(ora_date_tokens(fmt), '|') || '|') ~ '(^|\|)E(MON|MONTH|DAY|DY)\|';
END $$;
CREATE OR REPLACE FUNCTION ora_concat(VARIADIC a text[]) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(array_to_string(a, ''), '') $$;

-- Implicit number -> text: 100, 1.5, .5, -.5 (shortest digits that read back the same).
-- The decimal character is the session's, so that TO_NUMBER reads the text back. Whole
-- numbers, most of what reports join into texts, take the short road.
CREATE OR REPLACE FUNCTION ora_num_text(n double precision) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n = 0 THEN '0'
               WHEN n = trunc(n) AND abs(n) < 1e15 THEN n::bigint::text
               ELSE translate(regexp_replace(trim_scale(n::text::numeric)::text, '^(-?)0\.', '\1.'),
                              '.', left(ora_nls_numeric_characters(), 1)) END $$;

CREATE OR REPLACE FUNCTION ora_num_text(n bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT n::text $$;
CREATE OR REPLACE FUNCTION ora_num_text(n numeric) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n = 0 THEN '0'
               ELSE translate(regexp_replace(trim_scale(n)::text, '^(-?)0\.', '\1.'),
                              '.', left(ora_nls_numeric_characters(), 1)) END $$;

-- The text of a value of any type, for parameters joined into a text.
CREATE OR REPLACE FUNCTION ora_any_text(x anyelement) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  IF pg_typeof(x) IN ('double precision'::regtype, 'real'::regtype) THEN
    RETURN ora_num_text(x::text::double precision);
  END IF;
  IF pg_typeof(x) IN ('bigint'::regtype, 'integer'::regtype) THEN
    RETURN x::text;
  END IF;
  IF pg_typeof(x) = 'numeric'::regtype THEN
    RETURN ora_num_text(x::text::numeric);
  END IF;
  RETURN nullif(x::text, '');
END $$;

-- The session's national settings, as KORVO.SET_NLS_PARAMETERS leaves them (Oracle's
-- defaults until then).
CREATE OR REPLACE FUNCTION ora_nls_date_format() RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT coalesce(nullif(current_setting('korvo.nls_date_format', true), ''), 'DD-MON-RR') $$;
CREATE OR REPLACE FUNCTION ora_nls_portuguese() RETURNS boolean
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT coalesce(upper(current_setting('korvo.nls_date_language', true)) LIKE '%PORTUGUESE%', false) $$;
-- Decimal character, then group character.
CREATE OR REPLACE FUNCTION ora_nls_numeric_characters() RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT coalesce(nullif(current_setting('korvo.nls_numeric_characters', true), ''), '.,') $$;
CREATE OR REPLACE FUNCTION ora_nls_currency() RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT coalesce(nullif(current_setting('korvo.nls_currency', true), ''), '$') $$;

-- A month or day name in the session's language, cased as the element is written;
-- `fm`: without the blanks that give names one width.
CREATE OR REPLACE FUNCTION ora_date_name(t timestamp, element text, fm boolean) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  k text := upper(element); name text; width int; cs text := ora_name_case(element);
BEGIN
  IF NOT ora_nls_portuguese() THEN
    RETURN to_char(t, CASE WHEN fm THEN 'FM' ELSE '' END || ora_tokens_model(ARRAY['E' || element]));
  END IF;
  CASE k
  WHEN 'MONTH' THEN
    name := (ARRAY['JANEIRO','FEVEREIRO','MARÇO','ABRIL','MAIO','JUNHO','JULHO','AGOSTO','SETEMBRO',
                   'OUTUBRO','NOVEMBRO','DEZEMBRO'])[extract(month FROM t)];
    width := 9;
  WHEN 'MON' THEN
    name := (ARRAY['JAN','FEV','MAR','ABR','MAI','JUN','JUL','AGO','SET','OUT','NOV','DEZ'])[extract(month FROM t)];
  WHEN 'DAY' THEN
    name := (ARRAY['DOMINGO','SEGUNDA-FEIRA','TERÇA-FEIRA','QUARTA-FEIRA','QUINTA-FEIRA','SEXTA-FEIRA',
                   'SÁBADO'])[extract(dow FROM t) + 1];
    width := 13;
  ELSE
    name := (ARRAY['DOM','SEG','TER','QUA','QUI','SEX','SÁB'])[extract(dow FROM t) + 1];
  END CASE;
  IF cs = 'L' THEN
    name := translate(lower(name), 'ÇÁ', 'çá');
  ELSIF cs = 'C' THEN
    SELECT string_agg(left(w, 1) || translate(lower(substr(w, 2)), 'ÇÁ', 'çá'), '-') INTO name
      FROM unnest(string_to_array(name, '-')) w;
  END IF;
  IF width IS NOT NULL AND NOT fm THEN name := rpad(name, width); END IF;
  RETURN name;
END $$;

-- TO_CHAR(date, fmt) of a model that writes names in a language other than the server's.
CREATE OR REPLACE FUNCTION ora_to_char_date_named(d double precision, fmt text) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  t timestamp := ora_ts(d); out text := ''; run text[] := '{}'; tok text; fm boolean := false;
BEGIN
  IF d IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  PERFORM CASE WHEN ora_date_tokens(fmt) IS NULL THEN ora_bad_date_format(fmt) END;
  FOREACH tok IN ARRAY ora_date_tokens(fmt) LOOP
    IF tok = 'F' THEN fm := NOT fm; END IF;
    IF upper(tok) IN ('EMON', 'EMONTH', 'EDAY', 'EDY') THEN
      out := out || coalesce(to_char(t, ora_tokens_model(run)), '') || ora_date_name(t, substr(tok, 2), fm);
      run := CASE WHEN fm THEN ARRAY['F'] ELSE '{}' END;
    ELSE
      run := run || tok;
    END IF;
  END LOOP;
  RETURN out || coalesce(to_char(t, ora_tokens_model(run)), '');
END $$;

-- The common models are written without reading them again per row.
CREATE OR REPLACE FUNCTION ora_date_text(d double precision) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE ora_nls_date_format()
    WHEN 'DD/MM/YYYY' THEN to_char(ora_ts(d), 'DD/MM/YYYY')
    ELSE ora_to_char_date(d, ora_nls_date_format()) END $$;

CREATE OR REPLACE FUNCTION ora_to_char_date(d double precision) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_text(d) $$;
CREATE OR REPLACE FUNCTION ora_to_char_date(d double precision, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN ora_model_names(fmt) AND ora_nls_portuguese() THEN nullif(ora_to_char_date_named(d, fmt), '')
               ELSE ora_to_char_date_plain(d, fmt) END $$;
-- A model that writes no names (the emitter calls it itself for one written in the
-- statement): the value read once, so the planner inlines it.
CREATE OR REPLACE FUNCTION ora_to_char_date_plain(d double precision, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(to_char(ora_ts(d), coalesce(ora_format_model(fmt), ora_bad_date_format(fmt))), '') $$;

CREATE OR REPLACE FUNCTION ora_to_char_num(n double precision) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_num_text(n) $$;
CREATE OR REPLACE FUNCTION ora_to_char_num(n numeric) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_num_text(n) $$;
CREATE OR REPLACE FUNCTION ora_to_char_num(n bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT n::text $$;
-- A number format model read as Oracle reads it (the embedded runtime's reader), ORA-01481
-- for a model that is none. The parts, by position: 1 FM, 2 B, 3 sign (A auto, S leading S,
-- T trailing S, M MI, P PR), 4 currency ('$', 'L' or ''), 5 integer part ('9', '0', ','
-- and 'G' left to right), 6 decimal ('.', 'D' or ''), 7 fraction ('9' and '0'), 8 digits
-- after V, 9 EEEE, 10 special (R RN, r rn, X, x, T TM or ''), 11 hexadecimal width,
-- 12 hexadecimal zeros. G, D and L stand for the session's characters, read when writing.
CREATE OR REPLACE FUNCTION ora_number_parse(fmt text) RETURNS text[]
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  u text := upper(fmt); n int := length(fmt); i int := 1; c text;
  fm boolean := false; blank boolean := false; sign text := 'A'; cur text := ''; ip text := ''; dec text := '';
  fr text := ''; shift int := 0; expo boolean := false; special text := ''; hexw int := 0; hexz boolean := false;
  seen boolean := false; afterDec boolean := false; afterV boolean := false;
BEGIN
  IF fmt IS NULL THEN RETURN NULL; END IF;
  WHILE i <= n LOOP
    c := substr(u, i, 1);
    IF substr(u, i, 2) = 'FM' THEN fm := true; i := i + 2;
    ELSIF substr(u, i, 2) = 'TM' THEN
      special := 'T'; i := i + 2;
      IF substr(u, i, 1) IN ('9', 'E') THEN i := i + 1; END IF;
    ELSIF substr(u, i, 2) = 'RN' THEN
      special := CASE WHEN substr(fmt, i, 1) = 'r' THEN 'r' ELSE 'R' END; i := i + 2;
    ELSIF substr(u, i, 4) = 'EEEE' THEN
      IF NOT seen OR expo THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      expo := true; i := i + 4;
    ELSIF substr(u, i, 2) = 'MI' THEN
      IF sign <> 'A' OR i + 1 <> n THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      sign := 'M'; i := i + 2;
    ELSIF substr(u, i, 2) = 'PR' THEN
      IF sign <> 'A' OR i + 1 <> n THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      sign := 'P'; i := i + 2;
    ELSIF c = 'S' THEN
      IF sign <> 'A' THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      IF NOT seen AND cur = '' THEN sign := 'S';
      ELSIF i = n THEN sign := 'T';
      ELSE RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido';
      END IF;
      i := i + 1;
    ELSIF c = 'B' THEN blank := true; i := i + 1;
    ELSIF c IN ('$', 'L') THEN
      IF cur <> '' THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      cur := c; i := i + 1;
    ELSIF c = 'X' THEN
      IF special NOT IN ('X', 'x') THEN
        IF dec <> '' OR afterV OR strpos(ip, '9') > 0 OR strpos(ip, ',') > 0 OR strpos(ip, 'G') > 0 THEN
          RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido';
        END IF;
        hexz := ip <> ''; hexw := length(ip); ip := '';
      END IF;
      special := CASE WHEN substr(fmt, i, 1) = 'x' THEN 'x' ELSE 'X' END;
      hexw := hexw + 1; i := i + 1;
    ELSIF c IN ('9', '0') THEN
      IF special IN ('X', 'x') THEN
        IF c <> '0' OR hexw <> 0 THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
        hexz := true; hexw := hexw + 1;
      ELSIF afterV THEN shift := shift + 1; ip := ip || c;
      ELSIF afterDec THEN fr := fr || c;
      ELSE ip := ip || c;
      END IF;
      seen := true; i := i + 1;
    ELSIF c IN (',', 'G') THEN
      IF NOT seen OR afterDec OR afterV THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      ip := ip || c; i := i + 1;
    ELSIF c IN ('.', 'D') THEN
      IF afterDec OR afterV THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      afterDec := true; dec := c; i := i + 1;
    ELSIF c = 'V' THEN
      IF afterDec OR afterV THEN RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido'; END IF;
      afterV := true; i := i + 1;
    ELSE
      RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido';
    END IF;
  END LOOP;
  IF special <> '' AND special NOT IN ('X', 'x') AND (ip <> '' OR dec <> '') THEN
    RAISE EXCEPTION 'ORA-01481: modelo de formato de número inválido';
  END IF;
  RETURN ARRAY[fm::text, blank::text, sign, cur, ip, dec, fr, shift::text, expo::text, special, hexw::text, hexz::text];
END $$;

-- True for a model of '9' and '0' alone ("999999", "09"): the server's to_char writes those
-- as Oracle does, but for an overflow.
CREATE OR REPLACE FUNCTION ora_number_digits_only(fmt text) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT fmt ~ '^[09]+$' $$;

-- TO_CHAR(number, fmt) by any other model, as the embedded runtime writes it.
CREATE OR REPLACE FUNCTION ora_to_char_num_model(v double precision, fmt text) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  m text[]; nls text := ora_nls_numeric_characters();
  fm boolean; blank boolean; sign text; cur text; ip text; dec text; fr text; shift int; special text;
  hexw int; x numeric; neg boolean; fd int; width int; idig text; frac text; keep int; firstZero int := -1;
  slot int; slots int; body text := ''; printed boolean := false; lastSlot int := -1; c text; k int;
  lead int; core text; out text; e int; mant numeric;
BEGIN
  IF v IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  m := ora_number_parse(fmt);
  IF v = 'Infinity'::double precision OR v = '-Infinity'::double precision OR v = 'NaN'::double precision THEN
    RAISE EXCEPTION 'ORA-01426: estouro numérico';
  END IF;
  fm := m[1]::boolean; blank := m[2]::boolean; sign := m[3]; ip := m[5]; fr := m[7]; shift := m[8]::int;
  special := m[10]; hexw := m[11]::int;
  cur := CASE m[4] WHEN '$' THEN '$' WHEN 'L' THEN ora_nls_currency() ELSE '' END;
  dec := CASE m[6] WHEN '.' THEN '.' WHEN 'D' THEN left(nls, 1) ELSE '' END;
  ip := replace(ip, 'G', right(nls, 1));
  x := v::text::numeric;
  IF special = 'T' THEN RETURN ora_num_text(v); END IF;
  IF special IN ('R', 'r') THEN
    out := CASE WHEN round(x) < 1 OR round(x) > 3999 THEN repeat('#', 15)
                ELSE btrim(to_char(round(x), 'RN')) END;
    IF special = 'r' THEN out := lower(out); END IF;
    RETURN CASE WHEN fm OR out LIKE '#%' THEN out ELSE lpad(out, 15) END;
  END IF;
  IF special IN ('X', 'x') THEN
    IF round(x) < 0 OR round(x) >= 18446744073709551616 THEN RETURN repeat('#', hexw + 1); END IF;
    out := '';
    x := round(x);
    LOOP
      out := substr('0123456789abcdef', (x % 16)::int + 1, 1) || out;
      x := trunc(x / 16);
      EXIT WHEN x = 0;
    END LOOP;
    IF special = 'X' THEN out := upper(out); END IF;
    IF length(out) > hexw THEN RETURN repeat('#', hexw + 1); END IF;
    IF m[12]::boolean THEN out := lpad(out, hexw, '0'); END IF;
    RETURN CASE WHEN fm THEN out ELSE lpad(out, hexw + 1) END;
  END IF;

  neg := x < 0;
  x := abs(x);
  fd := length(fr);
  IF m[9]::boolean THEN
    IF x = 0 THEN e := 0; mant := 0;
    ELSE
      e := floor(log(x))::int;
      mant := round(x / 10::numeric ^ e, fd);
      IF mant >= 10 THEN e := e + 1; mant := round(x / 10::numeric ^ e, fd); END IF;
    END IF;
    IF mant = 0 THEN neg := false; END IF;
    body := round(mant, fd)::text;
    IF dec <> '' THEN body := replace(body, '.', dec); END IF;
    body := body || CASE WHEN e < 0 THEN 'E-' ELSE 'E+' END || lpad(abs(e)::text, 2, '0');
    width := 7 + CASE WHEN fd > 0 THEN 1 + fd ELSE 0 END + length(cur);
    core := cur || body;
    out := CASE sign WHEN 'S' THEN CASE WHEN neg THEN '-' ELSE '+' END || core
                     WHEN 'T' THEN core || CASE WHEN neg THEN '-' ELSE '+' END
                     WHEN 'M' THEN core || CASE WHEN neg THEN '-' ELSE ' ' END
                     WHEN 'P' THEN CASE WHEN neg THEN '<' || core || '>' ELSE ' ' || core || ' ' END
                     ELSE CASE WHEN neg THEN '-' ELSE ' ' END || core END;
    out := lpad(out, greatest(width, length(out)));
    RETURN CASE WHEN fm THEN btrim(out) ELSE out END;
  END IF;

  x := x * 10::numeric ^ shift;
  x := round(x, CASE WHEN dec <> '' THEN fd ELSE 0 END);
  IF x = 0 THEN neg := false; END IF;
  width := length(ip) + CASE WHEN dec <> '' THEN 1 + fd ELSE 0 END + length(cur) + CASE WHEN sign = 'P' THEN 2 ELSE 1 END;
  idig := trunc(x)::text;
  IF idig = '0' THEN idig := ''; END IF;
  slots := length(regexp_replace(ip, '[^09]', '', 'g'));
  IF length(idig) > slots THEN RETURN repeat('#', width); END IF;
  IF blank AND x = 0 THEN RETURN CASE WHEN fm THEN '' ELSE repeat(' ', width) END; END IF;
  frac := CASE WHEN fd > 0 THEN substr((x - trunc(x))::text, 3) ELSE '' END;
  frac := rpad(frac, fd, '0');
  keep := fd;
  IF fm THEN
    -- Trailing zeros go, down to the model's last '0'.
    WHILE keep > CASE WHEN strpos(fr, '0') > 0 THEN length(fr) - strpos(reverse(fr), '0') + 1 ELSE 0 END
          AND substr(frac, keep, 1) = '0' LOOP
      keep := keep - 1;
    END LOOP;
  END IF;
  slot := 0;
  FOR k IN 1 .. length(ip) LOOP
    c := substr(ip, k, 1);
    IF c = '0' AND firstZero < 0 AND NOT blank THEN firstZero := slot; END IF;
    IF c IN ('9', '0') THEN slot := slot + 1; END IF;
  END LOOP;
  slot := 0;
  FOR k IN 1 .. length(ip) LOOP
    c := substr(ip, k, 1);
    IF c IN ('9', '0') THEN
      IF slot - (slots - length(idig)) >= 0 THEN
        body := body || substr(idig, slot - (slots - length(idig)) + 1, 1); printed := true;
      ELSIF firstZero >= 0 AND slot >= firstZero THEN
        body := body || '0'; printed := true;
      ELSE
        body := body || ' ';
      END IF;
      lastSlot := length(body);
      slot := slot + 1;
    ELSE
      body := body || CASE WHEN printed THEN c ELSE ' ' END;
    END IF;
  END LOOP;
  IF NOT printed AND keep = 0 AND lastSlot > 0 AND NOT (blank AND idig = '') THEN
    body := overlay(body PLACING '0' FROM lastSlot FOR 1);
  END IF;
  IF dec <> '' THEN body := body || dec || left(frac, keep); END IF;
  lead := length(body) - length(ltrim(body, ' '));
  core := cur || substr(body, lead + 1);
  out := repeat(' ', lead) || CASE sign
    WHEN 'S' THEN CASE WHEN neg THEN '-' ELSE '+' END || core
    WHEN 'T' THEN core || CASE WHEN neg THEN '-' ELSE '+' END
    WHEN 'M' THEN core || CASE WHEN neg THEN '-' ELSE ' ' END
    WHEN 'P' THEN CASE WHEN neg THEN '<' || core || '>' ELSE ' ' || core || ' ' END
    ELSE CASE WHEN neg THEN '-' ELSE ' ' END || core END;
  RETURN CASE WHEN fm THEN btrim(out) ELSE out END;
END $$;

-- TO_NUMBER(text, fmt) as the embedded runtime reads it: the model's sign, currency, group
-- separators (dropped) and decimal character, no more digits than it has places.
CREATE OR REPLACE FUNCTION ora_to_number_model(s text, fmt text) RETURNS numeric
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  m text[]; nls text := ora_nls_numeric_characters();
  t text := btrim(s, E' \t\n\r\f'); sign text; cur text; dec text; ip text; groups text := '';
  neg boolean := false; plain text := ''; idig int := 0; fdig int := 0; afterDec boolean := false; c text; k int;
  v numeric;
BEGIN
  IF s IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  m := ora_number_parse(fmt);
  sign := m[3];
  IF t = '' THEN RETURN NULL; END IF;
  cur := CASE m[4] WHEN '$' THEN '$' WHEN 'L' THEN ora_nls_currency() ELSE '' END;
  dec := CASE m[6] WHEN '.' THEN '.' WHEN 'D' THEN left(nls, 1) ELSE '' END;
  ip := replace(m[5], 'G', right(nls, 1));
  IF m[10] IN ('X', 'x') THEN
    IF t !~* '^[0-9a-f]+$' OR length(t) > m[11]::int THEN RAISE EXCEPTION 'ORA-01722: número inválido'; END IF;
    v := 0;
    FOR k IN 1 .. length(t) LOOP v := v * 16 + strpos('0123456789abcdef', lower(substr(t, k, 1))) - 1; END LOOP;
    RETURN v;
  END IF;
  IF m[10] <> '' THEN RETURN ora_to_number(t); END IF;
  CASE sign
  WHEN 'A' THEN IF left(t, 1) = '-' THEN neg := true; t := substr(t, 2); END IF;
  WHEN 'S' THEN
    IF left(t, 1) NOT IN ('-', '+') THEN RAISE EXCEPTION 'ORA-01722: número inválido'; END IF;
    neg := left(t, 1) = '-'; t := substr(t, 2);
  WHEN 'T' THEN
    IF right(t, 1) NOT IN ('-', '+') THEN RAISE EXCEPTION 'ORA-01722: número inválido'; END IF;
    neg := right(t, 1) = '-'; t := left(t, -1);
  WHEN 'M' THEN IF right(t, 1) = '-' THEN neg := true; t := left(t, -1); END IF;
  ELSE IF left(t, 1) = '<' AND right(t, 1) = '>' THEN neg := true; t := substr(t, 2, length(t) - 2); END IF;
  END CASE;
  t := btrim(t, E' \t\n\r\f');
  IF cur <> '' THEN
    IF left(t, length(cur)) = cur THEN t := substr(t, length(cur) + 1);
    ELSIF left(t, 1) = '-' AND substr(t, 2, length(cur)) = cur AND sign = 'A' THEN neg := true; t := substr(t, length(cur) + 2);
    END IF;
  END IF;
  IF NOT neg AND sign = 'A' AND left(t, 1) = '-' THEN neg := true; t := substr(t, 2); END IF;
  FOR k IN 1 .. length(ip) LOOP
    c := substr(ip, k, 1);
    IF c NOT IN ('9', '0') AND strpos(groups, c) = 0 THEN groups := groups || c; END IF;
  END LOOP;
  FOR k IN 1 .. length(t) LOOP
    c := substr(t, k, 1);
    IF c BETWEEN '0' AND '9' THEN
      plain := plain || c;
      IF afterDec THEN fdig := fdig + 1; ELSE idig := idig + 1; END IF;
    ELSIF dec <> '' AND NOT afterDec AND c = dec THEN plain := plain || '.'; afterDec := true;
    ELSIF NOT afterDec AND strpos(groups, c) > 0 AND idig > 0 THEN NULL;
    ELSE RAISE EXCEPTION 'ORA-01722: número inválido';
    END IF;
  END LOOP;
  IF idig + fdig = 0 OR idig > length(regexp_replace(ip, '[^09]', '', 'g')) OR fdig > length(m[7]) THEN
    RAISE EXCEPTION 'ORA-01722: número inválido';
  END IF;
  v := plain::numeric;
  IF m[8]::int > 0 THEN v := trim_scale(v / 10::numeric ^ m[8]::int); END IF;
  RETURN CASE WHEN neg THEN -v ELSE v END;
END $$;

-- Digits-only models ("999999", the reports' own) are the server's to_char, its overflow
-- written as Oracle writes it (all '#': the server leaves the sign's place, and a '#'
-- follows it only then); any other model is read and written as on the
-- embedded runtime. The emitter calls ora_to_char_digits itself for such a model written in
-- the statement: that one reads its value once, so the planner inlines it.
CREATE OR REPLACE FUNCTION ora_to_char_digits(n double precision, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(replace(replace(to_char(n::text::numeric, fmt), ' #', '##'), '-#', '##'), '') $$;
CREATE OR REPLACE FUNCTION ora_to_char_digits(n numeric, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT nullif(replace(replace(to_char(n, fmt), ' #', '##'), '-#', '##'), '') $$;
CREATE OR REPLACE FUNCTION ora_to_char_num(n double precision, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN ora_number_digits_only(fmt) THEN ora_to_char_digits(n, fmt)
               ELSE nullif(ora_to_char_num_model(n, fmt), '') END $$;
-- Other models write the double: their writer is the embedded runtime's.
CREATE OR REPLACE FUNCTION ora_to_char_num(n numeric, fmt text) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN ora_number_digits_only(fmt) THEN ora_to_char_digits(n, fmt)
               ELSE nullif(ora_to_char_num_model(n::double precision, fmt), '') END $$;

CREATE OR REPLACE FUNCTION ora_to_char_text(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT s $$;

CREATE OR REPLACE FUNCTION ora_to_number(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION ora_to_number(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
-- A number as the embedded runtime reads it: blanks around, a sign, digits with one decimal
-- character (the session's), an exponent; only blanks is NULL. Checked before the cast, so
-- that no exception block (a subtransaction per row) is needed. Read exact, as NUMBER keeps
-- 38 digits.
CREATE OR REPLACE FUNCTION ora_invalid_number(x text) RETURNS numeric
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  dec text := left(ora_nls_numeric_characters(), 1);
BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  IF dec <> '.' AND strpos(x, '.') = 0
     AND translate(x, dec, '.') ~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$' THEN
    RETURN translate(x, dec, '.')::numeric;
  END IF;
  RAISE EXCEPTION 'ORA-01722: número inválido';
END $$;
CREATE OR REPLACE FUNCTION ora_to_number(x text) RETURNS numeric
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN x <> '' AND btrim(x, '0123456789') = '' THEN x::numeric  -- digits only, without a regex
               WHEN x ~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$'
                    AND (strpos(x, '.') = 0 OR ora_nls_numeric_characters() NOT LIKE ',%') THEN x::numeric
               WHEN x ~ '^\s*$' THEN NULL
               ELSE ora_invalid_number(x) END $$;
CREATE OR REPLACE FUNCTION ora_to_number(x text, fmt text) RETURNS numeric
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_number_model(x, fmt) $$;

-- TO_DATE as Oracle reads a text with a model (the embedded runtime's reader): the model's
-- punctuation stands for any run of punctuation or blanks, names are the session
-- language's, text left over is ORA-01830, fields out of range their own errors.
CREATE OR REPLACE FUNCTION ora_read_date(s text, fmt text, ts boolean) RETURNS double precision
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ DECLARE
  toks text[]; tok text; k text; ti int; i int := 1; n int; u text; m text[]; v text; nd int;
  yr int := extract(year FROM localtimestamp)::int; mon int := extract(month FROM localtimestamp)::int;
  dy int := 1; hh int := 0; mi int := 0; ss int := 0; pm boolean := false; twelve boolean := false;
  bc boolean := false; doy int := 0; jul bigint := 0; sod int := -1; fx boolean := false; neg boolean;
  cur int := extract(year FROM localtimestamp)::int; best int; bestlen int; names text[]; nm text;
  pt boolean := ora_nls_portuguese(); dt date; want boolean;
  months text[]; monthsShort text[]; days text[]; daysShort text[];
BEGIN
  IF s IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  toks := ora_date_tokens(fmt, ts);
  IF toks IS NULL THEN PERFORM ora_bad_date_format(fmt); END IF;
  n := length(s);
  u := translate(upper(s), 'çáéíóúâêôãõ', 'ÇÁÉÍÓÚÂÊÔÃÕ');
  IF pt THEN
    months := ARRAY['JANEIRO','FEVEREIRO','MARÇO','ABRIL','MAIO','JUNHO','JULHO','AGOSTO','SETEMBRO','OUTUBRO','NOVEMBRO','DEZEMBRO'];
    monthsShort := ARRAY['JAN','FEV','MAR','ABR','MAI','JUN','JUL','AGO','SET','OUT','NOV','DEZ'];
    days := ARRAY['DOMINGO','SEGUNDA-FEIRA','TERÇA-FEIRA','QUARTA-FEIRA','QUINTA-FEIRA','SEXTA-FEIRA','SÁBADO'];
    daysShort := ARRAY['DOM','SEG','TER','QUA','QUI','SEX','SÁB'];
  ELSE
    months := ARRAY['JANUARY','FEBRUARY','MARCH','APRIL','MAY','JUNE','JULY','AUGUST','SEPTEMBER','OCTOBER','NOVEMBER','DECEMBER'];
    monthsShort := ARRAY['JAN','FEB','MAR','APR','MAY','JUN','JUL','AUG','SEP','OCT','NOV','DEC'];
    days := ARRAY['SUNDAY','MONDAY','TUESDAY','WEDNESDAY','THURSDAY','FRIDAY','SATURDAY'];
    daysShort := ARRAY['SUN','MON','TUE','WED','THU','FRI','SAT'];
  END IF;
  FOR ti IN 1 .. coalesce(array_length(toks, 1), 0) LOOP
    tok := toks[ti];
    k := upper(substr(tok, 2));
    IF left(tok, 1) = 'T' THEN k := left(k, -2); END IF;
    CASE left(tok, 1)
    WHEN 'F' THEN CONTINUE;
    WHEN 'X' THEN fx := NOT fx; CONTINUE;
    WHEN 'L' THEN
      IF upper(substr(s, i, length(tok) - 1)) = upper(substr(tok, 2)) THEN
        i := i + length(tok) - 1;
      ELSIF btrim(substr(tok, 2)) = '' THEN
        WHILE i <= n AND substr(s, i, 1) ~ '^\s$' LOOP i := i + 1; END LOOP;
      ELSE
        RAISE EXCEPTION 'ORA-01861: literal não corresponde à string de formato';
      END IF;
      CONTINUE;
    WHEN 'P' THEN
      IF fx THEN
        IF substr(s, i, 1) <> substr(tok, 2) OR i > n THEN
          RAISE EXCEPTION 'ORA-01861: literal não corresponde à string de formato';
        END IF;
        i := i + 1;
        CONTINUE;
      END IF;
      -- A letter where the next element wants digits is no punctuation.
      IF i <= n AND substr(s, i, 1) ~ '^[[:alpha:]]$' THEN
        want := true;
        FOR nd IN ti + 1 .. array_length(toks, 1) LOOP
          CONTINUE WHEN left(toks[nd], 1) IN ('P', 'F', 'X');
          v := upper(substr(toks[nd], 2));
          IF left(toks[nd], 1) = 'T' THEN v := left(v, -2); END IF;
          want := left(toks[nd], 1) IN ('E', 'T') AND v IN ('DD','DDD','D','YYYY','YYY','YY','Y','Y,YYY','SYYYY','RRRR','RR',
            'IYYY','IYY','IY','I','IW','WW','W','Q','J','CC','SCC','HH','HH12','HH24','MI','SS','SSSSS');
          EXIT;
        END LOOP;
        IF want THEN RAISE EXCEPTION 'ORA-01861: literal não corresponde à string de formato'; END IF;
      END IF;
      WHILE i <= n AND substr(s, i, 1) !~ '^[[:alnum:]]$' LOOP i := i + 1; END LOOP;
      CONTINUE;
    ELSE NULL;
    END CASE;

    -- An element: names first, then numbers.
    IF k IN ('MON', 'MONTH', 'DY', 'DAY', 'RM') OR (k = 'MM' AND substr(ltrim(substr(s, i)), 1, 1) ~ '^[[:alpha:]]$') THEN
      WHILE i <= n AND substr(s, i, 1) ~ '^\s$' LOOP i := i + 1; END LOOP;
      best := 0; bestlen := 0;
      FOREACH names SLICE 1 IN ARRAY CASE WHEN k IN ('DY', 'DAY') THEN ARRAY[days, daysShort]
                                         WHEN k = 'RM' THEN ARRAY[ARRAY['I','II','III','IV','V','VI','VII','VIII','IX','X','XI','XII']]
                                         ELSE ARRAY[months, monthsShort] END LOOP
        IF best = 0 THEN
          FOR nd IN 1 .. array_length(names, 1) LOOP
            nm := names[nd];
            IF length(nm) > bestlen AND substr(u, i, length(nm)) = nm THEN best := nd; bestlen := length(nm); END IF;
          END LOOP;
        END IF;
      END LOOP;
      IF best = 0 THEN
        IF k IN ('DY', 'DAY') THEN RAISE EXCEPTION 'ORA-01846: dia da semana inválido'; END IF;
        RAISE EXCEPTION 'ORA-01843: mês inválido';
      END IF;
      i := i + bestlen;
      IF k NOT IN ('DY', 'DAY') THEN mon := best; END IF;
      CONTINUE;
    END IF;
    IF k IN ('AM', 'PM', 'A.M.', 'P.M.', 'AD', 'BC', 'A.D.', 'B.C.') THEN
      WHILE i <= n AND substr(s, i, 1) ~ '^\s$' LOOP i := i + 1; END LOOP;
      IF k IN ('AM', 'PM', 'A.M.', 'P.M.') THEN
        v := CASE WHEN substr(u, i, 4) IN ('A.M.', 'P.M.') THEN substr(u, i, 4)
                  WHEN substr(u, i, 2) IN ('AM', 'PM') THEN substr(u, i, 2) END;
        IF v IS NULL THEN RAISE EXCEPTION 'ORA-01855: AM/A.M. ou PM/P.M. obrigatório'; END IF;
        pm := left(v, 1) = 'P';
      ELSE
        v := CASE WHEN substr(u, i, 4) IN ('A.D.', 'B.C.') THEN substr(u, i, 4)
                  WHEN substr(u, i, 2) IN ('AD', 'BC') THEN substr(u, i, 2) END;
        IF v IS NULL THEN RAISE EXCEPTION 'ORA-01856: BC/B.C. ou AD/A.D. obrigatório'; END IF;
        bc := left(v, 1) = 'B';
      END IF;
      i := i + length(v);
      CONTINUE;
    END IF;
    IF k = 'X' THEN
      IF i > n OR (substr(s, i, 1) <> '.' AND substr(s, i, 1) <> left(ora_nls_numeric_characters(), 1)) THEN
        RAISE EXCEPTION 'ORA-01861: literal não corresponde à string de formato';
      END IF;
      i := i + 1;
      CONTINUE;
    END IF;
    IF k NOT IN ('DD','DDD','D','MM','YYYY','YYY','YY','Y','Y,YYY','SYYYY','RRRR','RR','HH','HH12','HH24','MI','SS','SSSSS','J')
       AND k NOT LIKE 'FF%' THEN
      RAISE EXCEPTION 'ORA-01820: formato de código inválido para uma data';
    END IF;
    WHILE i <= n AND substr(s, i, 1) ~ '^\s$' LOOP i := i + 1; END LOOP;
    neg := false;
    IF k = 'SYYYY' AND substr(s, i, 1) IN ('-', '+') THEN neg := substr(s, i, 1) = '-'; i := i + 1; END IF;
    IF i > n THEN RAISE EXCEPTION 'ORA-01840: valor de entrada não é longo o suficiente para o formato de data'; END IF;
    nd := CASE WHEN k IN ('DDD') THEN 3 WHEN k IN ('D', 'Y,YYY') THEN 1 WHEN k IN ('YYYY','SYYYY','RRRR','YYY','YY','Y','RR') THEN 4
               WHEN k = 'SSSSS' THEN 5 WHEN k = 'J' THEN 7 WHEN k = 'FF' THEN 9 WHEN k LIKE 'FF_' THEN right(k, 1)::int
               ELSE 2 END;
    v := substring(substr(s, i, nd) FROM '^[0-9]+');
    IF v IS NULL THEN
      RAISE EXCEPTION 'ORA-01858: foi encontrado um caractere não numérico onde era esperado um caractere numérico';
    END IF;
    IF fx AND length(v) < nd AND k NOT IN ('YYY', 'YY', 'Y', 'RR', 'RRRR', 'Y,YYY') AND k NOT LIKE 'FF%' THEN
      RAISE EXCEPTION 'ORA-01862: o valor numérico não corresponde ao tamanho do item de formato';
    END IF;
    i := i + length(v);
    CASE k
    WHEN 'DD' THEN dy := v::int;
      IF dy < 1 OR dy > 31 THEN RAISE EXCEPTION 'ORA-01847: dia do mês deve estar entre 1 e o último dia do mês'; END IF;
    WHEN 'DDD' THEN doy := v::int;
      IF doy < 1 OR doy > 366 THEN RAISE EXCEPTION 'ORA-01848: o dia do ano deve estar entre 1 e 365 (366 para ano bissexto)'; END IF;
    WHEN 'D' THEN
      IF v::int < 1 OR v::int > 7 THEN RAISE EXCEPTION 'ORA-01846: dia da semana inválido'; END IF;
    WHEN 'MM' THEN mon := v::int;
      IF mon < 1 OR mon > 12 THEN RAISE EXCEPTION 'ORA-01843: mês inválido'; END IF;
    WHEN 'Y,YYY' THEN yr := v::int;
      IF substr(s, i, 1) = ',' AND substr(s, i + 1, 3) ~ '^[0-9]{3}$' THEN yr := yr * 1000 + substr(s, i + 1, 3)::int; i := i + 4; END IF;
    WHEN 'HH', 'HH12' THEN hh := v::int; twelve := true;
      IF hh < 1 OR hh > 12 THEN RAISE EXCEPTION 'ORA-01849: a hora deve estar entre 1 e 12'; END IF;
    WHEN 'HH24' THEN hh := v::int;
      IF hh > 23 THEN RAISE EXCEPTION 'ORA-01850: a hora deve estar entre 0 e 23'; END IF;
    WHEN 'MI' THEN mi := v::int;
      IF mi > 59 THEN RAISE EXCEPTION 'ORA-01851: os minutos devem estar entre 0 e 59'; END IF;
    WHEN 'SS' THEN ss := v::int;
      IF ss > 59 THEN RAISE EXCEPTION 'ORA-01852: os segundos devem estar entre 0 e 59'; END IF;
    WHEN 'SSSSS' THEN sod := v::int;
      IF sod > 86399 THEN RAISE EXCEPTION 'ORA-01853: os segundos no dia devem estar entre 0 e 86399'; END IF;
    WHEN 'FF', 'FF1', 'FF2', 'FF3', 'FF4', 'FF5', 'FF6', 'FF7', 'FF8', 'FF9' THEN NULL;
    WHEN 'J' THEN jul := v::bigint;
      IF jul < 1 THEN RAISE EXCEPTION 'ORA-01854: o dia juliano deve estar entre 1 e 5373484'; END IF;
    ELSE
      -- Years: two digits asked and more written are taken as written.
      yr := CASE WHEN length(v) > 2 AND k NOT IN ('YYY', 'Y') THEN v::int
                 WHEN k = 'YY' THEN cur / 100 * 100 + v::int
                 WHEN k = 'RR' THEN CASE WHEN cur % 100 < 50 THEN CASE WHEN v::int < 50 THEN cur / 100 * 100 + v::int ELSE cur / 100 * 100 - 100 + v::int END
                                         ELSE CASE WHEN v::int < 50 THEN cur / 100 * 100 + 100 + v::int ELSE cur / 100 * 100 + v::int END END
                 WHEN k = 'YYY' THEN CASE WHEN length(v) > 3 THEN v::int ELSE cur / 1000 * 1000 + v::int END
                 WHEN k = 'Y' THEN CASE WHEN length(v) > 1 THEN v::int ELSE cur / 10 * 10 + v::int END
                 ELSE v::int END;
      IF neg THEN yr := -yr; END IF;
      IF yr = 0 OR yr > 9999 OR yr < -4713 THEN
        RAISE EXCEPTION 'ORA-01841: o ano (completo) deve estar entre -4713 e +9999 e diferente de 0';
      END IF;
    END CASE;
  END LOOP;
  WHILE i <= n AND substr(s, i, 1) ~ '^\s$' LOOP i := i + 1; END LOOP;
  IF i <= n THEN
    RAISE EXCEPTION 'ORA-01830: a imagem do formato de data termina antes de converter toda a string de entrada';
  END IF;
  IF twelve THEN hh := hh % 12 + CASE WHEN pm THEN 12 ELSE 0 END; END IF;
  IF bc THEN yr := -abs(yr); END IF;
  IF sod >= 0 THEN hh := sod / 3600; mi := sod / 60 % 60; ss := sod % 60; END IF;
  IF jul > 0 THEN
    dt := to_date(jul::text, 'J');
  ELSIF doy > 0 THEN
    dt := make_date(yr, 1, 1) + (doy - 1);
    IF extract(year FROM dt) <> abs(yr) THEN
      RAISE EXCEPTION 'ORA-01848: o dia do ano deve estar entre 1 e 365 (366 para ano bissexto)';
    END IF;
  ELSE
    IF dy > extract(day FROM make_date(yr, mon, 1) + interval '1 month' - interval '1 day') THEN
      RAISE EXCEPTION 'ORA-01839: data não válida para o mês especificado';
    END IF;
    dt := make_date(yr, mon, dy);
  END IF;
  RETURN ora_days(dt + make_time(hh, mi, ss));
END $$;
CREATE OR REPLACE FUNCTION ora_to_date(s text, fmt text) RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_read_date(s, fmt, false) $$;
CREATE OR REPLACE FUNCTION ora_to_date(s text) RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_date(s, ora_nls_date_format()) $$;
-- TO_TIMESTAMP reads a fraction of a second (FF) and the radix character before it (X: a
-- point or the session's decimal character); the fraction is dropped, as the day count keeps
-- whole seconds. TO_DATE refuses both (ORA-01821).
CREATE OR REPLACE FUNCTION ora_to_timestamp(s text, fmt text) RETURNS double precision
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_read_date(s, fmt, true) $$;

-- TRUNC and ROUND of a date: the period of the model that holds it. A constant model picks
-- its branch when the statement is planned.
CREATE OR REPLACE FUNCTION ora_date_unit(fmt text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE f text := upper(btrim(fmt)); BEGIN
  RETURN CASE
    WHEN f IS NULL THEN NULL
    WHEN f IN ('', 'DD', 'DDD', 'J') THEN 'day'
    WHEN f IN ('MM', 'MON', 'MONTH', 'RM') THEN 'month'
    WHEN f IN ('YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'SYYYY', 'SYEAR', 'Y,YYY', 'RR', 'RRRR') THEN 'year'
    WHEN f IN ('IYYY', 'IYY', 'IY', 'I') THEN 'isoyear'
    WHEN f = 'Q' THEN 'quarter'
    WHEN f = 'WW' THEN 'week'
    WHEN f = 'IW' THEN 'isoweek'
    WHEN f = 'W' THEN 'monthweek'
    WHEN f IN ('DAY', 'DY', 'D') THEN 'startofweek'
    WHEN f IN ('HH', 'HH12', 'HH24') THEN 'hour'
    WHEN f = 'MI' THEN 'minute'
    WHEN f IN ('CC', 'SCC') THEN 'century'
    ELSE ora_bad_date_format(fmt) END;
END $$;
-- Stable, so that a constant model is refused when a row is written, not when the
-- statement is planned.
CREATE OR REPLACE FUNCTION ora_bad_date_format(fmt text) RETURNS text
  LANGUAGE plpgsql STABLE PARALLEL SAFE AS
$$ BEGIN
  IF fmt IS NULL THEN RETURN NULL; END IF;
  RAISE EXCEPTION 'ORA-01821: formato de data não reconhecido';
END $$;

CREATE OR REPLACE FUNCTION ora_trunc_date(d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT floor(d) $$;
CREATE OR REPLACE FUNCTION ora_trunc_date(d double precision, fmt text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE ora_date_unit(fmt)
    WHEN 'day' THEN floor(d)
    WHEN 'month' THEN ora_days(date_trunc('month', ora_ts(d)))
    WHEN 'year' THEN ora_days(date_trunc('year', ora_ts(d)))
    WHEN 'isoyear' THEN ora_days(date_trunc('week', make_timestamp(extract(isoyear FROM ora_ts(d))::int, 1, 4, 0, 0, 0)))
    WHEN 'quarter' THEN ora_days(date_trunc('quarter', ora_ts(d)))
    WHEN 'week' THEN floor(d) - mod(extract(doy FROM ora_ts(d))::int - 1, 7)
    WHEN 'isoweek' THEN ora_days(date_trunc('week', ora_ts(d)))
    WHEN 'monthweek' THEN floor(d) - mod(extract(day FROM ora_ts(d))::int - 1, 7)
    WHEN 'startofweek' THEN floor(d) - extract(dow FROM ora_ts(d))
    WHEN 'hour' THEN ora_days(date_trunc('hour', ora_ts(d)))
    WHEN 'minute' THEN ora_days(date_trunc('minute', ora_ts(d)))
    WHEN 'century' THEN ora_days(make_timestamp(CASE WHEN extract(year FROM ora_ts(d)) > 0
                                                     THEN (extract(year FROM ora_ts(d))::int - 1) / 100 * 100 + 1
                                                     ELSE extract(year FROM ora_ts(d))::int END, 1, 1, 0, 0, 0)) END $$;

CREATE OR REPLACE FUNCTION ora_round_date(d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_round_date(d, 'DD') $$;
-- Month, quarter, year and century round up from a day of the calendar (the 16th, the 16th
-- of the quarter's second month, July, the year 51); the others halfway in time, on whole
-- seconds.
CREATE OR REPLACE FUNCTION ora_round_date(d double precision, fmt text) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  unit text := ora_date_unit(fmt); t timestamp; start double precision; next double precision; up boolean;
BEGIN
  IF d IS NULL THEN RETURN NULL; END IF;
  t := ora_ts(d);
  start := ora_trunc_date(d, fmt);
  next := CASE unit
    WHEN 'day' THEN start + 1
    WHEN 'month' THEN ora_days(ora_ts(start) + interval '1 month')
    WHEN 'year' THEN ora_days(ora_ts(start) + interval '1 year')
    WHEN 'isoyear' THEN ora_days(date_trunc('week', make_timestamp(extract(isoyear FROM t)::int + 1, 1, 4, 0, 0, 0)))
    WHEN 'quarter' THEN ora_days(ora_ts(start) + interval '3 months')
    WHEN 'hour' THEN start + 1.0 / 24
    WHEN 'minute' THEN start + 1.0 / 1440
    WHEN 'century' THEN ora_days(ora_ts(start) + interval '100 years')
    ELSE start + 7 END;
  up := CASE unit
    WHEN 'month' THEN extract(day FROM t) >= 16
    WHEN 'year' THEN extract(month FROM t) >= 7
    WHEN 'quarter' THEN mod(extract(month FROM t)::int - 1, 3) > 1
                        OR (mod(extract(month FROM t)::int - 1, 3) = 1 AND extract(day FROM t) >= 16)
    WHEN 'century' THEN mod(extract(year FROM t)::int - 1, 100) >= 50
    ELSE round((ora_days(t) - start) * 86400) * 2 >= round((next - start) * 86400) END;
  IF up AND next >= 2958466 THEN
    RAISE EXCEPTION 'ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0';
  END IF;
  RETURN CASE WHEN up THEN next ELSE start END;
END $$;
CREATE OR REPLACE FUNCTION ora_trunc_num(n double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(n) $$;
CREATE OR REPLACE FUNCTION ora_trunc_num(n double precision, digits double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT trunc(n::text::numeric, ora_digits(digits))::double precision $$;
CREATE OR REPLACE FUNCTION ora_trunc_num(n numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(n) $$;
CREATE OR REPLACE FUNCTION ora_trunc_num(n numeric, digits double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim_scale(trunc(n, ora_digits(digits))) $$;

-- Decimal places of ROUND and TRUNC: beyond a few hundred either way the result is the
-- same (zero, or the number itself).
CREATE OR REPLACE FUNCTION ora_digits(x double precision) RETURNS int
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN x > 400 THEN 400 WHEN x < -400 THEN -400 ELSE trunc(x)::int END $$;

-- Halves away from zero, in decimal: 2.675 -> 2.68.
CREATE OR REPLACE FUNCTION ora_round_num(n double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT round(n::text::numeric)::double precision $$;
CREATE OR REPLACE FUNCTION ora_round_num(n double precision, digits double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT round(n::text::numeric, ora_digits(digits))::double precision $$;
CREATE OR REPLACE FUNCTION ora_round_num(n numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(n) $$;
CREATE OR REPLACE FUNCTION ora_round_num(n numeric, digits double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim_scale(round(n, ora_digits(digits))) $$;

CREATE OR REPLACE FUNCTION ora_div(a double precision, b double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF b = 0 THEN RAISE EXCEPTION 'ORA-01476: o divisor é igual a zero'; END IF;
  RETURN a / b;
END $$;

-- A quotient to NUMBER's 40 significant digits (the server's own division keeps about 16
-- unless the operands have more decimals).
CREATE OR REPLACE FUNCTION ora_div(a numeric, b numeric) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE places int;
BEGIN
  IF b = 0 THEN RAISE EXCEPTION 'ORA-01476: o divisor é igual a zero'; END IF;
  IF a = 0 OR a IS NULL OR b IS NULL THEN RETURN a / b; END IF;
  places := least(greatest(40 - (floor(log(abs(a))) - floor(log(abs(b))))::int, 0), 1000);
  RETURN trim_scale(round(round(a, places) / b, places));
END $$;

CREATE OR REPLACE FUNCTION ora_out_of_range(x double precision) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  RAISE EXCEPTION 'ORA-01428: o argumento ''%'' está fora da faixa', ora_num_text(x);
END $$;

CREATE OR REPLACE FUNCTION ora_sqrt(n double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n < 0 THEN ora_out_of_range(n)::double precision ELSE sqrt(n) END $$;

-- A negative base takes whole exponents only, and zero no negative one; a result beyond the
-- number range is ORA-01426.
CREATE OR REPLACE FUNCTION ora_power(a double precision, b double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE r double precision;
BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  IF (a < 0 AND b <> trunc(b)) OR (a = 0 AND b < 0) THEN PERFORM ora_out_of_range(a); END IF;
  IF a <> 0 AND abs(b * log(abs(a))) > 307 THEN
    IF b * log(abs(a)) > 0 THEN RAISE EXCEPTION 'ORA-01426: estouro numérico'; END IF;
    RETURN 0;
  END IF;
  RETURN power(a, b);
END $$;

CREATE OR REPLACE FUNCTION ora_mod(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN b = 0 THEN a
               WHEN a = trunc(a) AND b = trunc(b) AND abs(a) < 1e15 AND abs(b) < 1e15 THEN (a::bigint % b::bigint)::double precision
               ELSE mod(ora_decimal(a), ora_decimal(b))::double precision END $$;
-- A bigint argument (a literal or a parameter past 2^53) keeps its digits.
CREATE OR REPLACE FUNCTION ora_mod(a bigint, b bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN b = 0 THEN a WHEN b = -1 THEN 0 ELSE a % b END $$;
CREATE OR REPLACE FUNCTION ora_mod(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END $$;

-- A position, length or count as the server's text functions take it: cut to its whole
-- part and kept within their integer range (a text is far shorter than either end).
CREATE OR REPLACE FUNCTION ora_int(x double precision) RETURNS int
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN x > 2147483647 THEN 2147483647 WHEN x < -2147483647 THEN -2147483647 ELSE trunc(x)::int END $$;

CREATE OR REPLACE FUNCTION ora_substr(s text, pos double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN pos >= 1 THEN nullif(substr(s, ora_int(pos)), '')
               WHEN trunc(pos) = 0 THEN nullif(s, '')
               WHEN length(s) + ora_int(pos) + 1 < 1 THEN NULL
               ELSE nullif(substr(s, length(s) + ora_int(pos) + 1), '') END $$;
CREATE OR REPLACE FUNCTION ora_substr(s text, pos double precision, len double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN len < 1 THEN NULL
               WHEN trunc(pos) = 0 THEN nullif(substr(s, 1, ora_int(len)), '')
               WHEN pos > 0 THEN nullif(substr(s, ora_int(pos), ora_int(len)), '')
               WHEN length(s) + ora_int(pos) + 1 < 1 THEN NULL
               ELSE nullif(substr(s, length(s) + ora_int(pos) + 1, ora_int(len)), '') END $$;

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
  IF occ < 1 THEN RAISE EXCEPTION 'ORA-01428: o argumento ''%'' está fora da faixa', occ; END IF;
  IF trunc(pos) = 0 THEN RETURN 0; END IF;
  IF pos > 0 THEN
    p := least(ora_int(pos), n + 1);
    WHILE p + m - 1 <= n LOOP
      IF substr(s, p, m) = sub THEN found := found + 1; IF found = occ THEN RETURN p; END IF; END IF;
      p := p + 1;
    END LOOP;
  ELSE
    p := n + ora_int(pos) + 1;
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
-- The text cut at its end to 4000 bytes, whole characters only; none when empty. Each step
-- drops no more characters than the bytes in excess could hold.
CREATE OR REPLACE FUNCTION ora_text_limit(t text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  WHILE octet_length(t) > 4000 LOOP t := left(t, -greatest(1, (octet_length(t) - 4000) / 4)); END LOOP;
  RETURN nullif(t, '');
END $$;
-- A text in a statement holds at most 4000 bytes: a wider pad is cut there (a thousand
-- characters or fewer never reach it).
CREATE OR REPLACE FUNCTION ora_pad_limit(s text, n double precision, pad text, leftSide boolean) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF n IS NULL THEN RETURN NULL; END IF;
  RETURN ora_text_limit(CASE WHEN leftSide THEN lpad(s, least(ora_int(n), 4000), pad) ELSE rpad(s, least(ora_int(n), 4000), pad) END);
END $$;
CREATE OR REPLACE FUNCTION ora_lpad(s text, n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_lpad(s, n, ' ') $$;
CREATE OR REPLACE FUNCTION ora_lpad(s text, n double precision, pad text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n < 1 THEN NULL
               WHEN (octet_length(s) <> length(s) AND s ~ ora_wide_characters())
                 OR (octet_length(pad) <> length(pad) AND pad ~ ora_wide_characters()) THEN ora_pad_wide(s, n, pad, true)
               WHEN n <= 1000 THEN nullif(lpad(s, ora_int(n), pad), '')
               ELSE ora_pad_limit(s, n, pad, true) END $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_rpad(s, n, ' ') $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n double precision, pad text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n < 1 THEN NULL
               WHEN (octet_length(s) <> length(s) AND s ~ ora_wide_characters())
                 OR (octet_length(pad) <> length(pad) AND pad ~ ora_wide_characters()) THEN ora_pad_wide(s, n, pad, false)
               WHEN n <= 1000 THEN nullif(rpad(s, ora_int(n), pad), '')
               ELSE ora_pad_limit(s, n, pad, false) END $$;
CREATE OR REPLACE FUNCTION ora_replace(s text, f text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_replace(s, f, NULL) $$;
CREATE OR REPLACE FUNCTION ora_replace(s text, f text, t text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN s IS NULL THEN NULL WHEN f IS NULL THEN s
               ELSE nullif(replace(s, f, coalesce(t, '')), '') END $$;
-- The character of a code point; none for 0 (a text holds no NUL), a surrogate or a value
-- beyond Unicode.
CREATE OR REPLACE FUNCTION ora_chr(n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN trunc(n) BETWEEN 1 AND 1114111 AND trunc(n) NOT BETWEEN 55296 AND 57343 THEN chr(trunc(n)::int)
               ELSE ora_out_of_range(n) END $$;

CREATE OR REPLACE FUNCTION ora_sysdate() RETURNS double precision
  LANGUAGE sql STABLE AS $$ SELECT ora_days(localtimestamp(0)) $$;
CREATE OR REPLACE FUNCTION ora_user() RETURNS text
  LANGUAGE sql STABLE AS $$ SELECT upper(session_user::text) $$;

CREATE OR REPLACE FUNCTION ora_last_day(d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT ora_days(date_trunc('month', ora_ts(d)) + interval '1 month' - interval '1 day')
          + (d - floor(d)) $$;
-- A month count or a result beyond Oracle's years is ORA-01841, as on the embedded runtime.
CREATE OR REPLACE FUNCTION ora_add_months(d double precision, n double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE r double precision;
BEGIN
  IF d IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF extract(year FROM ora_ts(d)) + trunc(n) / 12 BETWEEN -4712 AND 10000 THEN
    r := CASE WHEN floor(d) = floor(ora_last_day(d))
              THEN ora_last_day(ora_days(ora_ts(d) + make_interval(months => ora_int(n))))
              ELSE ora_days(ora_ts(d) + make_interval(months => ora_int(n))) END;
  END IF;
  IF r IS NULL OR r < -4136368.25 OR r >= 2958466 THEN
    RAISE EXCEPTION 'ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0';
  END IF;
  RETURN r;
END $$;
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
-- width is left out; the result, as any pad's, is cut at its end to 4000 bytes.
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
  RETURN ora_text_limit(CASE WHEN to_left THEN fill || s ELSE s || fill END);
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
-- BITAND of the whole parts as 128-bit two's complement numbers, as Oracle takes them;
-- ORA-01428 beyond that range.
CREATE OR REPLACE FUNCTION ora_bitand(a numeric, b numeric) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE
  x numeric := trunc(a); y numeric := trunc(b); half numeric := 18446744073709551616; top numeric := 2::numeric ^ 127;
  xl numeric; yl numeric; lo bigint;
BEGIN
  IF x IS NULL OR y IS NULL THEN RETURN NULL; END IF;
  IF x BETWEEN -9223372036854775808 AND 9223372036854775807 AND y BETWEEN -9223372036854775808 AND 9223372036854775807 THEN
    RETURN x::bigint & y::bigint;
  END IF;
  IF x < -top OR x >= top THEN PERFORM ora_out_of_range(a::double precision); END IF;
  IF y < -top OR y >= top THEN PERFORM ora_out_of_range(b::double precision); END IF;
  -- Each as a signed upper half and an unsigned lower one.
  xl := mod(x, half); IF xl < 0 THEN xl := xl + half; END IF;
  yl := mod(y, half); IF yl < 0 THEN yl := yl + half; END IF;
  lo := (CASE WHEN xl >= half / 2 THEN xl - half ELSE xl END)::bigint & (CASE WHEN yl >= half / 2 THEN yl - half ELSE yl END)::bigint;
  RETURN (div(x - xl, half)::bigint & div(y - yl, half)::bigint)::numeric * half + CASE WHEN lo < 0 THEN lo + half ELSE lo END;
END $$;
-- The decimal a double stands for, as the embedded runtime reads it: its shortest digits,
-- and every digit of a whole double past 2^53.
CREATE OR REPLACE FUNCTION ora_decimal(x double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN abs(x) < 9007199254740992 THEN x::text::numeric ELSE ora_whole_exact(x) END $$;
-- The whole number a double holds, every digit of it (the server's cast to numeric keeps 15),
-- taken 32 bits at a time.
CREATE OR REPLACE FUNCTION ora_whole_exact(x double precision) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE t double precision := trunc(x); q double precision; r numeric := 0; scale numeric := 1;
BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  IF NOT abs(x) < 1e300 THEN PERFORM ora_out_of_range(x); END IF;  -- infinities, NaN
  WHILE abs(t) >= 1e15 LOOP
    q := trunc(t / 4294967296);
    r := r + (t - q * 4294967296)::bigint * scale;
    scale := scale * 4294967296;
    t := q;
  END LOOP;
  RETURN r + t::bigint * scale;
END $$;
CREATE OR REPLACE FUNCTION ora_bitand(a bigint, b bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a & b $$;
CREATE OR REPLACE FUNCTION ora_bitand(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN abs(a) < 9.2e18 AND abs(b) < 9.2e18 THEN (trunc(a)::bigint & trunc(b)::bigint)::double precision
               WHEN a IS NOT NULL AND b IS NOT NULL THEN ora_bitand(ora_whole_exact(a), ora_whole_exact(b))::double precision END $$;
-- Not inlined: both arguments are read before the call, as Oracle reads them, so a text that
-- is no number is ORA-01722 whether or not the first one is NaN.
CREATE OR REPLACE FUNCTION ora_nanvl(n double precision, m double precision) RETURNS double precision
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN RETURN CASE WHEN n = 'NaN'::double precision THEN m ELSE n END; END $$;
-- REMAINDER of two doubles is that of the decimals they stand for, as NUMBER is decimal
-- (REMAINDER(0.3, 0.1) is 0).
CREATE OR REPLACE FUNCTION ora_remainder(a bigint, b bigint) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_remainder(a::numeric, b::numeric) $$;
CREATE OR REPLACE FUNCTION ora_remainder(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT ora_remainder(ora_decimal(a), ora_decimal(b))::double precision $$;
-- Of two exact numbers, exact: the remainder of the division towards zero, moved by one
-- divisor when the nearest quotient is the other one (the even one at .5).
CREATE OR REPLACE FUNCTION ora_remainder(a numeric, b numeric) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ DECLARE r numeric;
BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  IF b = 0 THEN RAISE EXCEPTION 'ORA-01476: o divisor é igual a zero'; END IF;
  r := mod(a, b);
  IF abs(2 * r) > abs(b) OR (abs(2 * r) = abs(b) AND mod(div(a, b), 2) <> 0) THEN
    r := r - sign(r) * abs(b);
  END IF;
  RETURN trim_scale(r);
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
  start := CASE WHEN trunc(pos) = 0 THEN 1 WHEN pos < 0 THEN n + ora_int(pos) + 1 ELSE ora_int(pos) END;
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
-- A position, occurrence or option of REGEXP_*: its whole part, at least `least_value`
-- (ORA-01428 below). One beyond any text finds nothing, however large it is.
CREATE OR REPLACE FUNCTION ora_regexp_position(v double precision, least_value int) RETURNS int
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$ BEGIN
  IF trunc(v) < least_value THEN RAISE EXCEPTION 'ORA-01428: o argumento ''%'' está fora da faixa', ora_num_text(v); END IF;
  RETURN least(trunc(v), 2147483647)::int;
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
  IF trunc(sub) > 9 THEN PERFORM ora_regexp_position(-1, 0); END IF;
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
  IF trunc(opt) > 1 OR trunc(sub) > 9 THEN PERFORM ora_regexp_position(-1, 0); END IF;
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

const char* oracleRuntimeSql() { return kRuntime; }

void installOracleRuntime(PostgresConnection& connection) { connection.executeScript(QString::fromUtf8(kRuntime)); }

}  // namespace platform::db::postgres
