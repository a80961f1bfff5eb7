#pragma once

#include "FamilyRecord.h"
#include "GEDRecord.h"
#include "GedLine.h"
#include "runtime/TextArena.h"

#include <cstdint>
#include <string_view>

namespace quarnel {

class BlockLines;
class SharedTexts;

// What the scanner hands on: it knows nothing of export targets.
class RecordHandler {
public:
    virtual ~RecordHandler() = default;
    // At the first individual (or family, where families are handed on),
    // before any of them is handed on.
    virtual void firstRecord() = 0;
    // A finished record, numbered from 1. `last` is true for the record that
    // was still pending at the end of the input. Its views stay valid until
    // the scanner is fed again, unless the scanner was given a place for its
    // texts (see RecordScanner); a handler that keeps the record beyond
    // that keeps a copy (copyOf).
    virtual void record(RecordView& record, std::int32_t number, bool last) = 0;
    // Where the scanner builds the next record: a handler that keeps
    // records returns its own place for each; nullptr means the scanner's.
    virtual RecordView* recordToFill() { return nullptr; }
    // A finished family record, in file order, where the scanner was asked
    // for them; its views stay valid as a record's do.
    virtual void family(FamilyView& /*family*/) {}
};

// What the scanner gathers of the family tree, beyond an individual's own
// fields; nothing unless asked, so that an export without it pays nothing.
struct FamilyChoice {
    // Eltern of each individual, and Vater and Mutter where the scanner is
    // given an index of the family records (SharedTexts).
    bool parents = false;
    // Each family record handed on (RecordHandler::family).
    bool families = false;
};

// Turns GEDCOM lines into one record per individual.
//
// An individual starts at every level-0 line whose tag is INDI and runs up to
// the next level-0 line of any kind; what follows a family, source, note or
// other level-0 record changes nothing. Within an individual:
//   1 NAME   Vorname = text before the first /, Nachname = text between the
//            first and the next / (to the end without a second /), trimmed;
//            "/Surname/ Given" gives the text after the surname as Vorname.
//            The first NAME that gives a name counts, later ones (aliases,
//            married names) change nothing; a NAME without / takes what its
//            2 GIVN and 2 SURN say where it has a SURN or no value of its own
//            (else it is the given name as written)
//   1 BIRT, 1 CHR…, 1 BAPM, 1 DEAT   open an event; its 2 DATE and 2 PLAC
//            lines fill the event's date (normalised) and place, in any
//            order; a later event of the same kind only fills what the first
//            left empty
//   1 OCCU   Beruf;  1 FAMS  Family = the id between the @ signs; several
//            distinct ones are joined by "; "
//   1 SEX    "Männlich"/"Weiblich"/"Unbekannt" by the last character
//   1 NOTE, 1 SNOTE, 1 SOUR   Notiz, Quelle; a second one is appended after
//            "; "; 2 CONC appends its value as it stands, 2 CONT a blank and
//            its value. A pointer ("@N4@") takes its record's text (see
//            SharedTexts), a 2 PAGE under a cited source follows after ", ";
//            a pointer to no record stays as written, one to a record
//            without text and @VOID@ give nothing
//   n SOUR   at any level below 1 (under a NAME, an event, a note…): a
//            citation like 1 SOUR, with its n+1 CONC, CONT and PAGE
//   1 FAMC   (asked for parents) Eltern = the family ids, each once, joined by
//            "; "; the parents' family is the first FAMC whose 2 PEDI is
//            "birth" or absent, else the first FAMC: its 1 HUSB and 1 WIFE,
//            read through the index, are Vater and Mutter
// Each note and each citation is one piece of its field: an empty one adds
// nothing, one written as HTML is taken as text (see HtmlText), and in
// Quelle a citation given before (with the same page) is not repeated.
// A family (asked for families) starts at a level-0 line whose tag is FAM:
//   1 HUSB, 1 WIFE   Mann, Frau = the first one's id
//   1 CHIL   Kinder = every child's id, each once, joined by "; "
//   1 MARR, 1 DIV    open the marriage or divorce; their 2 DATE (normalised)
//            and the marriage's 2 PLAC fill what an earlier one left empty
// A pointer to a record the file lacks stays as written (its id); @VOID@
// gives nothing.
// Every level-1 line closes the event, name, note or source before it; other
// lines of level 3 and deeper, and unknown tags, change nothing. Leading and
// trailing blanks and tabs of a value do not count. Tags are compared
// by their first letters in any case ("1 CHRA" counts as "1 CHR"). A value
// that starts with "@@" stands for one "@".
class RecordScanner {
public:
    // withNotesAndSources false: NOTE, SOUR, CONC and CONT lines are ignored.
    // `texts`: where the texts of every record go that are not taken from
    // the block that lines() reads (dates, joined notes, decoded lines); its
    // owner decides when they go. Without it the scanner keeps them itself,
    // each record's until the next record starts. `shared`: the note and
    // source records pointers are resolved from; without it they stay as
    // written.
    // `families`: what of the family tree is gathered; Vater and Mutter are
    // read from `shared`, which then indexes the family records too.
    explicit RecordScanner(RecordHandler& handler, bool withNotesAndSources = true,
                           TextArena* texts = nullptr, const SharedTexts* shared = nullptr,
                           FamilyChoice families = {});

    // Feeds one line (without its line end): a record start runs
    // BeginRecord, any other line ApplyLine.
    void line(std::string_view line);
    // Feeds every line of a block. Values that stand in the block as they
    // are become views of it: the block must outlive the records.
    void lines(BlockLines& lines);
    // At the end of the input: hands on the record still pending.
    void finish();

    // True for a level-0 line whose tag is INDI ("0 @I1@ INDI", "0 @P3@ indi").
    static bool IsRecordStart(std::string_view line);
    void BeginRecord(std::string_view line);
    void ApplyLine(std::string_view line);

    // Whether the line that starts with `head` would be needed whole if it
    // came next: false for a line that only its level and tag are taken
    // from (level 3 and deeper, unknown tags, a value outside the event,
    // name, note or source that takes it, any line outside an individual).
    // A reader may hand on only the head of such a line. A head that does
    // not show its tag whole, and a line that is not GEDCOM at all, count as
    // needed.
    bool needsWhole(std::string_view head) const;

    // Notiz and Quelle are held up to the length of the longest line:
    // beyond it a text is cut, and the record says so (NotizCut, QuelleCut).
    static constexpr std::size_t maxTextLength = 64u << 20;

    std::int32_t RecordCount() const { return RecordCount_; }
    const RecordView& pending() const { return *record_; }

private:
    void take(std::string_view line);
    void beginRecord(std::string_view id);
    void apply(const GedLine& g);
    bool usesLevelOne(const GedLine& g) const;
    bool usesLevelTwo(const GedLine& g) const;
    bool usesInCitation(const GedLine& g) const;
    void handOn(std::int32_t number, bool last);
    bool applyCommonLine(std::string_view line);
    void applyLevelOne(const GedLine& g);
    void applyLevelTwo(const GedLine& g);
    void name(std::string_view value);
    void occupation(std::string_view value);
    void family(std::string_view value);
    void sex(std::string_view value);
    void childOf(std::string_view value);
    [[gnu::noinline]] void pedigree(std::string_view value);
    void parents();
    void beginFamily(std::string_view id);
    [[gnu::noinline]] void familyLine(std::string_view line);
    void applyFamily(const GedLine& g);
    void spouse(std::string_view& field, std::string_view value);
    void endFamily();
    TextArena& familyTexts() { return texts_ == &ownTexts_ ? ownFamilyTexts_ : *texts_; }
    void note(std::string_view value);
    void source(std::string_view value);
    // Lines most individuals do not have are kept out of the line loop.
    [[gnu::noinline]] bool addText(std::string_view& field, std::size_t& from, bool distinct,
                                   std::string_view value);
    void beginPiece(std::string_view& field, std::size_t& from, bool distinct,
                    std::string_view text, bool stored);
    [[gnu::noinline]] void closePiece(std::string_view& field, std::size_t from, bool distinct);
    void addDistinct(std::string_view& field, std::string_view value);
    [[gnu::noinline]] void addAnother(std::string_view& field, std::string_view value);
    [[gnu::noinline]] void givenName(std::string_view value);
    [[gnu::noinline]] void surname(std::string_view value);
    [[gnu::noinline]] void page(std::string_view value);
    void citedPage(std::string_view value);
    [[gnu::noinline]] void citation(std::string_view value, unsigned level);
    bool inCitation(const GedLine& g);
    void finishPieces();
    void continueText(std::string_view& field, std::string_view value, bool newLine);
    void grow(std::string_view& field, std::string_view a, std::string_view b = {});
    [[gnu::noinline]] void growCut(std::string_view& field, std::string_view a,
                                   std::string_view b);
    bool& cutOf(const std::string_view& field);
    void date(std::string_view value);
    void place(std::string_view value);
    void continuation(std::string_view value, bool newLine);
    void clearContext();
    std::string_view kept(std::string_view value);
    std::string_view kept(std::string_view value, TextArena& texts);

    RecordHandler& handler_;
    bool withNotesAndSources_;
    RecordView own_;
    RecordView* record_ = &own_;
    TextArena ownTexts_;
    TextArena* texts_;
    const SharedTexts* shared_;
    FamilyChoice families_;
    FamilyView family_;
    TextArena ownFamilyTexts_; // a family's, when the scanner keeps its texts itself
    // The first FAMC of the individual whose PEDI is birth or absent, so far.
    std::string_view birthFamily_;
    std::string_view block_; // the block lines() reads: its values need no copy
    std::string dateScratch_;
    std::int32_t RecordCount_ = 0;
    bool inIndividual_ = false;
    bool inFamily_ = false;
    // Lines may take the short way of applyCommonLine: in an individual,
    // outside a citation deeper than level 1.
    bool commonLines_ = false;
    // The level of the SOUR line below level 1 whose lines follow (0: none),
    // and whether it is a pointer, whose page counts.
    unsigned deepCitation_ = 0;
    bool deepPointer_ = false;
    // Where the note and the citation being read begin in Notiz and Quelle.
    std::size_t noteFrom_ = 0;
    std::size_t sourceFrom_ = 0;
    // A GIVN that counts only once a SURN follows.
    std::string_view pendingGiven_;
    std::string plainScratch_;
    // The event, name, note or source that the level-2 lines below serve;
    // each level-1 line clears them all, so at most one is set.
    bool InName = false; // a NAME without / whose GIVN and SURN count
    bool InCitation = false; // a SOUR pointer that a PAGE follows
    bool InBirth = false;
    bool InChristening = false;
    bool InDeath = false;
    bool InNote = false;
    bool InSource = false;
    bool InChildLink = false; // the FAMC that is birthFamily_, whose PEDI may follow
    bool InMarriage = false;
    bool InDivorce = false;
};

} // namespace quarnel
