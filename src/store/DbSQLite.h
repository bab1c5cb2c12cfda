// SPDX-License-Identifier: GPL-3.0-or-later
// A thin layer over the SQLite C library: one connection, and prepared statements
// with their result cursor. Stepping errors are told to the person at once through
// the host; callers see only an empty result.
#pragma once

#include "seams/Host.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace valkoran {

class CSqlStatement {
public:
    CSqlStatement(sqlite3* db, const std::string& sql, Host& host);
    virtual ~CSqlStatement();
    CSqlStatement(const CSqlStatement&) = delete;
    CSqlStatement& operator=(const CSqlStatement&) = delete;

    bool prepared() const { return stmt_ != nullptr; }
    // Binds a text to parameter `index` (1-based); text from outside is never part
    // of the SQL itself.
    bool Bind(int index, const std::string& text);
    // One step of the query: true while a row is current.
    bool NextRow();
    int ColumnCount() const;
    int ValueInt(int column) const;
    // The column's text; valid until the next ValueText on this statement.
    const std::string& ValueText(int column);

private:
    sqlite3_stmt* stmt_ = nullptr;
    Host& host_;
    std::string scratch_;
};

class CDbSQLite {
public:
    explicit CDbSQLite(Host& host) : host_(host) {}
    virtual ~CDbSQLite();
    CDbSQLite(const CDbSQLite&) = delete;
    CDbSQLite& operator=(const CDbSQLite&) = delete;

    // Opens the file read-only (the program never changes its database); an open
    // connection is closed first.
    bool Open(const std::string& path);
    // A new statement owned by the caller; its handle is null when the SQL did not prepare.
    CSqlStatement* Prepare(const std::string& sql);
    const std::string& path() const { return path_; }

private:
    void Close();

    sqlite3* db_ = nullptr;
    std::string path_;
    Host& host_;
};

} // namespace valkoran
