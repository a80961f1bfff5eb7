#pragma once

#include "export/DatabaseTarget.h"
#include "platform/jet/Workspace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

// A text value cut to 255 characters, the most a text column of the file
// holds: the record it belongs to and its column.
struct CutValue {
    std::int64_t record; // an individual's number, or a family's in Familien
    std::string_view column;
    std::size_t limit = 255; // the characters it was cut to
};

// The Access database: a Jet 4 file with the table Genealogie and one row per
// individual (and Familien, one row per family, where the run writes
// families), added through the engine's table cursors. The file is written
// beside the output and put in its place at the end, also when the run ends
// early (error 70 "Abbrechen", a fatal error, a full disk): the rows added
// before stay, in a complete file. A run killed half-way leaves the old file
// or none.
class AccessTarget : public DatabaseTarget<jet::Workspace, jet::Database, jet::Recordset> {
public:
    explicit AccessTarget(std::string path);
    ~AccessTarget() override;

    void abandon() noexcept override;
    void discardEmpty() noexcept override;
    // Names each cut value to the host with the characters it was cut to;
    // ", N Werte auf 255 Zeichen gekürzt" for the completion text, or ", N
    // Werte gekürzt" where some were cut shorter (a row at the engine's row
    // size, a memo at the longest the format stores).
    std::string reportCutValues(ExportHost& host) const override;

    // The values cut so far: the first of them (up to cutValueLimit) and
    // their number.
    const std::vector<CutValue>& cutValues() const { return cuts; }
    std::int64_t cutCount() const { return cutTotal; }
    static constexpr std::size_t cutValueLimit = jet::Database::cutTextLimit;

private:
    jet::Database createDatabase(jet::Workspace& workspace) override;
    void dropUnready() noexcept override;
    void afterUpdate() override;
    static std::string_view columnName(const jet::CutText& cut);

    std::vector<CutValue> cuts;
    std::int64_t cutTotal = 0;
};

void Export_Access(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
