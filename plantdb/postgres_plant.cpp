/*
 * Moves a whole plant from an SQLite file into a PostgreSQL database. The SQLite catalog is the
 * single source of the structure: table, index and view definitions are read from it and rewritten
 * for the server, while rows stream across through COPY. Two SQL scripts then add what SQLite
 * cannot hold: functions under Oracle names, tables private to a session, and the row policy on
 * orders. The stages depend on each other: runtime, tables, rows, indexes and views, server
 * objects, policy, logins, grants. The demo entry point generates a temporary SQLite plant and
 * sends it down the same path.
 */
#include "plantdb/postgres_plant.h"

#include "platform/db/error.h"
#include "platform/db/postgres/oracle_runtime.h"
#include "platform/db/postgres/postgres_driver.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace plantdb {

namespace {

using platform::db::postgres::PostgresConnection;

// The plant's server objects. Packages become functions named by their upper-case dotted
// Oracle name, as the translator calls them; the session's state lives in session settings.
constexpr const char* kServerObjects = R"SQL(
SET LOCAL check_function_bodies = off;

-- A session's key: its server process and the moment that process started, both known to
-- the server alone, so no client can take another session's key (a setting could be set to
-- anything), and a later session of the same process number has a key of its own.
CREATE OR REPLACE FUNCTION korvo_chave_sessao(processo integer, inicio timestamptz) RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT processo || '@' || floor(extract(epoch FROM inicio) * 1000000)::bigint $$;
CREATE OR REPLACE FUNCTION korvo_session_id() RETURNS text LANGUAGE sql STABLE AS
$$ SELECT korvo_chave_sessao(a.pid, a.backend_start)
     FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) a $$;

-- Rows of the session alone: the policies compare the key of the row with the session's;
-- a row written with another session's key, or moved to one, is refused. The plant's owner
-- is not held by them (it removes the rows of ended sessions).
CREATE TABLE "KORVO"."KORVO_SESSION_LINHAS" (
  "SESSAO"  text NOT NULL DEFAULT korvo_session_id(),
  "NAME"    varchar(100),
  "C_VALUE" varchar(4000),
  "N_VALUE" double precision,
  "D_VALUE" ora_date
);
CREATE INDEX "IX_KORVO_SESSION_SESSAO" ON "KORVO"."KORVO_SESSION_LINHAS" ("SESSAO");
ALTER TABLE "KORVO"."KORVO_SESSION_LINHAS" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "SESSAO_PROPRIA" ON "KORVO"."KORVO_SESSION_LINHAS"
  USING ("SESSAO" = korvo_session_id()) WITH CHECK ("SESSAO" = korvo_session_id());
CREATE VIEW "KORVO"."KORVO_SESSION" WITH (security_invoker = true) AS
  SELECT "NAME", "C_VALUE", "N_VALUE", "D_VALUE" FROM "KORVO"."KORVO_SESSION_LINHAS"
   WHERE "SESSAO" = korvo_session_id();

CREATE TABLE "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" (
  "SESSAO"         text NOT NULL DEFAULT korvo_session_id(),
  "CODIGO_EMPRESA" double precision,
  "DATA"           ora_date,
  "CHAVE"          double precision,
  "ESPECIE"        varchar(30),
  "DOCUMENTO"      varchar(30),
  "DESCRICAO_ERRO" varchar(4000)
);
CREATE INDEX "IX_INCONSISTENCIA_SESSAO" ON "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" ("SESSAO");
ALTER TABLE "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "SESSAO_PROPRIA" ON "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS"
  USING ("SESSAO" = korvo_session_id()) WITH CHECK ("SESSAO" = korvo_session_id());
CREATE VIEW "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO" WITH (security_invoker = true) AS
  SELECT "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"
    FROM "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" WHERE "SESSAO" = korvo_session_id();

-- The rows of sessions whose process is gone (a session ends without emptying its tables:
-- a host that stops, a lost connection). Runs with the rights of the tables' owner, whom the
-- policies do not hold. A process whose start this owner may not see counts as alive; rows
-- another session is removing at the same moment are left to it.
CREATE OR REPLACE FUNCTION korvo_remove_sessoes_encerradas() RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS
$$ DECLARE vivas text[]; sem_inicio text[];
BEGIN
  SELECT coalesce(array_agg(korvo_chave_sessao(a.pid, a.backend_start)) FILTER (WHERE a.backend_start IS NOT NULL), '{}'),
         coalesce(array_agg(a.pid::text) FILTER (WHERE a.backend_start IS NULL), '{}')
    INTO vivas, sem_inicio FROM pg_stat_get_activity(NULL) a;
  DELETE FROM "KORVO"."KORVO_SESSION_LINHAS" WHERE ctid = ANY (ARRAY(
    SELECT l.ctid FROM "KORVO"."KORVO_SESSION_LINHAS" l
     WHERE l."SESSAO" <> ALL (vivas) AND split_part(l."SESSAO", '@', 1) <> ALL (sem_inicio)
       FOR UPDATE SKIP LOCKED));
  DELETE FROM "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" WHERE ctid = ANY (ARRAY(
    SELECT l.ctid FROM "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" l
     WHERE l."SESSAO" <> ALL (vivas) AND split_part(l."SESSAO", '@', 1) <> ALL (sem_inicio)
       FOR UPDATE SKIP LOCKED));
END $$;

-- A session's first row is where it starts to use the tables: the rows of ended sessions
-- go then.
CREATE OR REPLACE FUNCTION korvo_sessao_inicia() RETURNS trigger LANGUAGE plpgsql AS
$$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM "KORVO"."KORVO_SESSION_LINHAS" WHERE "SESSAO" = korvo_session_id())
     AND NOT EXISTS (SELECT 1 FROM "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" WHERE "SESSAO" = korvo_session_id()) THEN
    PERFORM korvo_remove_sessoes_encerradas();
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER "SESSAO_INICIA" BEFORE INSERT ON "KORVO"."KORVO_SESSION_LINHAS"
  FOR EACH STATEMENT EXECUTE FUNCTION korvo_sessao_inicia();
CREATE TRIGGER "SESSAO_INICIA" BEFORE INSERT ON "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS"
  FOR EACH STATEMENT EXECUTE FUNCTION korvo_sessao_inicia();

CREATE OR REPLACE FUNCTION "KORVO.PKG_KORVO.SET_EMPRESA"(empresa double precision) RETURNS void
  LANGUAGE sql VOLATILE AS
$$ SELECT set_config('korvo.empresa', coalesce(empresa::text, ''), false); $$;

CREATE OR REPLACE FUNCTION "KORVO.PKG_KORVO.GET_EMPRESA"() RETURNS double precision
  LANGUAGE sql STABLE AS
$$ SELECT nullif(current_setting('korvo.empresa', true), '')::double precision $$;

-- The Brazilian session: dates dd/mm/yyyy, decimal comma.
CREATE OR REPLACE FUNCTION "KORVO.SET_NLS_PARAMETERS"() RETURNS void LANGUAGE plpgsql VOLATILE AS
$$ BEGIN
  PERFORM set_config('korvo.nls_date_format', 'DD/MM/YYYY', false);
  PERFORM set_config('korvo.nls_numeric_characters', ',.', false);
  PERFORM set_config('korvo.nls_date_language', 'BRAZILIAN PORTUGUESE', false);
  PERFORM set_config('korvo.nls_currency', 'R$', false);
END $$;

-- 1 when the connected user may see the company.
CREATE OR REPLACE FUNCTION "KORVO.PERMISSAO_EMPRESA"(empresa double precision) RETURNS double precision
  LANGUAGE sql STABLE AS
$$ SELECT CASE WHEN EXISTS (SELECT 1 FROM "KORVO"."USUARIO_EMPRESA" u
                             WHERE upper(u."USERNAME") = upper(session_user::text)
                               AND u."CODIGO_EMPRESA" = empresa)
               THEN 1 ELSE 0 END::double precision $$;

-- The traceability code as the company prints it: each '#' of the company's mask takes
-- the next character of a code that has exactly as many characters; anything else as it is.
-- A report calls it on every row with the same company: the mask is read once per statement
-- the client sends (kept in settings of the transaction, keyed by company and the
-- statement's start), as the embedded plant keeps it for the statement. It is kept as a
-- model whose '#' are distinct marks (private use characters), so that one translate()
-- puts the code's characters in place.
CREATE OR REPLACE FUNCTION korvo_mascara_rastreabilidade_lida(empresa double precision, codigo text)
  RETURNS text LANGUAGE plpgsql STABLE AS
$$ DECLARE
  mascara text; modelo text := ''; marcas text := ''; c text; proxima int := 57344;
BEGIN
  SELECT p."MASCARA_RASTREABILIDADE" INTO mascara FROM "KORVO_PCP"."PARAMETROS_PCP" p
   WHERE p."CODIGO_EMPRESA" = empresa;
  IF mascara IS NOT NULL THEN
    FOREACH c IN ARRAY string_to_array(mascara, NULL) LOOP
      IF c = '#' THEN
        WHILE strpos(mascara, chr(proxima)) > 0 LOOP  -- a mark is never one of the mask's own characters
          proxima := proxima + 1;
        END LOOP;
        c := chr(proxima);
        proxima := proxima + 1;
        marcas := marcas || c;
      END IF;
      modelo := modelo || c;
    END LOOP;
  END IF;
  PERFORM set_config('korvo.mascara_modelo', modelo, true), set_config('korvo.mascara_marcas', marcas, true),
          set_config('korvo.mascara_chave', empresa || '@' || statement_timestamp(), true);
  IF length(marcas) <> length(codigo) THEN
    RETURN codigo;
  END IF;
  RETURN translate(modelo, marcas, codigo);
END $$;
CREATE OR REPLACE FUNCTION "KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"(empresa double precision, codigo text)
  RETURNS text LANGUAGE plpgsql STABLE AS
$$ BEGIN
  IF codigo IS NULL OR empresa IS NULL THEN
    RETURN codigo;
  END IF;
  IF current_setting('korvo.mascara_chave', true) IS DISTINCT FROM empresa || '@' || statement_timestamp() THEN
    RETURN korvo_mascara_rastreabilidade_lida(empresa, codigo);
  END IF;
  IF length(codigo) <> length(current_setting('korvo.mascara_marcas')) THEN
    RETURN codigo;
  END IF;
  RETURN translate(current_setting('korvo.mascara_modelo'), current_setting('korvo.mascara_marcas'), codigo);
END $$;

-- The text shown to the user for a raw error: the application's own text of an
-- ORA-20xxx, else a Portuguese text for the failures the module can meet, else the raw text.
CREATE OR REPLACE FUNCTION "KORVO.PKG_ERRO.MENSAGEM_ERRO"(bruto text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS
$$ DECLARE m text[];
BEGIN
  IF bruto IS NULL OR bruto = '' THEN RETURN NULL; END IF;
  m := regexp_match(bruto, 'ORA-20\d{3}:\s*([^\r\n]*)');
  IF m IS NOT NULL AND btrim(m[1]) <> '' THEN RETURN btrim(m[1]); END IF;
  m := regexp_match(bruto, 'relation "([^"]+)"(?:\."([^"]+)")? does not exist');
  IF m IS NOT NULL THEN RETURN 'Tabela ou visão inexistente: ' || m[1] || coalesce('.' || m[2], '') || '.'; END IF;
  m := regexp_match(bruto, 'column "?([^" ]+)"? does not exist');
  IF m IS NOT NULL THEN RETURN 'Coluna inexistente: ' || m[1] || '.'; END IF;
  m := regexp_match(bruto, 'null value in column "([^"]+)"');
  IF m IS NOT NULL THEN RETURN 'Campo obrigatório não preenchido: ' || m[1] || '.'; END IF;
  IF bruto ~* 'ORA-00001|duplicate key value' THEN
    RETURN 'Registro duplicado: já existe um registro com esta chave.'; END IF;
  IF bruto ~* 'ORA-01722|invalid input syntax for type (double precision|numeric|integer|bigint)' THEN
    RETURN 'Número inválido.'; END IF;
  IF bruto ~* 'ORA-00942' THEN RETURN 'Tabela ou visão inexistente.'; END IF;
  IF bruto ~* 'ORA-00904' THEN RETURN 'Identificador inválido (coluna inexistente).'; END IF;
  IF bruto ~* 'ORA-0311[34]|ORA-03135|ORA-12541|ORA-12560|ORA-12170|ORA-01012|server closed the connection|connection (is )?closed|terminating connection' THEN
    RETURN 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'; END IF;
  IF bruto ~* 'ORA-02292|is still referenced from table' THEN
    RETURN 'Não é possível concluir a operação: existem registros dependentes deste registro.'; END IF;
  IF bruto ~* 'ORA-02291|violates foreign key constraint' THEN RETURN 'Registro relacionado não encontrado.'; END IF;
  IF bruto ~* 'ORA-01400|ORA-01407' THEN RETURN 'Campo obrigatório não preenchido.'; END IF;
  IF bruto ~* 'ORA-12899|ORA-01438|ORA-01401|value too long|numeric field overflow' THEN
    RETURN 'Valor maior que o permitido para o campo.'; END IF;
  IF bruto ~* 'ORA-01476|division by zero' THEN RETURN 'Divisão por zero.'; END IF;
  IF bruto ~* 'ORA-0184[37]|ORA-01858|ORA-01861|ORA-01830|ORA-01839|date/time field value out of range' THEN
    RETURN 'Data inválida.'; END IF;
  IF bruto ~* 'ORA-00054|could not obtain lock|deadlock detected' THEN
    RETURN 'Registro bloqueado por outro usuário. Tente novamente em instantes.'; END IF;
  IF bruto ~* 'ORA-01017|password authentication failed' THEN RETURN 'Usuário ou senha inválidos.'; END IF;
  IF bruto ~* 'violates check constraint' THEN RETURN 'Valor não permitido para o campo.'; END IF;
  RETURN bruto;
END $$;

-- Records, in this session's inconsistency rows, the pending postings of the session's
-- company (every company when none is set) that belong to no user or to the session's.
CREATE OR REPLACE FUNCTION "KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"() RETURNS double precision
  LANGUAGE plpgsql VOLATILE AS
$$ DECLARE n bigint;
BEGIN
  INSERT INTO "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO"
         ("CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO")
  SELECT p."CODIGO_EMPRESA", p."DATA", p."CHAVE", p."ESPECIE", p."DOCUMENTO", p."DESCRICAO_ERRO"
    FROM "KORVO_FIS"."CONTABILIZACAO_PENDENTE" p
   WHERE ("KORVO.PKG_KORVO.GET_EMPRESA"() IS NULL OR p."CODIGO_EMPRESA" = "KORVO.PKG_KORVO.GET_EMPRESA"())
     AND (p."USUARIO" IS NULL OR upper(p."USUARIO") = upper(session_user::text))
   ORDER BY p."ID_CONTABILIZACAO";
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END $$;

CREATE OR REPLACE FUNCTION "KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"() RETURNS double precision
  LANGUAGE plpgsql VOLATILE AS
$$ DECLARE n bigint;
BEGIN
  DELETE FROM "KORVO_FIS"."INCONSISTENCIA_CONTABILIZACAO";
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END $$;

-- The server clock: PLANTDB_SETTINGS may fix it (SERVER_CLOCK_FIXED_DAYS) or move it
-- (SERVER_CLOCK_OFFSET_DAYS), as on the embedded plant.
CREATE OR REPLACE FUNCTION ora_sysdate() RETURNS double precision LANGUAGE plpgsql STABLE AS
$$ DECLARE fixo text; desvio text;
BEGIN
  SELECT "VALUE" INTO fixo FROM "PLANTDB_SETTINGS" WHERE "NAME" = 'SERVER_CLOCK_FIXED_DAYS';
  IF fixo IS NOT NULL THEN RETURN btrim(fixo)::double precision; END IF;
  SELECT "VALUE" INTO desvio FROM "PLANTDB_SETTINGS" WHERE "NAME" = 'SERVER_CLOCK_OFFSET_DAYS';
  RETURN round((ora_days(localtimestamp(0)) + coalesce(btrim(desvio)::double precision, 0)) * 86400) / 86400;
END $$;
)SQL";

// The report's permission on orders, kept by the server too, so that no login reads past it
// by another road (a tool of its own, a lookup, the plant's views, which read with the
// rights of the login that reads them). The same rule as the report's statements: in a
// company whose order parameters hold anything but 'R' (the report reads a company without
// parameters as region mode) a login sees the orders of its sales teams; in any other, every
// order when its employee record sees all regions (VISUALIZAR_REGIOES = 1), the orders of
// the regions linked to it when that is 0, and none without such a record. No sub-select
// refers to the order, so each runs once per statement and a row costs a look-up in a short
// array; the plant's owner, who loads it, is not held.
constexpr const char* kPermissions = R"SQL(
ALTER TABLE "KORVO_VEN"."PEDIDO" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "PERMISSAO_PEDIDO" ON "KORVO_VEN"."PEDIDO" FOR SELECT USING (
  CASE WHEN "CODIGO_EMPRESA" = ANY (ARRAY(SELECT p."CODIGO_EMPRESA" FROM "KORVO_VEN"."PARAMETROS" p
                                           WHERE p."FILTRO_DIGITACAO_PEDIDO" IS DISTINCT FROM 'R'))
       THEN "ID_EQUIPE_VENDA" = ANY (ARRAY(SELECT e."ID_EQUIPE_VENDA" FROM "KORVO_VEN"."EQUIPE_VENDA_USUARIO" e
                                            WHERE e."USERNAME" = ora_user()))
       ELSE EXISTS (SELECT 1 FROM "KORVO_RH"."FUNCIONARIO" f WHERE f."USERNAME" = ora_user() AND f."VISUALIZAR_REGIOES" = 1)
            OR "SEQUENCIAL_REGIAO_VENDA" = ANY (ARRAY(
                 SELECT r."SEQUENCIAL_REGIAO_VENDA" FROM "KORVO_FIN"."REGIAO_USUARIO" r
                  WHERE r."USUARIO" = ora_user()
                    AND EXISTS (SELECT 1 FROM "KORVO_RH"."FUNCIONARIO" f
                                 WHERE f."USERNAME" = ora_user() AND f."VISUALIZAR_REGIOES" = 0)))
  END);
)SQL";

// The module's role and the generator's users.
const char* const kLogins[] = {"KORVO", "SUPERVISOR", "VENDEDOR", "VISITANTE", "EQUIPE_SP", "EQUIPE_SUL"};
// These names must match the part before "__" in the SQLite table names, since a table whose
// schema is not listed has nowhere to be created. The same list drives the drop and re-creation of
// the schemas and the grants, so a schema added here is also emptied on each copy.
const char* const kSchemas[] = {"KORVO",     "KORVO_FIS", "KORVO_FIN", "KORVO_VEN",
                                "KORVO_MAT", "KORVO_PCP", "KORVO_PEC", "KORVO_RH"};

// PostgreSQL folds unquoted names to lower case, so the upper-case Oracle names have to be quoted
// wherever they appear in generated SQL. The argument is taken by value because replace() changes
// it in place. A quote inside the name is doubled: a"b becomes "a""b".
QString quoteIdent(QString s)
{
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quoteLiteral(QString s)
{
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// "SCHEMA__NAME" -> "SCHEMA"."NAME"; other names stay in the search path's schema.
QString serverName(const QString& sqliteName)
{
    // The first double underscore is the separator, and single ones belong to the name:
    // KORVO_FIS__CONTABILIZACAO_PENDENTE gives "KORVO_FIS"."CONTABILIZACAO_PENDENTE". A name
    // without it, such as PLANTDB_SETTINGS, is quoted whole.
    const qsizetype sep = sqliteName.indexOf(QLatin1String("__"));
    if (sep < 0)
        return quoteIdent(sqliteName);
    return quoteIdent(sqliteName.left(sep)) + QLatin1Char('.') + quoteIdent(sqliteName.mid(sep + 2));
}

// Oracle declared types -> the server's. Numbers are double precision, the representation
// the engine computes in on both targets, so both give the same figures.
QString serverType(const QString& declared)
{
    // Types are matched by prefix because the declared text may carry a size: NUMBER, NUMBER(10)
    // and NUMBER(10,2) all become double precision, and their precision and scale are dropped.
    const QString t = declared.trimmed().toUpper();
    if (t.startsWith(QLatin1String("NUMBER")) || t.startsWith(QLatin1String("REAL"))
        || t.startsWith(QLatin1String("FLOAT")))
        return QStringLiteral("double precision");
    if (t.startsWith(QLatin1String("INTEGER")))
        return QStringLiteral("bigint");
    // The length is kept by copying from the opening parenthesis on: VARCHAR2(100) becomes
    // varchar(100). Without a parenthesis, mid() starts at the end of the text and adds nothing,
    // which leaves a varchar with no limit.
    if (t.startsWith(QLatin1String("VARCHAR2")) || t.startsWith(QLatin1String("VARCHAR")))
        return QStringLiteral("varchar")
               + t.mid(t.indexOf(QLatin1Char('(')) >= 0 ? t.indexOf(QLatin1Char('(')) : t.size());
    // Same handling of the length as above, with one difference in meaning: on the server a char
    // without a length holds one character, while a varchar without one is unlimited.
    if (t.startsWith(QLatin1String("CHAR")))
        return QStringLiteral("char")
               + t.mid(t.indexOf(QLatin1Char('(')) >= 0 ? t.indexOf(QLatin1Char('(')) : t.size());
    if (t == QLatin1String("DATE"))
        return QStringLiteral("ora_date");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    // Everything not matched above ends here, including a column declared with no type at all,
    // which SQLite allows and reports as an empty text.
    return QStringLiteral("text");
}

// Quotes every bare identifier of an embedded-plant view or index text (they are Oracle
// upper-case names) and maps "SCHEMA__NAME" to the server's schema.
QString serverSql(const QString& sqliteSql)
{
    // A word missing from this set is taken for an identifier and quoted in upper case. GROUP, for
    // example, is not in it and would come out as "GROUP", as would the name of a function. An
    // embedded view or index that starts to use another keyword therefore needs it added here.
    static const QSet<QString> keywords = {QStringLiteral("SELECT"), QStringLiteral("AS"),    QStringLiteral("FROM"),
                                           QStringLiteral("JOIN"),   QStringLiteral("ON"),    QStringLiteral("CASE"),
                                           QStringLiteral("WHEN"),   QStringLiteral("THEN"),  QStringLiteral("ELSE"),
                                           QStringLiteral("END"),    QStringLiteral("LEFT"),  QStringLiteral("WHERE"),
                                           QStringLiteral("AND"),    QStringLiteral("OR"),    QStringLiteral("NOT"),
                                           QStringLiteral("NULL"),   QStringLiteral("IS"),    QStringLiteral("CREATE"),
                                           QStringLiteral("VIEW"),   QStringLiteral("INDEX"), QStringLiteral("UNIQUE"),
                                           QStringLiteral("IN"),     QStringLiteral("INNER"), QStringLiteral("OUTER")};
    // Three alternatives, tried at each position from left to right: a quoted name, a bare word, a
    // string literal. Matching a literal whole keeps the words inside it from being quoted. A
    // literal with a doubled quote, 'a''b', matches as two literals side by side and is copied
    // unchanged.
    static const QRegularExpression token(QStringLiteral("\"([^\"]*)\"|\\b([A-Za-z_][A-Za-z0-9_]*)\\b|'[^']*'"));
    QString out;
    qsizetype last = 0;
    auto it = token.globalMatch(sqliteSql);
    while (it.hasNext()) {
        const auto m = it.next();
        // Whatever lies between two tokens (blanks, commas, dots, operators, numbers) is copied as
        // it stands, so the output differs from the input in its names alone.
        out += sqliteSql.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // The test on the first character catches an empty quoted name, whose capture has length
        // 0. Quoted names keep their case and are split at "__", while bare words are upper-cased
        // and not split. So SELECT p.codigo FROM "KORVO_VEN__PEDIDO" p becomes SELECT "P"."CODIGO"
        // FROM "KORVO_VEN"."PEDIDO" "P".
        if (m.capturedLength(1) > 0 || m.captured(0).startsWith(QLatin1Char('"'))) {
            out += serverName(m.captured(1));
        } else if (m.capturedLength(2) > 0) {
            const QString word = m.captured(2);
            out += keywords.contains(word.toUpper()) ? word : quoteIdent(word.toUpper());
        } else {
            out += m.captured(0);
        }
    }
    // The text after the last token, or the whole input when nothing matched.
    out += sqliteSql.mid(last);
    return out;
}

// Owns one SQLite connection for reading. copyRows prepares its own statement on db, so this
// object has to outlive each statement made on it and is handed over by reference.
struct SqliteFile {
    sqlite3* db = nullptr;
    explicit SqliteFile(const QString& path)
    {
        // Opened for reading without the create flag, so a wrong path is an error instead of a new
        // empty database. SQLite normally supplies a handle even when opening fails; the message
        // belongs to that handle and is copied before the close. The close is needed here because
        // the destructor does not run for a constructor that throws.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
            sqlite3_close(db);
            throw std::runtime_error("plant database: " + msg);
        }
    }
    ~SqliteFile() { sqlite3_close(db); }

    // Holds the whole result in memory as text, which suits the short catalog queries it is used
    // for; table rows go through copyRows instead. The columns argument must equal the number of
    // columns the query selects. Numbers arrive as text, so a flag is compared with "1", and a
    // NULL arrives as an empty string.
    std::vector<QStringList> rows(const QString& sql, int columns) const
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("plant database: ") + sqlite3_errmsg(db));
        std::vector<QStringList> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < columns; ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out.push_back(r);
        }
        sqlite3_finalize(st);
        return out;
    }
};

// One cell in COPY's text format.
void appendCopyCell(QByteArray& line, sqlite3_stmt* st, int col)
{
    // SQLite gives each value a type of its own whatever the column declares, so the format
    // follows the value in this row. An integer 5 in a NUMBER column goes out as 5, which the
    // server reads as double precision.
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL: line += "\\N"; return;
    case SQLITE_INTEGER: line += QByteArray::number(static_cast<qlonglong>(sqlite3_column_int64(st, col))); return;
    // Seventeen significant digits are enough to restore any double exactly. The value 0.1 is sent
    // as 0.10000000000000001 and read back as the same bits; fewer digits could change figures
    // between the two plants.
    case SQLITE_FLOAT: line += QByteArray::number(sqlite3_column_double(st, col), 'g', 17); return;
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        // This writes two backslashes and an x. COPY reads the pair as one backslash, so the bytea
        // input sees \x followed by hex digits: the bytes 42 4D travel as \\x424d. An empty blob
        // gives the prefix alone and arrives as an empty bytea, not as NULL.
        line += "\\\\x";
        line += QByteArray(p, sqlite3_column_bytes(st, col)).toHex();
        return;
    }
    default: {
        // The text has to be fetched before its length, because the fetch may convert the value to
        // UTF-8 and the length asked for next is that of the converted form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        for (int i = 0; i < n; ++i) {
            // In COPY text a tab ends a cell and a newline ends a row, so both must be escaped
            // inside a value. Escaping the backslash also keeps a stored text \N apart from the
            // NULL mark, as it is sent as \\N. An empty text adds nothing and arrives as an empty
            // string, not NULL.
            switch (p[i]) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += p[i];
            }
        }
    }
    }
}

[[noreturn]] void throwCopy(PGconn* c, const QString& table)
{
    // The message is read from the connection, not from a result, so it is still available after
    // the failed result has been cleared. The two-argument arg() fills both places in one pass, so
    // a percent sign in the server's text is not taken for a placeholder.
    throw platform::db::Error(platform::db::ErrorCode::Server,
                              QStringLiteral("Cópia de %1 para o servidor falhou: %2")
                                  .arg(table, QString::fromUtf8(PQerrorMessage(c)).trimmed()));
}

void copyRows(const SqliteFile& src, PostgresConnection& target, const QString& sqliteTable, const QStringList& columns)
{
    PGconn* c = target.raw();
    // COPY matches cells to columns by position, so this list and the SELECT list below must be
    // built from the same columns in the same order. The server's names are upper-cased, while the
    // SELECT uses the names as SQLite holds them.
    QStringList quoted;
    for (const QString& col : columns)
        quoted << quoteIdent(col.toUpper());
    const QString copy =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(serverName(sqliteTable), quoted.join(QStringLiteral(", ")));
    // A COPY that is accepted answers PGRES_COPY_IN and leaves the connection waiting for data; it
    // takes no other command until the copy is ended and its results are read.
    PGresult* r = PQexec(c, copy.toUtf8().constData());
    const bool ready = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!ready)
        throwCopy(c, sqliteTable);

    QStringList selected;
    for (const QString& col : columns)
        selected << quoteIdent(col);
    const QString select =
        QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), quoteIdent(sqliteTable));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(src.db, select.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("plant database: ") + sqlite3_errmsg(src.db));
    QByteArray buffer;
    const int n = static_cast<int>(columns.size());
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i)
                buffer += '\t';
            appendCopyCell(buffer, st, i);
        }
        buffer += '\n';
        // Data is sent once more than 1 MiB (1 << 20 = 1,048,576 bytes) has gathered, which bounds
        // the memory used whatever the size of the table. The check stands after a complete row,
        // so the buffer passes the limit by at most one row and its size fits the int that libpq
        // takes.
        if (buffer.size() > (1 << 20)) {
            if (PQputCopyData(c, buffer.constData(), static_cast<int>(buffer.size())) != 1)
                throwCopy(c, sqliteTable);
            buffer.clear();
        }
    }
    sqlite3_finalize(st);
    // Sends the last part, which stayed under the limit. An empty table, or one whose last row has
    // just triggered a send, has nothing left here and goes straight to the end of the copy.
    if (!buffer.isEmpty() && PQputCopyData(c, buffer.constData(), static_cast<int>(buffer.size())) != 1)
        throwCopy(c, sqliteTable);
    // A null second argument ends the copy normally; a text there would make the server abandon
    // it. Success here means that the end was sent, not that the rows were accepted.
    if (PQputCopyEnd(c, nullptr) != 1)
        throwCopy(c, sqliteTable);
    bool ok = true;
    // The server's verdict on the rows, such as a value too long for its column, arrives in these
    // results. They are read until null even after a failure, because the connection refuses the
    // next command while a result is pending.
    while (PGresult* res = PQgetResult(c)) {
        ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    if (!ok)
        throwCopy(c, sqliteTable);
}

// A null result stands for a failure on the client's side, where the connection alone has a
// message. With a result, the primary message is preferred, which leaves the server's detail and
// context lines out of the text. It is copied into the exception before the caller's result is
// released.
[[noreturn]] void throwRoles(PGconn* c, const PGresult* r)
{
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw platform::db::Error(platform::db::ErrorCode::Server,
                              QStringLiteral("Os logins da planta não puderam ser criados: %1")
                                  .arg(QString::fromUtf8(primary ? primary : PQerrorMessage(c)).trimmed()));
}

// Runs one role statement; false when the role it makes is there already (made by another
// session at the same moment). Two plants set up at once on one server, in two databases,
// may change the same role rows, and the server refuses the second ("tuple concurrently
// updated"): the statements take turns under a lock of the roles' own catalog, which is the
// server's (an advisory lock would be the database's only), held to the end of the
// statement's transaction; a login that may not take it goes on without.
bool runRoleStatement(PGconn* c, const QString& sql)
{
    // The lock and the role statement go to the server in one call, so that they share a
    // transaction; sent separately, the lock would be gone before the role changed. The mode
    // conflicts with itself and with writers of the catalog but not with plain readers, so other
    // sessions can still look roles up.
    const QString turn = QStringLiteral("DO $$ BEGIN LOCK TABLE pg_catalog.pg_authid IN SHARE ROW EXCLUSIVE MODE; "
                                        "EXCEPTION WHEN insufficient_privilege THEN NULL; END $$;\n");
    const std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c, (turn + sql).toUtf8().constData()), PQclear);
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        return true;
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    // These two codes mean that the role appeared after the caller looked for it. Returning false
    // lets ensureLogins treat it like any login that was there before; every other failure throws.
    if (state && (qstrcmp(state, "42710") == 0 || qstrcmp(state, "23505") == 0))  // duplicate_object, unique_violation
        return false;
    throwRoles(c, r.get());
}

bool roleExists(PGconn* c, const QString& name)
{
    const QByteArray n = name.toUtf8();
    // The name travels as a parameter, so it needs no quoting and is compared exactly, case
    // included. The byte array must live until the call returns, because the values array just
    // points into it.
    const char* values[] = {n.constData()};
    const std::unique_ptr<PGresult, void (*)(PGresult*)> r(
        PQexecParams(c, "SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1", 1, nullptr, values, nullptr, nullptr,
                     0),
        PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throwRoles(c, r.get());
    return PQntuples(r.get()) > 0;
}

bool memberOfUserRole(PGconn* c, const QString& name)
{
    // pg_has_role raises an error when either role does not exist, so KORVO_USER and the login
    // must both be there before this is asked. MEMBER counts indirect membership too, and a
    // superuser counts as a member of every role.
    const QByteArray n = name.toUtf8();
    const char* values[] = {n.constData()};
    const std::unique_ptr<PGresult, void (*)(PGresult*)> r(
        PQexecParams(c, "SELECT pg_catalog.pg_has_role($1, 'KORVO_USER', 'MEMBER')", 1, nullptr, values, nullptr,
                     nullptr, 0),
        PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throwRoles(c, r.get());
    return qstrcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
}

// The server stores, and a server log that records role statements shows, only this
// verifier: the password itself never leaves the client.
QString passwordVerifier(PGconn* c, const QString& role, const QString& password)
{
    // The algorithm is named because a null would make libpq ask the server for its
    // password_encryption setting. The salt is random, so the same password gives another verifier
    // on each call, and two verifiers cannot be compared to see whether a password changed.
    char* verifier = PQencryptPasswordConn(c, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throwRoles(c, nullptr);
    // The verifier is copied first because libpq allocated it, and it has to be released with
    // libpq's own function.
    const QString out = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return out;
}

// Roles belong to the whole server, not to one plant: a login that is there already (made
// for another plant, or by the server's administrators) keeps its password and its roles
// unless `reset` asks for them, so a second plant never locks the users of the first out.
std::vector<PlantLogin> ensureLogins(PGconn* c, const QString& password, bool reset)
{
    // The group role comes before the logins, since they are created IN ROLE "KORVO_USER" and the
    // membership test needs it to exist. The returned value is not used: true or false, the role
    // is there afterwards.
    if (!roleExists(c, QStringLiteral("KORVO_USER")))
        runRoleStatement(c, QStringLiteral("CREATE ROLE \"KORVO_USER\" NOLOGIN"));
    std::vector<PlantLogin> out;
    for (const char* login : kLogins) {
        PlantLogin l;
        l.name = QString::fromLatin1(login);
        const QString role = quoteIdent(l.name);
        // The CREATE runs just when the look-up finds no such role. If another session creates it
        // in between, the condition turns false and the login goes on to the branches below: with
        // reset it is given the new password, without reset it is reported as Kept.
        if (!roleExists(c, l.name)
            && runRoleStatement(c, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE \"KORVO_USER\"")
                                       .arg(role, quoteLiteral(passwordVerifier(c, l.name, password))))) {
            l.state = PlantLogin::State::Created;
        } else if (reset) {
            // LOGIN is repeated so that a role that had lost the right to connect gets it back
            // along with the new password.
            runRoleStatement(c, QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD %2")
                                    .arg(role, quoteLiteral(passwordVerifier(c, l.name, password))));
            if (!memberOfUserRole(c, l.name))
                runRoleStatement(c, QStringLiteral("GRANT \"KORVO_USER\" TO %1").arg(role));
            l.state = PlantLogin::State::Reset;
        } else {
            l.state = PlantLogin::State::Kept;
        }
        // Asked of the server for each login, not deduced from the state: a Kept login is left
        // untouched and may be outside KORVO_USER, in which case the grants below do not reach it.
        // The caller learns that from this field.
        l.memberOfUserRole = memberOfUserRole(c, l.name);
        out.push_back(l);
    }
    return out;
}

QString grantsSql(const QString& database)
{
    // Rights are granted to the group role alone, and the logins get them by membership. GRANT ...
    // ON ALL TABLES covers the tables and views that exist when it runs, so this SQL has to come
    // after they are all created.
    QString sql =
        QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO \"KORVO_USER\";\n").arg(quoteIdent(database));
    for (const char* schema : kSchemas) {
        const QString s = quoteIdent(QString::fromLatin1(schema));
        sql += QStringLiteral("GRANT USAGE ON SCHEMA %1 TO \"KORVO_USER\";\n").arg(s);
        sql += QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO \"KORVO_USER\";\n").arg(s);
    }
    // DUAL and PLANTDB_SETTINGS lie outside kSchemas, so the loop does not cover them. The session
    // views read with the caller's rights, so a login needs the same rights on the view and on the
    // table under it. The row policies still narrow these grants to the session's own rows.
    sql += QStringLiteral(
        "GRANT SELECT ON \"DUAL\", \"PLANTDB_SETTINGS\" TO \"KORVO_USER\";\n"
        "GRANT SELECT, INSERT, UPDATE, DELETE ON \"KORVO\".\"KORVO_SESSION\", \"KORVO\".\"KORVO_SESSION_LINHAS\" TO \"KORVO_USER\";\n"
        "GRANT SELECT, INSERT, DELETE ON \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\", "
        "\"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO_LINHAS\" TO \"KORVO_USER\";\n");
    return sql;
}

// Called at the start of both entry points that make logins, before a schema is dropped or a demo
// plant is generated. It applies even if every login turns out to exist already, since that is not
// known until the server is asked.
void requirePassword(const QString& loginPassword)
{
    if (loginPassword.isEmpty())
        throw std::invalid_argument("a senha dos logins da planta está vazia: nenhum login é criado sem senha.");
}

}  // namespace

// Expects the schemas and no session tables in them, because the script creates those with a plain
// CREATE TABLE and fails if they are there. The runtime goes first, as the script relies on names
// such as ora_date. The policy on orders is not part of this call; copyPlantToPostgres adds it.
void installPostgresServerObjects(PostgresConnection& target)
{
    platform::db::postgres::installOracleRuntime(target);
    target.executeScript(QString::fromUtf8(kServerObjects));
}

// Replaces the plant in the target: all that the listed schemas held, and whatever depends on it,
// is dropped before the new tables are made. Existing logins are left alone unless
// resetExistingLogins is set, and the returned list tells what happened to each.
std::vector<PlantLogin> copyPlantToPostgres(const QString& sqlitePath, PostgresConnection& target,
                                            const QString& loginPassword, bool resetExistingLogins)
{
    // The password and the source file are checked before the first DROP, so an empty password or
    // a path that cannot be opened throws while the target is still as it was.
    requirePassword(loginPassword);
    const SqliteFile src(sqlitePath);
    // Keeps the server from sending a notice for each schema that does not exist yet and for the
    // objects a CASCADE takes along.
    QString ddl = QStringLiteral("SET LOCAL client_min_messages = warning;\n");
    for (const char* schema : kSchemas)
        ddl += QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;\n")
                   .arg(quoteIdent(QString::fromLatin1(schema)));
    // These two tables belong to no listed schema, so dropping the schemas does not remove them.
    ddl += QStringLiteral("DROP TABLE IF EXISTS \"DUAL\", \"PLANTDB_SETTINGS\" CASCADE;\n");
    target.executeScript(ddl);
    platform::db::postgres::installOracleRuntime(target);

    // Tables, from the embedded plant's own catalog (one schema, two engines).
    const auto tables = src.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite%' ORDER BY name"),
                                 1);
    QString create;
    QHash<QString, QStringList> columnsOf;
    for (const QStringList& t : tables) {
        const QString name = t[0];
        if (name == QLatin1String("KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO"))
            continue;  // private to each session: made with the server objects
        // The word notnull is quoted because it is an operator in SQLite. Name, type and NOT NULL
        // are what the server's table takes over; defaults and keys declared in the table are not
        // read here.
        const auto cols = src.rows(
            QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(%1)").arg(quoteLiteral(name)), 3);
        QStringList defs;
        QStringList names;
        for (const QStringList& c : cols) {
            // Upper case makes the columns match the names that serverSql and the SQL scripts
            // quote. The list for copyRows keeps the spelling of the source, which it needs for
            // its SELECT.
            defs << quoteIdent(c[0].toUpper()) + QLatin1Char(' ') + serverType(c[1])
                        + (c[2] == QLatin1String("1") ? QStringLiteral(" NOT NULL") : QString());
            names << c[0];
        }
        create += QStringLiteral("CREATE TABLE %1 (%2);\n").arg(serverName(name), defs.join(QStringLiteral(", ")));
        columnsOf.insert(name, names);
    }
    target.executeScript(create);
    // The hash gives the tables in no fixed order, which does no harm because the server's tables
    // have no foreign keys between them. Loading before the indexes exist spares the server from
    // updating them row by row.
    for (auto it = columnsOf.cbegin(); it != columnsOf.cend(); ++it)
        copyRows(src, target, it.key(), it.value());

    QString rest;
    // Indexes that SQLite made itself for a key or unique constraint have no SQL text and are left
    // out. Those of the inconsistency table are skipped as well, because that table does not exist
    // on the server at this point and gets its own index with the server objects.
    for (const QStringList& ix :
         src.rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
                                 "AND tbl_name <> 'KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO'"),
                  1))
        rest += serverSql(ix[0]) + QStringLiteral(";\n");
    // With security_invoker a view reads with the rights of whoever queries it. Otherwise it would
    // read as its owner, whom the row policy on orders does not hold, and would show every order
    // to every login.
    for (const QStringList& v : src.rows(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'view'"), 2))
        rest += serverSql(v[1])
                + QStringLiteral(";\nALTER VIEW %1 SET (security_invoker = true);\n").arg(serverName(v[0]));
    target.executeScript(rest);
    // Both scripts refer to tables created above: the policy is set on PEDIDO and reads the
    // parameter, team, employee and region tables. Setting it after the load also keeps it out of
    // the way of the COPY.
    target.executeScript(QString::fromUtf8(kServerObjects));
    target.executeScript(QString::fromUtf8(kPermissions));

    // GRANT ... ON DATABASE takes a name and not an expression, so the name of the connected
    // database is fetched first and then quoted into the statement.
    PGresult* r = PQexec(target.raw(), "SELECT current_database()");
    const QString database = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    // The logins come before the grants because KORVO_USER, which receives them, may have been
    // created just now.
    std::vector<PlantLogin> logins = ensureLogins(target.raw(), loginPassword, resetExistingLogins);
    target.executeScript(grantsSql(database));
    // Freshly loaded tables have no planner statistics until they are analyzed, and the first
    // reports would be planned on guesses.
    target.executeScript(QStringLiteral("ANALYZE"));
    // Anything this connection learned earlier about the schemas describes objects that were
    // dropped above.
    target.invalidateCatalog();
    return logins;
}

PostgresPlantSummary createPostgresDemoPlant(const QString& connection, const PostgresPlantOptions& options)
{
    // Checked here as well as in copyPlantToPostgres, so that an empty password is refused before
    // time is spent on generating a plant.
    requirePassword(options.loginPassword);
    // The folder and the SQLite file in it are deleted when this object goes out of scope, also
    // after an exception. By then copyPlantToPostgres has closed the file.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("plant database: no temporary folder");
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    PostgresPlantSummary summary;
    // The generator fills the base part of the summary (the counts), and the logins are added
    // after the copy. The plant is complete on disk before the target connection is made, so a
    // failure in the generator leaves the server untouched.
    static_cast<DemoSummary&>(summary) = createDemoDatabase(path, options.demo);
    platform::db::ParamList params;
    params.set(QStringLiteral("SERVER NAME"), connection);
    PostgresConnection target(params);
    summary.logins = copyPlantToPostgres(path, target, options.loginPassword, options.resetExistingLogins);
    return summary;
}

}  // namespace plantdb
