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
$$ SELECT CASE WHEN n < 1 THEN NULL ELSE nullif(lpad(s, trunc(n)::int, pad), '') END $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n double precision) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_rpad(s, n, ' ') $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n double precision, pad text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN n < 1 THEN NULL ELSE nullif(rpad(s, trunc(n)::int, pad), '') END $$;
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
