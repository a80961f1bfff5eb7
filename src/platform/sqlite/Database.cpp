#include "platform/sqlite/Database.h"

#include "platform/sqlite/SqliteError.h"
#include "platform/sqlite/TableSql.h"

#include <sqlite3.h>

namespace quarnel::sqlite {

namespace {
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
} // namespace

void Database::CloseConnection::operator()(sqlite3* connection) const {
    // _v2: a statement still open keeps the connection alive until it is
    // finalized instead of failing the close.
    sqlite3_close_v2(connection);
}

Database::Database(sqlite3* connection, std::string path)
    : dao::Database(std::move(path)), connection(connection) {}

sqlite3* Database::handle() const {
    if (!connection) throw dao::engineError(dao::err::ObjectClosed, "Database");
    return connection.get();
}

void Database::execute(const char* sql) {
    sqlite3* db = handle();
    // Statement by statement rather than sqlite3_exec, which forgets the
    // operating system's errno of a failure on its way out.
    while (*sql != '\0') {
        sqlite3_stmt* prepared = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &prepared, &sql);
        if (rc != SQLITE_OK) throw engineError(db, rc, filePath);
        Statement statement(prepared, &sqlite3_finalize);
        if (!statement) continue; // blanks after the last statement
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) throw engineError(db, rc, filePath);
    }
}

namespace {

Statement prepare(sqlite3* db, const std::string& sql, const std::string& path) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) throw engineError(db, rc, path);
    return Statement(statement, &sqlite3_finalize);
}

struct Column {
    std::string name;
    bool numeric;
};

// The columns of `table` in their order, read through a bound parameter.
std::vector<Column> columnsOf(sqlite3* db, std::string_view table, const std::string& path) {
    Statement info = prepare(db, "SELECT name, type FROM pragma_table_info(?1)", path);
    sqlite3_bind_text(info.get(), 1, table.data(), static_cast<int>(table.size()),
                      SQLITE_TRANSIENT);
    std::vector<Column> columns;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        auto text = [&](int i) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), i)));
        };
        columns.push_back({text(0), text(1) == "INTEGER"});
    }
    if (rc != SQLITE_DONE) throw engineError(db, rc, path);
    return columns;
}

std::string insertSql(std::string_view table, const std::vector<Column>& columns) {
    std::string names, parameters;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + quoteIdentifier(columns[i].name);
        parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    return "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") VALUES (" + parameters + ")";
}

} // namespace

void Database::createTable(const dao::TableDef& table) {
    if (!columnsOf(handle(), table.Name, filePath).empty())
        throw dao::engineError(dao::err::TableExists, table.Name);
    execute(createTableSql(table).c_str());
}

Recordset Database::OpenRecordset(std::string_view name) {
    sqlite3* db = handle();
    std::vector<Column> columns = columnsOf(db, name, filePath);
    if (columns.empty()) throw dao::engineError(dao::err::TableNotFound, name);
    Statement insert = prepare(db, insertSql(name, columns), filePath);
    std::vector<dao::RecordsetField> fields;
    for (const Column& column : columns)
        fields.push_back({column.name, dao::FieldValue(column.numeric)});
    return Recordset(db, std::string(name), std::move(fields), insert.release());
}

void Database::BeginTrans() {
    execute("BEGIN");
}

void Database::CommitTrans() {
    if (!inTransaction()) throw dao::engineError(dao::err::NoTransaction, filePath);
    execute("COMMIT");
}

void Database::Rollback() {
    if (!inTransaction()) throw dao::engineError(dao::err::NoTransaction, filePath);
    execute("ROLLBACK");
}

bool Database::inTransaction() const {
    return connection && sqlite3_get_autocommit(connection.get()) == 0;
}

void Database::Close() {
    connection.reset();
}

} // namespace quarnel::sqlite
