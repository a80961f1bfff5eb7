// ged-export: Quarnel's exports without a window, for batch work.

#include "TerminalHost.h"
#include "export/AccessExport.h"
#include "export/BoxesNotWritten.h"
#include "export/CsvExport.h"
#include "export/ExcelExport.h"
#include "export/SqliteExport.h"
#include "export/TextExport.h"
#include "export/XlsxExport.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

using namespace quarnel;

namespace {

constexpr std::string_view usage =
    "Aufruf: ged-export [--format txt|csv|mdb|sqlite|xls|xlsx] [--fields 1,2,3,4,5,8]\n"
    "                  [--output DATEI] [--separator ;|,] [--encoding ZEICHENSATZ]\n"
    "                  [--verbose] [--yes|--no|--append] [--open] DATEI.ged\n"
    "\n"
    "Exportiert die Personen einer GEDCOM-Datei.\n"
    "  --format   txt: Text-Datei mit # als Trenner (Vorgabe), csv: CSV-Datei\n"
    "             (UTF-8, ; als Trenner, für Excel), mdb: Access-Datenbank\n"
    "             (Access 2000-2003), sqlite: SQLite-Datenbank mit derselben Tabelle,\n"
    "             xls: Excel-Arbeitsmappe (Excel 97-2003), xlsx: Excel-Arbeitsmappe\n"
    "             (Excel 2007 und neuer)\n"
    "  --fields   die Felder 1 bis 12 wie im Fenster (Vorgabe 1,2,3,4,5,8):\n"
    "             1 GED-Index, 2 Name + Vorname, 3 Geburtsdatum und -ort,\n"
    "             4 Taufdatum und -ort, 5 Todesdatum und -Ort, 6 Beruf, 7 Geschlecht,\n"
    "             8 Familien-Index, 9 Anmerkungen, 10 Quellen (9 und 10 nicht bei xls),\n"
    "             11 Eltern: die Spalten Eltern (die Familien, in denen die Person Kind\n"
    "             ist), Vater und Mutter, 12 Familien: eine Zeile je Familie (Index,\n"
    "             Mann, Frau, Heiratsdatum, Heiratsort, Scheidungsdatum, Kinder) in\n"
    "             der Tabelle Familien (mdb, sqlite), dem Blatt Familien (xls, xlsx)\n"
    "             oder der Datei DATEI-Familien.txt bzw. DATEI-Familien.csv neben\n"
    "             der Ausgabedatei (txt, csv);\n"
    "             1 und 2 werden immer exportiert\n"
    "  --output   die Ausgabedatei (Vorgabe: der Name der GED-Datei mit der Endung\n"
    "             des Formats)\n"
    "  --separator der Trenner der CSV-Datei: ; (Vorgabe, für das deutsche Excel)\n"
    "             oder , (für andere Programme)\n"
    "  --encoding der Zeichensatz der GED-Datei, statt ihn zu erkennen: UTF-8,\n"
    "             UNICODE (UTF-16), ANSEL, ASCII, ANSI oder WINDOWS-1252, IBMPC oder\n"
    "             IBM DOS (Codepage 850), CP437, MACINTOSH, LATIN1 oder ISO-8859-1\n"
    "  --verbose  nennt den erkannten oder gewählten Zeichensatz (auf stderr)\n"
    "  --yes      eine vorhandene Ausgabedatei wird ersetzt\n"
    "  --no       eine vorhandene Ausgabedatei bleibt, wie sie ist: nichts wird\n"
    "             exportiert (Nein, dann Abbrechen)\n"
    "  --append   die Daten werden an eine vorhandene Text-Datei angehängt (Nein,\n"
    "             dann OK; nur txt); ohne --yes, --no und --append wird am Terminal\n"
    "             gefragt, ohne Terminal gilt --no\n"
    "  --open     öffnet die gespeicherte Excel-Arbeitsmappe (sonst nie)\n"
    "  --help     diese Hilfe\n"
    "  --version  die Version von ged-export\n"
    "\n"
    "Exit-Status: 0 fertig, 1 Laufzeitfehler, keine Personen oder nicht exportiert,\n"
    "2 falscher Aufruf, 130/143 durch SIGINT/SIGTERM abgebrochen.\n";

constexpr std::array<std::string_view, 6> formats{"txt", "csv", "mdb", "sqlite", "xls", "xlsx"};

struct Arguments {
    std::string format = "txt";
    std::string input;
    std::string output;
    char separator = CsvTarget::DefaultSeparator;
    std::optional<InputEncoding> encoding; // none: detected from the file
    TerminalHost::Options host;
};

struct UsageError {
    std::string message;
};

using Answer = TerminalHost::Options::Answer;

// "1,2,9": every item a box number; an empty list or item ("", "1,") is a
// slip of the pen, not a choice of the default fields.
FieldSelection parseFields(std::string_view list) {
    FieldSelection fields;
    if (list.empty()) throw UsageError{"--fields braucht mindestens ein Feld"};
    for (;;) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        if (item.empty()) throw UsageError{"--fields: ein leerer Eintrag"};
        int box = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), box);
        if (ec != std::errc() || end != item.data() + item.size() || box < 1 || box > FieldSelection::BoxCount)
            throw UsageError{"Unbekanntes Feld: " + std::string(item)};
        fields.set(box);
        if (comma == std::string_view::npos) return fields;
        list = list.substr(comma + 1);
    }
}

// The separators that no field guard or quoting rule of CSV conflicts with.
char parseSeparator(const std::string& text) {
    if (text != ";" && text != ",")
        throw UsageError{"Unbekannter Trenner: " + text + " (; oder ,)"};
    return text[0];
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
        else if (arg == "--output") {
            a.output = valueOf(i);
            if (a.output.empty()) throw UsageError{"--output braucht einen Dateinamen"};
        } else if (arg == "--separator")
            a.separator = parseSeparator(valueOf(i));
        else if (arg == "--encoding")
            a.encoding = parseEncoding(valueOf(i));
        else if (arg == "--verbose")
            a.host.verbose = true;
        else if (arg == "--yes")
            a.host.answer = Answer::Yes;
        else if (arg == "--no")
            a.host.answer = Answer::No;
        else if (arg == "--append")
            a.host.answer = Answer::Append;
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
    if (std::find(formats.begin(), formats.end(), a.format) == formats.end())
        throw UsageError{"Unbekanntes Format: " + a.format};
    // As in the window: id and name are always exported, and the .xls
    // workbook has no notes or sources.
    a.host.fields.set(1);
    a.host.fields.set(2);
    const FieldSelection notWritten = boxesNotWritten(a.format);
    for (int box = 1; box <= FieldSelection::BoxCount; ++box)
        if (notWritten.has(box)) a.host.fields.set(box, false);
    if (a.output.empty()) {
        // The default sits beside the input, which only a file has: next to
        // /dev/stdin or a FIFO it would be a name nobody looks for.
        struct stat st {};
        bool device = a.input.starts_with("/dev/") || a.input.starts_with("/proc/");
        if (device || (::stat(a.input.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
            throw UsageError{"Die Eingabe " + a.input + " ist keine Datei: bitte --output angeben"};
        a.output = outputName(a.input, a.format);
    }
    return a;
}

std::unique_ptr<ExportTarget> makeTarget(const Arguments& a, TerminalHost& host) {
    if (a.format == "txt") return std::make_unique<TextTarget>(a.output);
    if (a.format == "mdb") return std::make_unique<AccessTarget>(a.output);
    if (a.format == "sqlite") return std::make_unique<SqliteTarget>(a.output);
    if (a.format == "xls") return excelTarget(host, a.output);
    if (a.format == "xlsx") return std::make_unique<XlsxTarget>(a.output);
    if (a.format == "csv") return std::make_unique<CsvTarget>(a.output, a.separator);
    return nullptr;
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
    // Past a file-size limit (ulimit -f) the write fails with EFBIG, which
    // the run handles as a full disk, whole lines kept; the signal would kill
    // it with a torn line and no message.
    std::signal(SIGXFSZ, SIG_IGN);
    TerminalHost::catchStopSignals();
    TerminalHost host(args.host, stdout, stderr, stdin);
    std::unique_ptr<ExportTarget> target = makeTarget(args, host);
    if (!target) {
        std::fprintf(stderr, "ged-export: das Format %s ist noch nicht gebaut\n",
                     args.format.c_str());
        return 1;
    }
    // A database or a workbook is never continued: its OK replaces the file,
    // which --append must not do unasked.
    if (args.host.answer == Answer::Append && !target->appendsAfterNo()) {
        std::fprintf(stderr,
                     "ged-export: --append gilt nur für Formate, an die angehängt wird "
                     "(txt), nicht für %s\n\n%s",
                     args.format.c_str(), usage.data());
        return 2;
    }
    RunOutcome outcome = runExport(host, {args.input, args.output, args.encoding}, *target);
    int signal = TerminalHost::stopSignal();
    int status = TerminalHost::exitStatus(outcome, signal);
    if (signal && status == 128 + signal) {
        std::fprintf(stderr, "ged-export: durch %s abgebrochen, wie mit „Abbrechen“\n",
                     signal == SIGINT ? "SIGINT (Strg+C)" : "SIGTERM");
        return status;
    }
    if (outcome == RunOutcome::NotRun)
        std::fprintf(stderr,
                     "ged-export: nichts exportiert, die vorhandene Datei bleibt, wie sie "
                     "ist („%s“)\n",
                     args.output.c_str());
    return status;
}
