// The demo service's accounts and sessions, kept in an SQLite database so that they survive a
// restart of the service. Passwords are kept as the digest the client sends.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>

class Accounts {
public:
    // Opens (creating when missing) the database at path, or an in-memory one for "", and
    // seeds the demo account when it has no accounts yet. Throws std::runtime_error.
    explicit Accounts(const std::string& path);
    ~Accounts();
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    // Adds or replaces an account. False when the database refuses.
    bool Put(const std::string& name, const std::string& digest, const std::string& enterprise);
    // True, with the enterprise's name and a new session, when name and digest match an account.
    bool Login(const std::string& name, const std::string& digest, std::string& enterprise,
               std::string& session);
    // Creates an account; false when the name is taken or the database refuses.
    bool Register(const std::string& name, const std::string& digest, const std::string& enterprise);
    // The account a live session belongs to; false for an unknown or ended session.
    bool SessionAccount(const std::string& session, std::string& name);
    // Ends a session; later pages with it show the visitor as logged out.
    void EndSession(const std::string& session);

private:
    void Exec(const char* sql);
    std::mutex m_lock;
    sqlite3* m_db = nullptr;
};

// The demo account every new database starts with: "demo" with the password "123456".
extern const char kDemoAccount[];
extern const char kDemoDigest[];
