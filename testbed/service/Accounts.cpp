#include "Accounts.h"

#include <random>
#include <stdexcept>

const char kDemoAccount[] = "demo";
const char kDemoDigest[] = "E10ADC3949BA59ABBE56E057F20F883E";

namespace {

const char kDemoEnterprise[] = "演示企业";

// One prepared statement with its values bound as values, never spliced into the SQL.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("accounts: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return sqlite3_step(m_stmt); }
    std::string Text(int column) {
        const unsigned char* text = sqlite3_column_text(m_stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_stmt, column))
                    : "";
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

std::string NewSession() {
    static std::random_device source;
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += kHex[source() % 16];
    return id;
}

}  // namespace

Accounts::Accounts(const std::string& path) {
    if (sqlite3_open(path.empty() ? ":memory:" : path.c_str(), &m_db) != SQLITE_OK) {
        std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("accounts: cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(m_db, 2000);
    Exec(
        "CREATE TABLE IF NOT EXISTS accounts (name TEXT PRIMARY KEY, digest TEXT NOT NULL, "
        "enterprise TEXT NOT NULL)");
    Exec("CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, name TEXT NOT NULL)");
    Statement count(m_db, "SELECT COUNT(*) FROM accounts");
    if (count.Step() == SQLITE_ROW && count.Text(0) == "0") Put(kDemoAccount, kDemoDigest, kDemoEnterprise);
}

Accounts::~Accounts() {
    sqlite3_close(m_db);
}

void Accounts::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("accounts: " + why);
    }
}

bool Accounts::Put(const std::string& name, const std::string& digest, const std::string& enterprise) {
    std::lock_guard<std::mutex> hold(m_lock);
    Statement put(m_db, "INSERT OR REPLACE INTO accounts (name, digest, enterprise) VALUES (?1, ?2, ?3)");
    return put.Bind(1, name).Bind(2, digest).Bind(3, enterprise).Step() == SQLITE_DONE;
}

bool Accounts::Login(const std::string& name, const std::string& digest, std::string& enterprise,
                     std::string& session) {
    std::lock_guard<std::mutex> hold(m_lock);
    Statement find(m_db, "SELECT enterprise FROM accounts WHERE name = ?1 AND digest = ?2");
    if (find.Bind(1, name).Bind(2, digest).Step() != SQLITE_ROW) return false;
    enterprise = find.Text(0);
    session = NewSession();
    Statement keep(m_db, "INSERT INTO sessions (id, name) VALUES (?1, ?2)");
    return keep.Bind(1, session).Bind(2, name).Step() == SQLITE_DONE;
}

bool Accounts::Register(const std::string& name, const std::string& digest, const std::string& enterprise) {
    std::lock_guard<std::mutex> hold(m_lock);
    Statement add(m_db, "INSERT OR IGNORE INTO accounts (name, digest, enterprise) VALUES (?1, ?2, ?3)");
    if (add.Bind(1, name).Bind(2, digest).Bind(3, enterprise).Step() != SQLITE_DONE) return false;
    return sqlite3_changes(m_db) == 1;
}

bool Accounts::SessionAccount(const std::string& session, std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    Statement find(m_db, "SELECT name FROM sessions WHERE id = ?1");
    if (find.Bind(1, session).Step() != SQLITE_ROW) return false;
    name = find.Text(0);
    return true;
}

void Accounts::EndSession(const std::string& session) {
    std::lock_guard<std::mutex> hold(m_lock);
    Statement end(m_db, "DELETE FROM sessions WHERE id = ?1");
    end.Bind(1, session).Step();
}
