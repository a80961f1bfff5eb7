// Writes a deterministic GEDCOM file of N individuals with every tag Quarnel
// reads, for benchmarks: gen_gedcom N [--shared] > file.ged
//
// Every fourth individual has a multi-line note (one in eight of them written
// as HTML, as MyHeritage does), every third a source, every fifth a source
// cited under its birth; names and places carry umlauts; dates come in the
// forms real files use. With
// --shared the notes and sources are records of their own after the
// families, as most genealogy programs write them: each note belongs to one
// individual, the 500 sources are cited by many, with a page.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const givenNames[] = {"Johann Georg", "Anna Maria", "Friedrich", "Käthe", "Elisabeth",
                                  "Wilhelm", "Margarethe", "Heinrich", "Sophie", "Karl"};
const char* const surnames[] = {"Müller", "Schäfer", "Groß", "Weiß", "Schmidt",
                                "Köhler", "Bäcker", "Meier", "Hoffmann", "Jäger"};
const char* const places[] = {"Köln", "Düsseldorf", "Würzburg", "München", "Hamburg-Altona",
                              "Bonn", "Lübeck", "Nürnberg", "Görlitz", "Münster"};
const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A small linear congruential generator: the same file on every machine.
unsigned next(unsigned long long& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
}

} // namespace

int main(int argc, char** argv) {
    const bool shared = argc == 3 && std::string(argv[2]) == "--shared";
    if (argc != 2 && !shared) {
        std::fputs("Aufruf: gen_gedcom ANZAHL [--shared]\n", stderr);
        return 2;
    }
    long n = std::atol(argv[1]);
    constexpr unsigned sources = 500;
    unsigned long long state = 42;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::printf("0 HEAD\n1 SOUR gen_gedcom\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n"
                "1 CHAR UTF-8\n0 @SUB1@ SUBM\n1 NAME Benchmark\n");
    for (long i = 1; i <= n; ++i) {
        unsigned r = next(state);
        int year = 1700 + static_cast<int>(r % 250);
        std::printf("0 @I%ld@ INDI\n1 NAME %s /%s/\n1 SEX %c\n", i, givenNames[r % 10],
                    surnames[(r >> 4) % 10], (r & 1) ? 'M' : 'F');
        std::printf("1 BIRT\n2 DATE %u %s %d\n2 PLAC %s\n", 1 + (r >> 8) % 28,
                    months[(r >> 12) % 12], year, places[(r >> 16) % 10]);
        if (r % 5 == 1 && shared)
            std::printf("2 SOUR @S%u@\n3 PAGE Taufen %d\n3 QUAY 2\n", (r >> 3) % sources, year);
        else if (r % 5 == 1)
            std::printf("2 SOUR Taufbuch %s\n3 CONT %d\n", places[(r >> 21) % 10], year);
        if (r % 2 == 0)
            std::printf("1 CHR\n2 DATE %02u.%02u.%d\n2 PLAC %s\n", 1 + (r >> 9) % 28,
                        1 + (r >> 13) % 12, year, places[(r >> 17) % 10]);
        if (r % 3 != 0)
            std::printf("1 DEAT\n2 DATE ABT %d\n2 PLAC %s\n", year + 60, places[(r >> 18) % 10]);
        std::printf("1 OCCU Bäckermeister\n1 FAMS @F%ld@\n1 FAMC @F%ld@\n", (i + 1) / 2, i / 2 + 1);
        // Some are adopted into a second family as well.
        if (r % 7 == 0 && i / 2 + 2 <= n / 2)
            std::printf("1 FAMC @F%ld@\n2 PEDI adopted\n", i / 2 + 2);
        if (r % 4 == 0 && shared)
            std::printf("1 NOTE @N%ld@\n", i);
        else if (r % 32 == 0)
            std::printf("1 NOTE <p>Übernahm die <b>Bäckerei</b> seines Vaters in der\n2 CONC  "
                        "Severinstraße</p><p>und führte sie&nbsp;bis zu seinem Tod.</p>\n");
        else if (r % 4 == 0)
            std::printf("1 NOTE Übernahm die Bäckerei seines Vaters in der\n2 CONC  Severinstraße"
                        "\n2 CONT und führte sie bis zu seinem Tod.\n");
        if (r % 3 == 0 && shared)
            std::printf("1 SOUR @S%u@\n2 PAGE Taufen %d\n", r % sources, year);
        else if (r % 3 == 0)
            std::printf("1 SOUR Kirchenbuch %s, Taufen %d\n", places[(r >> 20) % 10], year);
        std::printf("1 CHAN\n2 DATE 1 JAN 2000\n");
    }
    for (long f = 1; f <= n / 2; ++f) {
        std::printf("0 @F%ld@ FAM\n1 HUSB @I%ld@\n1 WIFE @I%ld@\n1 MARR\n2 DATE 1 MAY 1800\n", f,
                    2 * f - 1, 2 * f);
        // The children whose FAMC names this family.
        for (long child = 2 * f - 2; child <= 2 * f - 1 && child <= n; ++child)
            if (child >= 1) std::printf("1 CHIL @I%ld@\n", child);
    }
    if (shared) {
        // The same numbers again, to know which individuals have a note.
        state = 42;
        for (long i = 1; i <= n; ++i)
            if (next(state) % 4 == 0)
                std::printf("0 @N%ld@ NOTE Übernahm die Bäckerei seines Vaters in der\n1 CONC  "
                            "Severinstraße\n1 CONT und führte sie bis zu seinem Tod.\n",
                            i);
        for (unsigned s = 0; s < sources; ++s)
            std::printf("0 @S%u@ SOUR\n1 TITL Kirchenbuch %s, Band %u\n1 AUTH Pfarramt\n", s,
                        places[s % 10], s);
    }
    std::printf("0 TRLR\n");
    return 0;
}
