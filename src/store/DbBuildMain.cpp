// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the program's database file from its SQL text.
//   db-build SQLFILE DBFILE
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: db-build SQLFILE DBFILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream sql;
    sql << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "db-build: cannot read %s\n", argv[1]);
        return 1;
    }
    std::remove(argv[2]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        std::fprintf(stderr, "db-build: cannot create %s\n", argv[2]);
        return 1;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, ("BEGIN;" + sql.str() + "COMMIT;").c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) std::fprintf(stderr, "db-build: %s\n", error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) std::remove(argv[2]);
    return rc == SQLITE_OK ? 0 : 1;
}
