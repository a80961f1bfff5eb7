// ged-export: Quarnel's exports without a window, for batch work.

#include "TerminalHost.h"
#include "export/AccessExport.h"
#include "export/ExcelExport.h"
#include "export/SqliteExport.h"
#include "export/TextExport.h"
#include "runtime/RuntimeError.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quarnel;

namespace {

constexpr std::string_view usage =
    "Aufruf: ged-export [--format txt|mdb|sqlite|xls] [--fields 1,2,3,4,5,8] [--output DATEI]\n"
    "                  [--encoding ZEICHENSATZ] [--verbose] [--yes|--no] [--open]\n"
    "                  DATEI.ged\n"
    "\n"
    "Exportiert die Personen einer GEDCOM-Datei.\n"
    "  --format   txt: Text-Datei mit # als Trenner (Vorgabe), mdb: Access-Datenbank\n"
    "             (Access 2000-2003), sqlite: SQLite-Datenbank mit derselben Tabelle,\n"
    "             xls: Excel-Arbeitsmappe (Excel 97-2003)\n"
    "  --fields   die Felder 1 bis 12 wie im Fenster (Vorgabe 1,2,3,4,5,8):\n"
    "             1 GED-Index, 2 Name + Vorname, 3 Geburtsdatum und -ort,\n"
    "             4 Taufdatum und -ort, 5 Todesdatum und -Ort, 6 Beruf, 7 Geschlecht,\n"
    "             8 Familien-Index, 9 Anmerkungen, 10 Quellen (9 und 10 nicht bei xls),\n"
    "             11 Eltern: die Spalten Eltern (die Familien, in denen die Person Kind\n"
    "             ist), Vater und Mutter, 12 Familien: eine Zeile je Familie (Index,\n"
    "             Mann, Frau, Heiratsdatum, Heiratsort, Scheidungsdatum, Kinder) in\n"
    "             der Tabelle Familien (mdb, sqlite), dem Blatt Familien (xls) oder\n"
    "             der Datei DATEI-Familien.txt neben der Ausgabedatei (txt);\n"
    "             1 und 2 werden immer exportiert\n"
    "  --output   die Ausgabedatei (Vorgabe: der Name der GED-Datei mit der Endung\n"
    "             des Formats)\n"
    "  --encoding der Zeichensatz der GED-Datei, statt ihn zu erkennen: UTF-8,\n"
    "             UNICODE (UTF-16), ANSEL, ASCII, ANSI oder WINDOWS-1252, IBMPC oder\n"
    "             IBM DOS (Codepage 850), CP437, MACINTOSH, LATIN1 oder ISO-8859-1\n"
    "  --verbose  nennt den erkannten oder gewählten Zeichensatz (auf stderr)\n"
    "  --yes/--no die Antwort auf Fragen (ob eine vorhandene Datei ersetzt wird);\n"
    "             ohne sie wird am Terminal gefragt, ohne Terminal gilt Nein\n"
    "  --open     öffnet die gespeicherte Excel-Arbeitsmappe (sonst nie)\n"
    "  --help     diese Hilfe\n"
    "  --version  die Version von ged-export\n"
    "\n"
    "Exit-Status: 0 fertig, 1 Laufzeitfehler, keine Personen oder nicht exportiert,\n"
    "2 falscher Aufruf, 130/143 durch SIGINT/SIGTERM abgebrochen.\n";

struct Arguments {
    std::string format = "txt";
    std::string input;
    std::string output;
    std::optional<InputEncoding> encoding; // none: detected from the file
    TerminalHost::Options host;
};

struct UsageError {
    std::string message;
};

FieldSelection parseFields(std::string_view list) {
    FieldSelection fields;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        int box = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), box);
        if (ec != std::errc() || end != item.data() + item.size() || box < 1 || box > FieldSelection::BoxCount)
            throw UsageError{"Unbekanntes Feld: " + std::string(item)};
        fields.set(box);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return fields;
}

InputEncoding parseEncoding(const std::string& name) {
    auto encoding = encodingFromName(name);
    if (!encoding) throw UsageError{"Unbekannter Zeichensatz: " + name};
    return *encoding;
}

// The input name with the format's extension: familie.ged -> familie.txt.
std::string outputName(const std::string& input, const std::string& format) {
    std::size_t slash = input.find_last_of('/');
    std::size_t dot = input.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return input + "." + format;
    return input.substr(0, dot + 1) + format;
}

Arguments parse(int argc, char** argv) {
    Arguments a;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto valueOf = [&](std::size_t& i) {
        if (i + 1 >= args.size()) throw UsageError{std::string(args[i]) + " braucht einen Wert"};
        return std::string(args[++i]);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--format")
            a.format = valueOf(i);
        else if (arg == "--fields")
            a.host.fields = parseFields(valueOf(i));
        else if (arg == "--output")
            a.output = valueOf(i);
        else if (arg == "--encoding")
            a.encoding = parseEncoding(valueOf(i));
        else if (arg == "--verbose")
            a.host.verbose = true;
        else if (arg == "--yes")
            a.host.answer = true;
        else if (arg == "--no")
            a.host.answer = false;
        else if (arg == "--open")
            a.host.open = true;
        else if (arg.starts_with("-") && arg.size() > 1)
            throw UsageError{"Unbekannte Option: " + std::string(arg)};
        else if (a.input.empty())
            a.input = arg;
        else
            throw UsageError{"Nur eine GED-Datei"};
    }
    if (a.input.empty()) throw UsageError{"Keine GED-Datei angegeben"};
    if (a.format != "txt" && a.format != "mdb" && a.format != "sqlite" && a.format != "xls")
        throw UsageError{"Unbekanntes Format: " + a.format};
    // As in the window: id and name are always exported, and the workbook has
    // no notes or sources.
    a.host.fields.set(1);
    a.host.fields.set(2);
    if (a.format == "xls") {
        a.host.fields.set(9, false);
        a.host.fields.set(10, false);
    }
    if (a.output.empty()) a.output = outputName(a.input, a.format);
    return a;
}

RunOutcome runFormat(const Arguments& a, TerminalHost& host) {
    ExportPaths paths{a.input, a.output, a.encoding};
    if (a.format == "txt") {
        TextTarget target(paths.ExportFilePath);
        return runExport(host, paths, target);
    }
    if (a.format == "mdb") {
        AccessTarget target(paths.ExportFilePath);
        return runExport(host, paths, target);
    }
    if (a.format == "sqlite") {
        SqliteTarget target(paths.ExportFilePath);
        return runExport(host, paths, target);
    }
    if (a.format == "xls") {
        auto target = excelTarget(host, paths.ExportFilePath);
        return runExport(host, paths, *target);
    }
    std::fprintf(stderr, "ged-export: das Format %s ist noch nicht gebaut\n", a.format.c_str());
    return RunOutcome::NotRun;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage.data(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("ged-export " QUARNEL_VERSION "\n", stdout);
            return 0;
        }
    }
    Arguments args;
    try {
        args = parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ged-export: %s\n\n%s", e.message.c_str(), usage.data());
        return 2;
    }
    // A reader of the output that has gone (ged-export … | head) is no reason
    // to lose the export: a failed write to the terminal ends nothing.
    std::signal(SIGPIPE, SIG_IGN);
    TerminalHost::catchStopSignals();
    TerminalHost host(args.host, stdout, stderr, stdin);
    RunOutcome outcome = runFormat(args, host);
    if (int signal = TerminalHost::stopSignal()) {
        std::fprintf(stderr, "ged-export: durch %s abgebrochen, wie mit „Abbrechen“\n",
                     signal == SIGINT ? "SIGINT (Strg+C)" : "SIGTERM");
        return 128 + signal;
    }
    return outcome == RunOutcome::Completed ? 0 : 1;
}
