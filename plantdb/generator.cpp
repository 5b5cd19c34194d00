#include "plantdb/generator.h"

#include "plantdb/schema.h"
#include "platform/files/replace_file.h"
#include "platform/format/day_count.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace plantdb {

namespace {

// splitmix64: tiny, fast and the same on every platform and standard library (the standard
// distributions are not), which the determinism of the demo plant depends on.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed ^ 0x9E3779B97F4A7C15ULL) {}
    std::uint64_t next()
    {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return uniform() < p; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& a)
    {
        return a[next() % N];
    }
    template <typename T>
    const T& pick(const std::vector<T>& v)
    {
        return v[next() % v.size()];
    }

private:
    std::uint64_t s_;
};

double round3(double v) { return std::round(v * 1000.0) / 1000.0; }
double round2(double v) { return std::round(v * 100.0) / 100.0; }

int dayNumber(int y, int m, int d) { return int(platform::format::daysOf(QDate(y, m, d))); }

// Prepared INSERT bound column by column: Ins(db, "T", "A,B,C").i(1).t("x").n().run().
class Ins {
public:
    Ins(sqlite3* db, const char* table, const char* columns) : db_(db)
    {
        int n = 1;
        for (const char* c = columns; *c; ++c)
            n += (*c == ',');
        std::string sql = std::string("INSERT INTO \"") + table + "\" (" + columns + ") VALUES (";
        for (int k = 0; k < n; ++k)
            sql += k ? ",?" : "?";
        sql += ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("plant generator: ") + sqlite3_errmsg(db) + " in " + sql);
    }
    ~Ins() { sqlite3_finalize(stmt_); }
    Ins(const Ins&) = delete;
    Ins& operator=(const Ins&) = delete;

    Ins& i(long long v)
    {
        sqlite3_bind_int64(stmt_, ++col_, v);
        return *this;
    }
    Ins& d(double v)
    {
        sqlite3_bind_double(stmt_, ++col_, v);
        return *this;
    }
    Ins& t(std::string_view v)
    {
        if (v.empty())  // '' is never stored: Oracle reads it as NULL
            sqlite3_bind_null(stmt_, ++col_);
        else
            sqlite3_bind_text(stmt_, ++col_, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Ins& n()
    {
        sqlite3_bind_null(stmt_, ++col_);
        return *this;
    }
    Ins& oi(std::optional<long long> v) { return v ? i(*v) : n(); }
    Ins& od(std::optional<double> v) { return v ? d(*v) : n(); }
    Ins& blob(const QByteArray& b)
    {
        if (b.isEmpty())
            return n();
        sqlite3_bind_blob(stmt_, ++col_, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void run()
    {
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            throw std::runtime_error(std::string("plant generator: ") + sqlite3_errmsg(db_));
        sqlite3_reset(stmt_);
        col_ = 0;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int col_ = 0;
};

// --- fixed registers -------------------------------------------------------------------

struct Company {
    int code;
    const char* name;
    const char* fantasy;
    const char* cnpj;
    const char* city;
    const char* uf;
    int sif;
    enum class Logo { Bmp, Png, None } logo;
    std::optional<const char*> filtro;  // nullopt: no PARAMETROS row; "" stored as NULL
    int exibe;
    std::optional<const char*> mask;  // nullopt: no PARAMETROS_PCP row
    std::vector<const char*> units;   // plant units: last three characters of box numbers
};

const std::vector<Company>& companies()
{
    // clang-format off
    static const std::vector<Company> list = {
        {1, "FRIGORÍFICO BOI DOURADO LTDA", "BOI DOURADO", "04.512.337/0001-08", "BARRETOS", "SP", 1234,
         Company::Logo::Bmp, "R", 0, "####.######.####", {"001", "002"}},
        {2, "FRIGORÍFICO SERRA AZUL S.A.", "SERRA AZUL", "11.804.226/0001-51", "ANÁPOLIS", "GO", 2517,
         Company::Logo::Bmp, "E", 1, std::nullopt, {"010"}},
        {3, "Carnes Pantanal Indústria e Comércio Ltda", "PANTANAL", "22.671.905/0001-34", "CUIABÁ", "MT", 337,
         Company::Logo::Png, std::nullopt, 0, nullptr, {"020"}},
        {4, "FRIGORÍFICO SÃO JOÃO DO OESTE LTDA", "SÃO JOÃO", "07.339.481/0002-70", "CHAPECÓ", "SC", 85,
         Company::Logo::None, "", 0, "SIF ####-######-####", {"030", "031"}},
    };
    // clang-format on
    return list;
}

constexpr std::array<int, 10> kCompanyCycle = {1, 1, 2, 1, 4, 2, 3, 1, 2, 4};

struct Line {
    int seq;
    const char* code;
    const char* name;
    const char* sigla;
};
const std::array<Line, 7> kLines = {{
    {1, "1", "BOVINOS RESFRIADOS", "BRF"},
    {2, "2", "BOVINOS CONGELADOS", "BCG"},
    {3, "3", "MIÚDOS BOVINOS", "MIU"},
    {4, "4", "CORTES ESPECIAIS", "CES"},
    {5, "5", "QUARTOS E CARCAÇAS", "QCA"},
    {6, "10", "SUÍNOS", "SUI"},
    {7, "12", "SUBPRODUTOS", "SUB"},
}};

struct Product {
    int seq;
    const char* code;
    const char* name;
    int line;         // SEQUENCIAL_LINHA
    int piece;        // TIPO_PECA (4 = hindquarter)
    const char* cls;  // TIPO_CLASSIFICACAO
    double weight;    // average box (or piece) weight, kg
    int shelfLife;    // days
};
const std::vector<Product>& products()
{
    static const std::vector<Product> list = {
        {1, "1001", "PICANHA BOVINA RESFRIADA", 1, 1, "COR", 18.0, 45},
        {2, "1002", "CONTRA FILÉ BOVINO RESFRIADO", 1, 1, "COR", 22.0, 45},
        {3, "1003", "ALCATRA COMPLETA RESFRIADA", 1, 1, "COR", 24.0, 45},
        {4, "1004", "FRALDINHA BOVINA RESFRIADA", 1, 1, "COR", 16.0, 45},
        {5, "1005", "MAMINHA BOVINA RESFRIADA", 1, 1, "COR", 15.0, 45},
        {6, "1006", "COXÃO MOLE RESFRIADO", 1, 1, "COR", 26.0, 45},
        {7, "1007", "COXÃO DURO RESFRIADO", 1, 1, "COR", 26.0, 45},
        {8, "1008", "PATINHO BOVINO RESFRIADO", 1, 1, "COR", 25.0, 45},
        {9, "2001", "ACÉM BOVINO CONGELADO", 2, 1, "COR", 27.0, 365},
        {10, "2002", "PALETA BOVINA CONGELADA", 2, 1, "COR", 27.0, 365},
        {11, "2003", "MÚSCULO BOVINO CONGELADO", 2, 1, "COR", 25.0, 365},
        {12, "2004", "CUPIM BOVINO CONGELADO", 2, 1, "COR", 20.0, 365},
        {13, "3001", "FÍGADO BOVINO CONGELADO", 3, 1, "MIU", 18.0, 180},
        {14, "3002", "CORAÇÃO BOVINO CONGELADO", 3, 1, "MIU", 15.0, 180},
        {15, "3003", "LÍNGUA BOVINA CONGELADA", 3, 1, "MIU", 14.0, 180},
        {16, "3004", "RABO BOVINO CONGELADO", 3, 1, "MIU", 12.0, 180},
        {17, "4001", "FILÉ MIGNON SEM CORDÃO", 4, 1, "COR", 12.0, 60},
        {18, "4002", "PICANHA MATURADA ANGUS", 4, 1, "COR", 10.0, 90},
        {19, "4003", "BABY BEEF", 4, 1, "COR", 11.0, 60},
        {20, "5001", "TRASEIRO SERROTE", 5, 4, "CCO", 92.0, 15},
        {21, "5002", "DIANTEIRO COM COSTELA", 5, 3, "CCO", 85.0, 15},
        {22, "5003", "PONTA DE AGULHA", 5, 2, "CAR", 35.0, 15},
        {23, "5004", "TRASEIRO ESPECIAL PISTOLA", 5, 4, "CCO", 78.0, 15},
        {24, "6001", "LOMBO SUÍNO RESFRIADO", 6, 1, "SUI", 20.0, 30},
        {25, "6002", "PERNIL SUÍNO CONGELADO", 6, 1, "SUI", 24.0, 365},
        {26, "6003", "COSTELA SUÍNA CONGELADA", 6, 1, "SUI", 18.0, 365},
        {27, "950", "MIÚDOS DIVERSOS", 3, 1, "MIU", 20.0, 180},
        {28, "88", "SEBO BOVINO", 7, 1, "SUB", 25.0, 365},
        {29, "1009", "CAPA DE FILÉ RESFRIADA", 1, 1, "COR", 17.0, 45},
        {30, "2005", "PEITO BOVINO CONGELADO", 2, 1, "COR", 26.0, 365},
    };
    return list;
}

struct Person {
    int code;
    const char* name;
    const char* username;  // nullptr: no database user
    std::optional<int> seeAllRegions;
    const char* role;
};

const std::array<const char*, 24> kFirstNames = {"JOÃO",     "JOSÉ",    "ANTÔNIO",   "FRANCISCO", "CARLOS",
                                                 "PAULO",    "PEDRO",   "LUCAS",     "MARCOS",    "LUÍS",
                                                 "GABRIEL",  "RAFAEL",  "MARIA",     "ANA",       "FRANCISCA",
                                                 "ANTÔNIA",  "ADRIANA", "JULIANA",   "MÁRCIA",    "FERNANDA",
                                                 "PATRÍCIA", "ALINE",   "SEBASTIÃO", "CONCEIÇÃO"};
const std::array<const char*, 20> kLastNames = {"SILVA",     "SANTOS",    "OLIVEIRA",  "SOUZA",   "RODRIGUES",
                                                "FERREIRA",  "ALVES",     "PEREIRA",   "LIMA",    "GOMES",
                                                "RIBEIRO",   "CARVALHO",  "ARAÚJO",    "MELO",    "BARBOSA",
                                                "CONCEIÇÃO", "MAGALHÃES", "GONÇALVES", "BRANDÃO", "ASSUNÇÃO"};
const std::array<const char*, 12> kShopKinds = {
    "SUPERMERCADO", "AÇOUGUE",     "CASA DE CARNES", "DISTRIBUIDORA DE ALIMENTOS", "RESTAURANTE",
    "CHURRASCARIA", "MERCEARIA",   "ATACADÃO",       "FRIGORÍFICO E ENTREPOSTO",   "COMERCIAL",
    "EMPÓRIO",      "HIPERMERCADO"};
const std::array<const char*, 16> kShopNames = {"SÃO JORGE",   "BOA VISTA",   "DO ZÉ",
                                                "PRIMAVERA",   "SANTA LÚCIA", "BOM PREÇO",
                                                "DOIS IRMÃOS", "ESTRELA",     "NOSSA SENHORA APARECIDA",
                                                "PANTANEIRO",  "GAÚCHO",      "CAMPEÃO",
                                                "IPÊ AMARELO", "SABIÁ",       "JATOBÁ",
                                                "UNIÃO"};
const std::array<const char*, 4> kShopSuffixes = {"LTDA", "ME", "EIRELI", "S.A."};
struct City {
    const char* name;
    const char* uf;
};
const std::array<City, 20> kCities = {{
    {"SÃO PAULO", "SP"},    {"CAMPINAS", "SP"},       {"RIBEIRÃO PRETO", "SP"}, {"GOIÂNIA", "GO"},
    {"BRASÍLIA", "DF"},     {"BELO HORIZONTE", "MG"}, {"UBERLÂNDIA", "MG"},     {"CUIABÁ", "MT"},
    {"CAMPO GRANDE", "MS"}, {"CURITIBA", "PR"},       {"LONDRINA", "PR"},       {"FLORIANÓPOLIS", "SC"},
    {"CHAPECÓ", "SC"},      {"PORTO ALEGRE", "RS"},   {"SALVADOR", "BA"},       {"RECIFE", "PE"},
    {"FORTALEZA", "CE"},    {"BELÉM", "PA"},          {"MANAUS", "AM"},         {"RIO DE JANEIRO", "RJ"},
}};
const std::array<const char*, 8> kObservations = {
    "Entregar na doca 3. Conferir temperatura na descarga.",
    "Cliente exige laudo de temperatura e nota fiscal na descarga.",
    "Descarga somente após às 22h — câmara fria nº 2.",
    "Pagamento à vista; não liberar sem confirmação do financeiro.",
    "Pallets PBR, altura máxima 1,60 m.",
    "Agendar com o Sr. Conceição (recebimento).",
    "Mercadoria para exportação: conferir lacres e certificado sanitário.",
    "Produto sujeito a inspeção; manter -18 °C.",
};

std::string fmt(const char* f, long long a)
{
    char b[64];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

std::string cnpjFor(Rng& r)
{
    char b[32];
    std::snprintf(b, sizeof b, "%02d.%03d.%03d/%04d-%02d", r.range(1, 99), r.range(0, 999), r.range(0, 999),
                  r.range(1, 3), r.range(0, 99));
    return b;
}

std::string plateFor(Rng& r)
{
    // Mercosul plate: three letters, digit, letter, two digits
    std::string p;
    for (int k = 0; k < 3; ++k)
        p += char('A' + r.range(0, 25));
    p += char('0' + r.range(0, 9));
    p += char('A' + r.range(0, 25));
    p += char('0' + r.range(0, 9));
    p += char('0' + r.range(0, 9));
    return p;
}

// Windows BMP (or PNG) logo drawn pixel by pixel: no fonts or painter needed, so it works
// without a GUI application object and gives the same bytes every time.
QByteArray logo(int code, Company::Logo kind)
{
    if (kind == Company::Logo::None)
        return {};
    const int w = 240, h = 80;
    QImage img(w, h, QImage::Format_RGB32);
    const QRgb bg = code == 1 ? qRgb(128, 18, 24) : code == 2 ? qRgb(20, 60, 140) : qRgb(20, 110, 50);
    const QRgb fg = code == 1 ? qRgb(230, 180, 40) : qRgb(240, 240, 240);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int dx = x - 40, dy = y - 40;
            const bool disc = dx * dx + dy * dy < 30 * 30;
            const bool stripe = x > 85 && ((x + y) / 8) % 3 == 0 && y > 15 && y < 65;
            line[x] = disc || stripe ? fg : bg;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, kind == Company::Logo::Png ? "PNG" : "BMP");
    return bytes;
}

class Generator {
public:
    Generator(sqlite3* db, const Options& o) : db_(db), opt_(o), rng_(o.seed) {}

    DemoSummary run()
    {
        fixedRegisters();
        plant();
        pendingPostings();
        return summary_;
    }

private:
    sqlite3* db_;
    Options opt_;
    Rng rng_;
    DemoSummary summary_;

    int customerCount_ = 0;
    int agentCount_ = 0;
    std::vector<int> drivers_;
    std::unordered_map<int, std::vector<int>> pcpByCompany_;
    std::unordered_map<long long, long long> pcpItem_;       // (pcp, product) -> item id
    std::unordered_map<long long, long long> slaughterLot_;  // (company, day) -> lot id
    std::unordered_map<long long, long long> lotNumber_;     // lot id -> NUMERO_LOTE
    std::unordered_map<int, int> lotCounter_;                // company -> last lot number
    long long nextPcpItem_ = 1;
    long long nextLot_ = 1;
    long long nextRegistro_ = 1;
    long long nextQuarter_ = 1;
    int shelfPositions_ = 0;

    void fixedRegisters()
    {
        {
            Ins s(db_, "PLANTDB_SETTINGS", "NAME,VALUE");
            s.t("SCHEMA_VERSION").t("1").run();
            s.t("DEMO_SCALE").t(std::to_string(opt_.scale)).run();
            s.t("DEMO_SEED").t(std::to_string(opt_.seed)).run();
        }
        Ins emp(db_, "KORVO_FIS__EMPRESA", "CODIGO_EMPRESA,RAZAO_SOCIAL,NOME_FANTASIA,CNPJ,CIDADE,UF,SIF,LOGOTIPO");
        Ins par(db_, "KORVO_VEN__PARAMETROS", "CODIGO_EMPRESA,FILTRO_DIGITACAO_PEDIDO,EXIBE_PROD_EXPEDICAO");
        Ins pcp(db_, "KORVO_PCP__PARAMETROS_PCP", "CODIGO_EMPRESA,MASCARA_RASTREABILIDADE");
        for (const Company& c : companies()) {
            emp.i(c.code).t(c.name).t(c.fantasy).t(c.cnpj).t(c.city).t(c.uf).i(c.sif).blob(logo(c.code, c.logo)).run();
            if (c.filtro)
                par.i(c.code).t(*c.filtro).i(c.exibe).run();
            if (c.mask)
                (*c.mask ? pcp.i(c.code).t(*c.mask) : pcp.i(c.code).n()).run();
        }

        {
            Ins reg(db_, "KORVO_FIN__REGIAO_VENDA", "SEQUENCIAL_REGIAO_VENDA,NOME");
            const char* names[] = {"SUL", "SUDESTE", "NORDESTE", "CENTRO-OESTE", "NORTE", "EXPORTAÇÃO"};
            for (int k = 0; k < 6; ++k)
                reg.i(k + 1).t(names[k]).run();
            Ins team(db_, "KORVO_VEN__EQUIPE_VENDA", "ID_EQUIPE_VENDA,CODIGO_EMPRESA,DESCRICAO");
            team.i(1).i(2).t("EQUIPE SÃO PAULO CAPITAL").run();
            team.i(2).i(2).t("EQUIPE GOIÂNIA").run();
            team.i(3).i(2).t("EQUIPE BRASÍLIA E ENTORNO").run();
            team.i(4).i(4).t("EQUIPE OESTE CATARINENSE").run();
            team.i(5).i(4).t("EQUIPE LITORAL GAÚCHO").run();
        }

        {
            Ins fun(db_, "KORVO_RH__FUNCIONARIO", "CODIGO_FUNCIONARIO,NOME,USERNAME,VISUALIZAR_REGIOES,FUNCAO");
            const Person users[] = {
                {1, "ADMINISTRADOR DO SISTEMA", "KORVO", 1, "ANALISTA DE SISTEMAS"},
                {2, "ROBERTO CONCEIÇÃO MAGALHÃES", "SUPERVISOR", 1, "SUPERVISOR DE VENDAS"},
                {3, "JOSÉ ANTÔNIO DA SILVA", "VENDEDOR", 0, "VENDEDOR"},
                {4, "MÁRCIA GONÇALVES", "EQUIPE_SP", 0, "VENDEDORA"},
                {5, "LUÍS FERNANDO BRANDÃO", "EQUIPE_SUL", 0, "VENDEDOR"},
            };
            for (const Person& p : users)
                fun.i(p.code).t(p.name).t(p.username).oi(p.seeAllRegions).t(p.role).run();
            for (int k = 0; k < 20; ++k) {
                const int code = 1001 + k;
                std::string name = std::string(rng_.pick(kFirstNames)) + " " + rng_.pick(kLastNames) + " "
                                   + rng_.pick(kLastNames);
                fun.i(code).t(name).n().n().t("MOTORISTA").run();
                drivers_.push_back(code);
            }
            Ins ue(db_, "KORVO__USUARIO_EMPRESA", "USERNAME,CODIGO_EMPRESA");
            const std::pair<const char*, int> links[] = {{"KORVO", 1},     {"KORVO", 2},      {"KORVO", 3},
                                                         {"KORVO", 4},     {"SUPERVISOR", 1}, {"SUPERVISOR", 2},
                                                         {"VENDEDOR", 1},  {"VENDEDOR", 3},   {"VENDEDOR", 4},
                                                         {"VISITANTE", 1}, {"EQUIPE_SP", 2},  {"EQUIPE_SUL", 4}};
            for (const auto& [u, c] : links)
                ue.t(u).i(c).run();
            Ins ru(db_, "KORVO_FIN__REGIAO_USUARIO", "SEQUENCIAL_REGIAO_VENDA,USUARIO");
            ru.i(1).t("VENDEDOR").run();
            ru.i(3).t("VENDEDOR").run();
            Ins eu(db_, "KORVO_VEN__EQUIPE_VENDA_USUARIO", "ID_EQUIPE_VENDA,USERNAME");
            for (int t = 1; t <= 5; ++t)
                eu.i(t).t("KORVO").run();
            eu.i(1).t("EQUIPE_SP").run();
            eu.i(4).t("EQUIPE_SUL").run();
        }

        {
            Ins lin(db_, "KORVO_VEN__LINHA", "SEQUENCIAL_LINHA,CODIGO_LINHA,DESCRICAO,SIGLA");
            for (const Line& l : kLines)
                lin.i(l.seq).t(l.code).t(l.name).t(l.sigla).run();
            Ins prd(db_, "KORVO_VEN__PRODUTO",
                    "SEQUENCIAL_PRODUTO,CODIGO_PRODUTO,DESCRICAO,SEQUENCIAL_LINHA,TIPO_PECA,TIPO_CLASSIFICACAO,UNIDADE,"
                    "PESO_MEDIO");
            for (const Product& p : products())
                prd.i(p.seq)
                    .t(p.code)
                    .t(p.name)
                    .i(p.line)
                    .i(p.piece)
                    .t(p.cls)
                    .t(p.piece >= 2 ? "PC" : "CX")
                    .d(p.weight)
                    .run();
        }

        {
            customerCount_ = std::min(40 + 20 * opt_.scale, 20000);
            Ins cli(db_, "KORVO_FIN__CLIENTE", "CODIGO_CLIENTE,RAZAO_SOCIAL,NOME_FANTASIA,CNPJ_CPF,CIDADE,UF");
            for (int k = 1; k <= customerCount_; ++k) {
                const std::string core = std::string(rng_.pick(kShopKinds)) + " " + rng_.pick(kShopNames);
                const std::string name = core + " " + rng_.pick(kShopSuffixes);
                const City& city = rng_.pick(kCities);
                Ins& row = cli.i(k).t(name.substr(0, 60));
                (k % 7 == 0 ? row.n() : row.t(core.substr(0, 40))).t(cnpjFor(rng_)).t(city.name).t(city.uf).run();
            }
            agentCount_ = 24;
            Ins rep(db_, "KORVO_FIN__REPRESENTANTE", "CODIGO_REPRESENTANTE,RAZAO_SOCIAL,CIDADE,UF");
            for (int k = 1; k <= agentCount_; ++k) {
                const std::string name = std::string(rng_.pick(kFirstNames)) + " " + rng_.pick(kLastNames)
                                         + " REPRESENTAÇÕES LTDA";
                const City& city = rng_.pick(kCities);
                rep.i(k).t(name.substr(0, 60)).t(city.name).t(city.uf).run();
            }
        }

        {
            Ins pra(db_, "KORVO_PCP__PRATELEIRA", "ID_PRATELEIRA,CORREDOR,NUMERO_PRATELEIRA,DESCRICAO");
            Ins ipr(db_, "KORVO_PCP__ITEM_PRATELEIRA", "ID_ITEM_PRATELEIRA,ID_PRATELEIRA,NIVEL,POSICAO");
            const char* corridors[] = {"A", "B", "C", "D"};
            int id = 0;
            for (int p = 1; p <= 8; ++p) {
                const std::string corridor = corridors[(p - 1) / 2];
                pra.i(p)
                    .t(corridor)
                    .i((p - 1) % 2 + 1)
                    .t("CÂMARA " + std::to_string((p - 1) / 4 + 1) + " - CORREDOR " + corridor)
                    .run();
                for (int level = 1; level <= 4; ++level)
                    for (int pos = 1; pos <= 6; ++pos)
                        ipr.i(++id).i(p).i(level).i(pos).run();
            }
            shelfPositions_ = id;
        }

        {
            Ins tab(db_, "KORVO_PCP__TABELA_PCP", "ID_TABELA_PCP,CODIGO_EMPRESA,DESCRICAO,DATA");
            const char* kinds[] = {"DESOSSA TRASEIRO", "DESOSSA DIANTEIRO", "MIÚDOS", "PORCIONADOS EXPORTAÇÃO",
                                   "EMBALAGEM A VÁCUO"};
            int id = 0;
            const int base = dayNumber(2024, 3, 1);
            for (const Company& c : companies())
                for (int k = 0; k < 3 + opt_.scale; ++k) {
                    ++id;
                    tab.i(id).i(c.code).t(fmt("OP %06lld - ", id) + kinds[id % 5]).d(base + k * 2).run();
                    pcpByCompany_[c.code].push_back(id);
                }
        }
    }

    long long slaughterLotFor(int company, int day)
    {
        const long long key = company * 1000000LL + day;
        auto it = slaughterLot_.find(key);
        if (it != slaughterLot_.end())
            return it->second;
        const long long id = nextLot_++;
        const int number = ++lotCounter_[company] + 100000 * company;
        lotAbate_->i(id).i(company).i(number).d(day).i(id % 3 == 0 ? 0 : 1).i(rng_.range(40, 160)).run();
        for (int k = 1; k <= 4; ++k)
            registro_->i(nextRegistro_++).i(id).i(k).d(day).d(round3(rng_.range(220000, 320000) / 1000.0)).run();
        slaughterLot_.emplace(key, id);
        lotNumber_.emplace(id, number);
        return id;
    }

    long long pcpItemFor(int pcp, int product)
    {
        const long long key = pcp * 1000LL + product;
        auto it = pcpItem_.find(key);
        if (it != pcpItem_.end())
            return it->second;
        const long long id = nextPcpItem_++;
        Ins& row = itemPcp_->i(id).i(pcp).i(product).d(rng_.range(50, 800));
        if (id % 2 == 0)
            row.t(fmt("BR%04lld", 1000 + pcp % 9000) + "-" + fmt("%06lld", id) + "-RAST");
        else
            row.n();
        row.run();
        pcpItem_.emplace(key, id);
        return id;
    }

    Ins* lotAbate_ = nullptr;
    Ins* registro_ = nullptr;
    Ins* itemPcp_ = nullptr;

    void plant()
    {
        Ins rom(db_, "KORVO_VEN__ROMANEIO",
                "SEQUENCIAL_ROMANEIO,CODIGO_EMPRESA,DATA,PLACA_VEICULO,NUMERO_LACRE,NUMERO_CONTAINER,CODIGO_MOTORISTA,"
                "SEQUENCIAL_REGIAO_VENDA,OBSERVACAO");
        Ins ped(db_, "KORVO_VEN__PEDIDO",
                "SEQUENCIAL_PEDIDO,CODIGO_EMPRESA,SEQUENCIAL_ROMANEIO,CODIGO_CLIENTE,CODIGO_REPRESENTANTE,"
                "SEQUENCIAL_REGIAO_VENDA,ID_EQUIPE_VENDA,DATA_EMISSAO,DATA_FATURAMENTO,OBSERVACAO");
        Ins itp(db_, "KORVO_VEN__ITEM_PEDIDO",
                "SEQUENCIAL_ITEM_PEDIDO,SEQUENCIAL_PEDIDO,SEQUENCIAL_PRODUTO,QUANTIDADE,PESO,PRECO_UNITARIO");
        Ins ipl(db_, "KORVO_VEN__ITEM_PEDIDO_LOTE",
                "ID_ITEM_PEDIDO_LOTE,SEQUENCIAL_ITEM_PEDIDO,SEQUENCIAL_PRODUTO,NUMERO_CAIXA,PESO,QUANTIDADE,"
                "DATA_PRODUCAO,DATA_MOVIMENTACAO,ID_ITEM_PRATELEIRA");
        Ins le(db_, "KORVO_PCP__LOTE_ENTRADA",
               "ID_LOTE_ENTRADA,ID_ITEM_PEDIDO_LOTE,SEQUENCIAL_PRODUTO,ID_ITEM_TABELA_PCP,NUMERO_LOTE,ORIGEM,PESO,"
               "PESO_PADRAO_REAL,TARA_TOTAL,QUANTIDADE,DATA_IMPRESSA,DATA_ETIQUETA,DATA_ABATE,DATA_VALIDADE");
        Ins nota(db_, "KORVO_MAT__NOTA_SAIDA",
                 "SEQUENCIAL_NOTA_SAIDA,CODIGO_EMPRESA,NUMERO_NOTA,SERIE,SEQUENCIAL_PEDIDO,SEQUENCIAL_ROMANEIO,"
                 "DATA_EMISSAO,VALOR_TOTAL");
        Ins qua(db_, "KORVO_PCP__QUARTEIO", "ID_QUARTEIO,ID_REGISTRO_ABATE,ID_LOTE_ENTRADA,SEQUENCIAL_PRODUTO,PESO");
        Ins lab(db_, "KORVO_PEC__LOTE_ABATE",
                "ID_LOTE_ABATE,CODIGO_EMPRESA,NUMERO_LOTE,DATA_ABATE,RASTREADO,QUANTIDADE_ANIMAIS");
        Ins reg(db_, "KORVO_PEC__REGISTRO_ABATE",
                "ID_REGISTRO_ABATE,ID_LOTE_ABATE,NUMERO_SEQUENCIA,DATA_ABATE,PESO_CARCACA");
        Ins itpcp(db_, "KORVO_PCP__ITEM_TABELA_PCP",
                  "ID_ITEM_TABELA_PCP,ID_TABELA_PCP,SEQUENCIAL_PRODUTO,QUANTIDADE,RASTREABILIDADE");
        lotAbate_ = &lab;
        registro_ = &reg;
        itemPcp_ = &itpcp;

        const auto& prods = products();
        const int baseDay = dayNumber(2024, 3, 4);
        const int loadLists = 10 * opt_.scale;
        long long order = 0, item = 0, box = 0, entry = 0, invoice = 0;
        std::unordered_map<int, long long> invoiceNumber;
        std::unordered_map<int, std::string> yymmdd;
        auto dateCode = [&](int day) -> const std::string& {
            auto it = yymmdd.find(day);
            if (it == yymmdd.end()) {
                const QDate d = platform::format::dateOf(day);
                char b[8];
                std::snprintf(b, sizeof b, "%02d%02d%02d", d.year() % 100, d.month(), d.day());
                it = yymmdd.emplace(day, b).first;
            }
            return it->second;
        };

        for (int ll = 1; ll <= loadLists; ++ll) {
            const Company& company = companies()[kCompanyCycle[(ll - 1) % 10] - 1];
            const int day = baseDay + (ll - 1) / 4;
            const bool noPlate = ll == 2 || (ll > 4 && rng_.chance(0.06));
            const bool noSeal = ll == 2 || ll == 3 || (ll > 4 && rng_.chance(0.08));
            const bool container = ll == 1 || (ll > 4 && rng_.chance(0.1));
            const int region = rng_.range(1, 6);
            {
                Ins& row = rom.i(ll).i(company.code).d(day + rng_.range(6, 20) / 24.0);
                noPlate ? row.n() : row.t(plateFor(rng_));
                noSeal ? row.n() : row.t(fmt("%09lld", 100000000LL + rng_.next() % 900000000LL));
                container ? row.t("MSKU" + fmt("%07lld", rng_.next() % 10000000LL)) : row.n();
                row.i(rng_.pick(drivers_)).i(region);
                ll % 5 == 0 ? row.t("Carga com paletização mista — conferir etiquetas.") : row.n();
                row.run();
            }
            ++summary_.loadLists;

            const int orders = ll == 1 ? 4 : ll == 4 ? 2 : rng_.range(3, 7);
            for (int o = 0; o < orders; ++o) {
                ++order;
                ++summary_.orders;
                const bool invoiced = order != demo::kPedidoSemObservacaoNaoFaturado && rng_.chance(0.88);
                std::optional<long long> team;
                if (company.code == 2)
                    team = rng_.range(1, 3);
                else if (company.code == 4)
                    team = rng_.range(4, 5);
                std::string obs;
                if (order == demo::kPedidoObservacaoAcentuada)
                    obs = "Entregar até às 14h — atenção à câmara fria nº 2; não aceitar devolução sem laudo.";
                else if (order == demo::kPedidoObservacaoComEspacos)
                    obs = "   Pagamento à vista, conferir peso na balança do cliente.";
                else if (order != demo::kPedidoSemObservacaoNaoFaturado && rng_.chance(0.6))
                    obs = rng_.pick(kObservations);
                const int customer = rng_.range(1, customerCount_);
                ped.i(order)
                    .i(company.code)
                    .i(ll)
                    .i(customer)
                    .i(rng_.range(1, agentCount_))
                    .i(rng_.range(1, 6))
                    .oi(team)
                    .d(day - rng_.range(1, 5));
                invoiced ? ped.d(day) : ped.n();
                ped.t(obs).run();

                std::vector<int> chosen;
                if (order == demo::kPedidoObservacaoAcentuada)
                    chosen = {1, 20, 21, 13};
                else {
                    const int items = ll == 4 ? rng_.range(1, 2) : rng_.range(2, 6);
                    while (int(chosen.size()) < items) {
                        const int p = rng_.range(1, int(prods.size()));
                        if (std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                            chosen.push_back(p);
                    }
                }
                double orderValue = 0;
                for (int p : chosen) {
                    ++item;
                    const Product& prod = prods[p - 1];
                    const int boxes = ll == demo::kRomaneioSemItensExpedidos ? 0 : rng_.range(10, 30);
                    const double price = round2(prod.weight > 50 ? rng_.range(1800, 2400) / 100.0
                                                                 : rng_.range(2200, 6900) / 100.0);
                    double itemWeight = 0;
                    for (int b = 0; b < boxes; ++b) {
                        ++box;
                        ++summary_.boxes;
                        // Now and then a box of another product is shipped for the ordered one.
                        const Product& shipped = rng_.chance(0.08) ? prods[rng_.range(0, int(prods.size()) - 1)] : prod;
                        const double weight = round3(shipped.weight * (0.8 + 0.4 * rng_.uniform()));
                        itemWeight += weight;
                        const int production = day - rng_.range(1, 10);
                        const std::string unit = rng_.pick(company.units);
                        std::string caixa = dateCode(production) + fmt("%04lld", std::atoll(shipped.code))
                                            + fmt("%07lld", box % 10000000LL) + unit;
                        const double movement = day + rng_.range(6 * 3600, 20 * 3600) / 86400.0;
                        std::optional<long long> shelf;
                        if (rng_.chance(0.4))
                            shelf = rng_.range(1, shelfPositions_);
                        ipl.i(box)
                            .i(item)
                            .i(shipped.seq)
                            .t(caixa)
                            .d(weight)
                            .d(1)
                            .d(production)
                            .d(movement)
                            .oi(shelf)
                            .run();

                        const bool firstOfOrderOne = order == 1 && b == 0 && p == chosen.front();
                        const bool secondOfOrderOne = order == 1 && b == 1 && p == chosen.front();
                        if (firstOfOrderOne || (!secondOfOrderOne && rng_.chance(0.03)))
                            continue;  // item lot without entry lot
                        ++entry;
                        ++summary_.entryLots;
                        const bool external = secondOfOrderOne || rng_.chance(0.08);
                        const int slaughterDay = production - rng_.range(1, 3);
                        const long long lot = slaughterLotFor(company.code, slaughterDay);
                        // Boxes deboned from bought-in quarters have no slaughter date of their
                        // own: their traceability comes from the quarter's slaughter record.
                        const bool thirdOfOrderOne = order == 1 && b == 2 && p == chosen.front();
                        const bool deboned = !secondOfOrderOne && (thirdOfOrderOne || rng_.chance(0.02));
                        const bool abateKnown = !deboned;
                        std::optional<long long> pcpItem;
                        if (rng_.chance(0.25))
                            pcpItem = pcpItemFor(rng_.pick(pcpByCompany_[company.code]), shipped.seq);
                        std::optional<double> standard;
                        if (rng_.chance(0.25))
                            standard = std::round(weight);
                        std::optional<double> tare;
                        if (!rng_.chance(0.05))
                            tare = round3(0.4 + 1.2 * rng_.uniform());
                        std::optional<long long> pieces;
                        if (!rng_.chance(0.03))
                            pieces = shipped.piece >= 2 ? 1 : rng_.range(2, 12);
                        const double leWeight = external ? round3(weight + rng_.range(-150, 150) / 1000.0) : weight;
                        std::optional<double> printed;
                        if (!rng_.chance(0.02))
                            printed = production;
                        le.i(entry)
                            .i(box)
                            .i(shipped.seq)
                            .oi(pcpItem)
                            .i(lotNumber_[lot])
                            .t(external ? "E" : "P")
                            .d(leWeight)
                            .od(standard)
                            .od(tare)
                            .oi(pieces)
                            .od(printed)
                            .d(production + rng_.range(5 * 3600, 18 * 3600) / 86400.0);
                        abateKnown ? le.d(slaughterDay) : le.n();
                        le.d(production + shipped.shelfLife).run();
                        if (deboned) {
                            const long long registro = (lot - 1) * 4 + rng_.range(1, 4);
                            static constexpr int kQuarterProducts[] = {20, 21, 23};
                            const int quarterProduct = kQuarterProducts[rng_.range(0, 2)];
                            qua.i(nextQuarter_++)
                                .i(registro)
                                .i(entry)
                                .i(quarterProduct)
                                .d(round3(products()[quarterProduct - 1].weight * (0.9 + 0.2 * rng_.uniform())))
                                .run();
                        }
                    }
                    itp.i(item).i(order).i(p).d(boxes).d(round3(itemWeight)).d(price).run();
                    orderValue += itemWeight * price;
                }
                if (invoiced) {
                    ++invoice;
                    nota.i(invoice)
                        .i(company.code)
                        .i(++invoiceNumber[company.code])
                        .t(company.code == 2 ? "2" : "1")
                        .i(order)
                        .i(ll)
                        .d(day)
                        .d(round2(orderValue))
                        .run();
                }
            }
        }
        lotAbate_ = registro_ = itemPcp_ = nullptr;
    }

    void pendingPostings()
    {
        Ins p(db_, "KORVO_FIS__CONTABILIZACAO_PENDENTE",
              "ID_CONTABILIZACAO,CODIGO_EMPRESA,DATA,CHAVE,ESPECIE,DOCUMENTO,DESCRICAO_ERRO,USUARIO");
        const double day = dayNumber(2024, 3, 5);
        p.i(1)
            .i(1)
            .d(day)
            .i(1501)
            .t("NF SAÍDA")
            .t("000123/1")
            .t("Conta contábil de receita não parametrizada para o CFOP 5101 - Venda de produção do estabelecimento.")
            .n()
            .run();
        std::string longText =
            "Lançamento sem contrapartida: o histórico padrão 412 (BAIXA DE ESTOQUE - EXPEDIÇÃO) exige "
            "centro de custo, porém o produto PICANHA BOVINA RESFRIADA não possui centro de custo "
            "vinculado na filial. Verifique o cadastro de parâmetros contábeis da expedição, o plano "
            "de contas (conta 3.1.01.002 - Custo dos produtos vendidos) e o vínculo da natureza de "
            "operação antes de reprocessar a contabilização do documento.";
        p.i(2).i(1).d(day).i(1502).t("NF SAÍDA").t("000124/1").t(longText).n().run();
        p.i(3)
            .i(2)
            .d(day + 1)
            .i(88)
            .t("DEVOLUÇÃO")
            .t("000045/2")
            .t("Centro de custo 210 inativo na data do lançamento.")
            .n()
            .run();
        p.i(4)
            .i(1)
            .d(day + 2)
            .i(1503)
            .t("NF SAÍDA")
            .t("000125/1")
            .t("Histórico padrão não encontrado para a espécie NF SAÍDA.")
            .t("VENDEDOR")
            .run();
    }
};

void exec(sqlite3* db, const char* sql) { execScript(db, sql); }

}  // namespace

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// Makes sure no other connection works on an existing plant before it is replaced: a
// transaction of our own must get the whole file at once, without waiting. A WAL plant is
// switched to a rollback journal first, so no log of the old file can ever be applied to
// the new one; that too needs every other connection gone. Anything that is no database
// is refused rather than overwritten.
void claimForReplacement(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir())
        throw std::runtime_error(utf8(QStringLiteral("\"%1\" é uma pasta; a planta não foi criada.").arg(path)));
    if (info.size() == 0)
        return;  // nothing to keep and nobody can be using it
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int openRc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    struct Close {
        sqlite3* db;
        ~Close() { sqlite3_close(db); }
    } close{db};
    if (openRc != SQLITE_OK)
        throw std::runtime_error(utf8(QStringLiteral("Não foi possível abrir \"%1\" para substituí-lo: %2")
                                          .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : "sem memória"))));
    sqlite3_busy_timeout(db, 0);
    auto run = [&](const char* sql) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            throw std::runtime_error(utf8(QStringLiteral("O banco de dados \"%1\" está em uso por outro programa; "
                                                         "feche-o e tente de novo. Nada foi alterado.")
                                              .arg(path)));
        if ((rc & 0xFF) == SQLITE_NOTADB)
            throw std::runtime_error(
                utf8(QStringLiteral("\"%1\" não é um banco de dados; não foi substituído.").arg(path)));
        throw std::runtime_error(utf8(QStringLiteral("Não foi possível verificar \"%1\" antes de substituí-lo: %2")
                                          .arg(path, QString::fromUtf8(sqlite3_errmsg(db)))));
    };
    run("BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_schema; COMMIT;");
    run("PRAGMA journal_mode = DELETE");
}

// Forces a finished file to the disk before it is renamed into place.
void syncFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        throw std::runtime_error(utf8(QStringLiteral("Não foi possível gravar \"%1\" no disco.").arg(path)));
}

DemoSummary build(const QString& path, const Options& options)
{
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("plant generator: cannot create " + file.toStdString() + ": " + message);
    }
    try {
        exec(db, "PRAGMA page_size = 8192; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY; PRAGMA locking_mode = EXCLUSIVE;");
        createTables(db);
        exec(db, "BEGIN");
        DemoSummary summary = Generator(db, options).run();
        exec(db, "COMMIT");
        exec(db, "BEGIN");
        createIndexes(db);
        exec(db, "COMMIT");
        // Sampled statistics: enough for the planner, a fraction of a full pass on 1M rows.
        exec(db, "PRAGMA analysis_limit = 2000; ANALYZE");
        // A rollback journal: the plant opens read-only anywhere, a copy on read-only media
        // included.
        exec(db, "PRAGMA journal_mode = DELETE; PRAGMA locking_mode = NORMAL;");
        if (sqlite3_close(db) != SQLITE_OK)
            throw std::runtime_error("plant generator: cannot close " + file.toStdString());
        return summary;
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

}  // namespace

DemoSummary createDemoDatabase(const QString& path, const Options& options)
{
    if (options.scale < 1)
        throw std::runtime_error("plant generator: scale must be at least 1");
    // Only a regular file is replaced (a device or FIFO named as the plant is refused); a
    // link is followed and the plant it leads to is replaced.
    const QString real = platform::files::checkOutputTarget(path);
    const QFileInfo target(real);
    claimForReplacement(real);

    // Built beside the target under a hidden name and renamed over it only when complete:
    // a failed or interrupted build leaves the previous plant as it was.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                         + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36)
                         + QStringLiteral(".novo");
    const auto removeTemp = [&temp] {
        for (const QString& f :
             {temp, temp + QStringLiteral("-journal"), temp + QStringLiteral("-wal"), temp + QStringLiteral("-shm")})
            QFile::remove(f);
    };
    try {
        const DemoSummary summary = build(temp, options);
        syncFile(temp);
        // The build took a while: whoever opened the old plant meanwhile still counts.
        claimForReplacement(platform::files::checkOutputTarget(real));
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(real).constData()) != 0)
            throw std::runtime_error(utf8(QStringLiteral("Não foi possível colocar a nova planta em \"%1\": %2")
                                              .arg(path, platform::files::reasonText(errno))));
        // Logs of the old file must never meet the new one.
        for (const QString& f : {real + QStringLiteral("-wal"), real + QStringLiteral("-shm")})
            QFile::remove(f);
        return summary;
    } catch (...) {
        removeTemp();
        throw;
    }
}

}  // namespace plantdb
