// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DbSQLite.h"

#include <sqlite3.h>

namespace valkoran {

CSqlStatement::CSqlStatement(sqlite3* db, const std::string& sql, Host& host) : host_(host)
{
    if (db && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

CSqlStatement::~CSqlStatement()
{
    if (stmt_) sqlite3_finalize(stmt_);
}

bool CSqlStatement::Bind(int index, const std::string& text)
{
    return stmt_ && sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool CSqlStatement::NextRow()
{
    // A statement that did not prepare is stepped like the library would answer it.
    const int rc = stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
    switch (rc) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: sqlite3_reset(stmt_); return false;
    case SQLITE_MISUSE: host_.message("CSqlStatement::NextRow SQLITE_MISUSE"); return false;
    case SQLITE_BUSY: host_.message("CSqlStatement::NextRow SQLITE_BUSY"); return false;
    case SQLITE_ERROR: host_.message("CSqlStatement::NextRow SQLITE_ERROR"); return false;
    default: host_.message(""); return false;
    }
}

int CSqlStatement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

int CSqlStatement::ValueInt(int column) const { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }

const std::string& CSqlStatement::ValueText(int column)
{
    const unsigned char* text = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    scratch_ = text ? reinterpret_cast<const char*>(text) : "";
    return scratch_;
}

CDbSQLite::~CDbSQLite() { Close(); }

void CDbSQLite::Close()
{
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool CDbSQLite::Open(const std::string& path)
{
    Close();
    path_ = path;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        Close();
        return false;
    }
    return true;
}

CSqlStatement* CDbSQLite::Prepare(const std::string& sql) { return new CSqlStatement(db_, sql, host_); }

} // namespace valkoran
