#include "RecordScanner.h"

#include "ExtractDatum.h"
#include "HtmlText.h"
#include "SharedTexts.h"
#include "runtime/BlockLines.h"
#include "runtime/LineReader.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"
#include "runtime/Unicode.h"

#include <algorithm>
#include <cstring>

namespace quarnel {

namespace {

using text::TrimBlanksAndTabs;

struct NameParts {
    std::string_view given;
    std::string_view surname;
    bool slashed;
};

// "Karl Friedrich /Meier/ Jr." -> Vorname "Karl Friedrich", Nachname "Meier";
// "/Ramalingam/ Vejayarani", written surname first, -> Vorname "Vejayarani".
NameParts splitName(std::string_view value) {
    std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) return {TrimBlanksAndTabs(value), {}, false};
    std::size_t close = value.find('/', slash + 1);
    if (close == std::string_view::npos)
        return {TrimBlanksAndTabs(value.substr(0, slash)),
                TrimBlanksAndTabs(value.substr(slash + 1)), true};
    std::string_view given = TrimBlanksAndTabs(value.substr(0, slash));
    if (given.empty()) given = TrimBlanksAndTabs(value.substr(close + 1));
    return {given, TrimBlanksAndTabs(value.substr(slash + 1, close - slash - 1)), true};
}

// Whether `item` is one of the "; "-separated entries of `list`.
bool listed(std::string_view list, std::string_view item) {
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t end = std::min(list.find("; ", from), list.size());
        if (list.substr(from, end - from) == item) return true;
        from = end + 2;
    }
    return false;
}

std::string_view sexOf(std::string_view value) {
    std::string_view v = TrimBlanksAndTabs(value);
    char last = v.empty() ? ' ' : v.back();
    if (last == 'M' || last == 'm') return "Männlich";
    if (last == 'F' || last == 'f') return "Weiblich";
    return "Unbekannt";
}

// Tags are compared by their first four letters (three for CHR and SEX), in
// any case, as numbers.
constexpr std::uint32_t threeLetters = 0x00FFFFFF;

bool isIndividual(const GedLine& g) {
    return g.isLevel('0') && g.key == tagKey("INDI") && g.tag.size() == 4;
}

bool isFamily(const GedLine& g) {
    return g.isLevel('0') && g.key == tagKey("FAM") && g.tag.size() == 3;
}

// A pedigree of "birth" in any case and with blanks around it, as files
// write it; every other one (adopted, foster, sealed) is not.
bool isBirth(std::string_view value) {
    std::string_view v = TrimBlanksAndTabs(value);
    constexpr std::string_view birth = "birth";
    if (v.size() != birth.size()) return false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if ((v[i] | 0x20) != birth[i]) return false;
    return true;
}

// The first of the "; "-separated entries of `list`.
std::string_view firstListed(std::string_view list) {
    return list.substr(0, list.find("; "));
}

// The level of a line as a number; levels beyond any file's count alike.
unsigned levelOf(const GedLine& g) {
    unsigned level = 0;
    for (char c : g.level)
        level = std::min(10 * level + static_cast<unsigned>(c - '0'), 1000u);
    return level;
}

} // namespace

RecordScanner::RecordScanner(RecordHandler& handler, bool withNotesAndSources, TextArena* texts,
                             const SharedTexts* shared, FamilyChoice families)
    : handler_(handler), withNotesAndSources_(withNotesAndSources),
      texts_(texts ? texts : &ownTexts_), shared_(shared), families_(families) {}

bool RecordScanner::IsRecordStart(std::string_view line) { return isIndividual(parseGedLine(line)); }

namespace {

// Up to the first eight bytes of a line packed into a number (zeros after
// a shorter line; 0 for one of fewer than four bytes), so that lines as most
// files write them ("2 DATE …", "1 BIRT") are recognised by one comparison.
std::uint64_t firstBytes(std::string_view line) {
    const char* p = line.data();
    std::size_t n = line.size();
    if (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    if (n < 4) return 0;
    // Two overlapping reads of four bytes cover lines of four to seven.
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return low | static_cast<std::uint64_t>(high) << (8 * (n - 4));
}

consteval std::uint64_t packedLine(std::string_view start) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        w |= static_cast<std::uint64_t>(static_cast<unsigned char>(start[i])) << (8 * i);
    return w;
}

constexpr std::uint64_t sixBytes = 0x0000FFFFFFFFFFFFull;

// The id of "0 @I12@ INDI", the way most files start an individual, when
// parseGedLine and TakeRecordId would find the same: no further @ and no
// blank in it. Empty for every other line.
std::string_view commonIndividualId(std::string_view line) {
    constexpr std::string_view tail = "@ INDI";
    if (line.size() < 10 || line[0] != '0' || line[1] != ' ' || line[2] != '@' || !line.ends_with(tail))
        return {};
    std::string_view id = line.substr(3, line.size() - 3 - tail.size());
    for (char c : id)
        if (c == '@' || c == ' ') return {};
    return id;
}

} // namespace

void RecordScanner::line(std::string_view line) { take(line); }

// The hot path of every export: everything it calls is inlined into one
// loop, so that its speed does not depend on how much of the link-time
// optimiser's budget for the whole program is left when it comes to these
// calls, and no line pays for a call of its own.
[[gnu::flatten]] void RecordScanner::lines(BlockLines& lines) {
    block_ = lines.block();
    std::string_view line;
    while (lines.next(line)) take(line);
    block_ = {};
}

// A value as the record can keep it: the view itself when it lies in the
// block, else a copy (a line the decoder changed, a line fed on its own).
std::string_view RecordScanner::kept(std::string_view value) { return kept(value, *texts_); }

std::string_view RecordScanner::kept(std::string_view value, TextArena& texts) {
    if (value.empty()) return {};
    auto at = reinterpret_cast<std::uintptr_t>(value.data());
    auto from = reinterpret_cast<std::uintptr_t>(block_.data());
    if (at >= from && at + value.size() <= from + block_.size()) return value;
    return texts.keep(value);
}

void RecordScanner::take(std::string_view line) {
    if (commonLines_) {
        if (applyCommonLine(line)) return;
    } else if (!inIndividual_ && line.size() >= 2 && line[0] >= '1' && line[0] <= '9' &&
               line[1] == ' ') {
        // A line of level 1 to 9 outside an individual (a source's text,
        // a family's members unless families are asked for) changes nothing.
        if (inFamily_) familyLine(line);
        return;
    }
    if (std::string_view id = commonIndividualId(line); !id.empty()) return beginRecord(id);
    GedLine g = parseGedLine(line);
    if (isIndividual(g)) BeginRecord(line);
    else apply(g);
}

// The commonest lines of an individual, taken exactly as parseGedLine and
// apply() would take them; false for every other line.
bool RecordScanner::applyCommonLine(std::string_view line) {
    std::uint64_t w = firstBytes(line);
    // "L TAGS value": the level with its blank, the four letters, a blank.
    if ((w >> 48 & 0xFF) == ' ') {
        auto start = static_cast<std::uint16_t>(w);
        auto tag = static_cast<std::uint32_t>(w >> 16);
        std::string_view value = line.substr(7);
        if (start == packedLine("2 ")) {
            switch (tag) {
            case packedLine("DATE"): date(value); return true;
            case packedLine("PLAC"): place(value); return true;
            case packedLine("CONC"): continuation(value, false); return true;
            case packedLine("CONT"): continuation(value, true); return true;
            case packedLine("PAGE"): page(value); return true;
            case packedLine("GIVN"): givenName(value); return true;
            case packedLine("SURN"): surname(value); return true;
            }
        } else if (start == packedLine("1 ")) {
            switch (tag) {
            case packedLine("NAME"): clearContext(); name(value); return true;
            case packedLine("OCCU"): clearContext(); occupation(value); return true;
            case packedLine("FAMS"): clearContext(); family(value); return true;
            case packedLine("FAMC"): clearContext(); childOf(value); return true;
            case packedLine("NOTE"): clearContext(); note(value); return true;
            case packedLine("SOUR"): clearContext(); source(value); return true;
            }
        }
    }
    if ((w & sixBytes) == packedLine("1 SEX ")) {
        clearContext();
        sex(line.substr(6));
        return true;
    }
    // Whole lines: the length rules out NULs that would read like padding.
    bool* event = nullptr;
    switch (w) {
    case packedLine("1 BIRT"): event = &InBirth; break;
    case packedLine("1 DEAT"): event = &InDeath; break;
    case packedLine("1 CHR"): event = &InChristening; break;
    case packedLine("1 BAPM"): event = &InChristening; break;
    case packedLine("1 CHAN"): break;
    default: return false;
    }
    if (line.size() != (w >> 40 ? 6u : 5u)) return false;
    clearContext();
    if (event) *event = true;
    return true;
}

void RecordScanner::ApplyLine(std::string_view line) { apply(parseGedLine(line)); }

bool RecordScanner::needsWhole(std::string_view head) const {
    GedLine g = parseGedLine(head);
    // Bytes that are no GEDCOM line: held, so that an endless stream of
    // them ends at the reader's limit instead of being read for ever.
    if (g.level.empty()) return true;
    if (g.tag.data() + g.tag.size() >= head.data() + head.size()) return true;
    // The id of an individual stands before its tag; of a level-0 line only
    // INDI counts, and its value only where the id has no closing @.
    if (g.isLevel('0')) return isIndividual(g) && g.xref.find('@', 1) == std::string_view::npos;
    if (!inIndividual_) return false;
    if (deepCitation_ && levelOf(g) > deepCitation_) return usesInCitation(g);
    if (g.isLevel('1')) return usesLevelOne(g);
    if (g.isLevel('2')) return usesLevelTwo(g);
    return withNotesAndSources_ && g.key == tagKey("SOUR") && levelOf(g) >= 2;
}

// The level-1 lines whose value applyLevelOne takes.
bool RecordScanner::usesLevelOne(const GedLine& g) const {
    switch (g.key) {
    case tagKey("NAME"):
    case tagKey("OCCU"):
    case tagKey("FAMS"):
        return true;
    case tagKey("FAMC"):
        return families_.parents;
    case tagKey("NOTE"):
    case tagKey("SOUR"):
    case tagKey("SNOT"):
        return withNotesAndSources_;
    }
    return (g.key & threeLetters) == (tagKey("SEX") & threeLetters);
}

// The level-2 lines whose value applyLevelTwo takes, in the context the
// line before set.
bool RecordScanner::usesLevelTwo(const GedLine& g) const {
    switch (g.key) {
    case tagKey("DATE"):
    case tagKey("PLAC"):
        return InBirth || InChristening || InDeath;
    case tagKey("CONC"):
    case tagKey("CONT"):
        return InNote || InSource;
    case tagKey("PAGE"):
        return InCitation;
    case tagKey("GIVN"):
    case tagKey("SURN"):
        return InName;
    case tagKey("PEDI"):
        return InChildLink;
    case tagKey("SOUR"):
        return withNotesAndSources_;
    }
    return false;
}

// The lines below a citation deeper than level 1 whose value it takes.
bool RecordScanner::usesInCitation(const GedLine& g) const {
    if (levelOf(g) != deepCitation_ + 1) return false;
    return g.key == tagKey("CONC") || g.key == tagKey("CONT") ||
           (g.key == tagKey("PAGE") && deepPointer_);
}

void RecordScanner::apply(const GedLine& g) {
    if (g.isLevel('0')) {
        // A family, source, note, header or trailer ends the individual.
        inIndividual_ = commonLines_ = false;
        deepCitation_ = 0;
        clearContext();
        if (inFamily_) endFamily();
        if (families_.families && isFamily(g)) beginFamily(TakeRecordId(g.xref));
        return;
    }
    if (inFamily_) return applyFamily(g);
    if (!inIndividual_ || g.level.empty()) return;
    if (deepCitation_ && inCitation(g)) return;
    if (g.isLevel('1')) applyLevelOne(g);
    else if (g.isLevel('2')) applyLevelTwo(g);
    else if (g.key == tagKey("SOUR")) citation(g.value, levelOf(g));
}

// A line below the open citation deeper than level 1 belongs to it: its
// continuations and its page count, the rest (DATA, QUAY, NOTE…) does
// not. Any other line ends it, and the common lines take their short way
// again.
bool RecordScanner::inCitation(const GedLine& g) {
    unsigned level = levelOf(g);
    if (level <= deepCitation_) {
        deepCitation_ = 0;
        commonLines_ = true;
        return false;
    }
    if (level == deepCitation_ + 1) {
        switch (g.key) {
        case tagKey("CONC"): continueText(record_->Quelle, g.value, false); break;
        case tagKey("CONT"): continueText(record_->Quelle, g.value, true); break;
        case tagKey("PAGE"):
            if (deepPointer_) citedPage(g.value);
            break;
        }
    }
    return true;
}

// A SOUR line below level 1 (under a NAME, an event, an attribute, a note):
// a citation like one of level 1, whose lines take the general way.
void RecordScanner::citation(std::string_view value, unsigned level) {
    if (!withNotesAndSources_ || level < 2) return;
    deepCitation_ = level;
    commonLines_ = false;
    deepPointer_ = addText(record_->Quelle, sourceFrom_, true, value);
}

void RecordScanner::BeginRecord(std::string_view line) { beginRecord(TakeRecordId(line)); }

void RecordScanner::beginRecord(std::string_view id) {
    if (inFamily_) endFamily();
    if (RecordCount_ == 0) {
        handler_.firstRecord();
        RecordCount_ = 1;
    } else {
        if (RecordCount_ == INT32_MAX) throw RuntimeError(err::Overflow);
        ++RecordCount_;
        handOn(RecordCount_ - 1, false);
    }
    clearContext();
    RecordView* place = handler_.recordToFill();
    record_ = place ? place : &own_;
    // The texts of the record just handed on are no longer needed.
    if (texts_ == &ownTexts_) ownTexts_.clear();
    *record_ = RecordView{};
    record_->IndexNr = kept(id);
    birthFamily_ = {};
    inIndividual_ = commonLines_ = true;
    deepCitation_ = 0;
    noteFrom_ = sourceFrom_ = 0;
}

void RecordScanner::finish() {
    if (inFamily_) endFamily();
    if (RecordCount_ >= 1) handOn(RecordCount_, true);
}

void RecordScanner::handOn(std::int32_t number, bool last) {
    finishPieces();
    record_->Notiz = TrimBlanksAndTabs(record_->Notiz);
    record_->Quelle = TrimBlanksAndTabs(record_->Quelle);
    if (families_.parents && shared_) parents();
    handler_.record(*record_, number, last);
}

// The last note and citation of the record. A field of one piece loses its
// blanks in handOn; only markup is left to take out.
void RecordScanner::finishPieces() {
    if (noteFrom_ > 0 || mayHoldMarkup(record_->Notiz))
        closePiece(record_->Notiz, noteFrom_, false);
    if (sourceFrom_ > 0 || mayHoldMarkup(record_->Quelle))
        closePiece(record_->Quelle, sourceFrom_, true);
}

void RecordScanner::clearContext() {
    InName = InCitation = InBirth = InChristening = InDeath = InNote = InSource = false;
    InChildLink = InMarriage = InDivorce = false;
}

void RecordScanner::applyLevelOne(const GedLine& g) {
    clearContext();
    switch (g.key) {
    case tagKey("NAME"): name(g.value); return;
    case tagKey("BIRT"): InBirth = true; return;
    case tagKey("BAPM"): InChristening = true; return;
    case tagKey("DEAT"): InDeath = true; return;
    case tagKey("OCCU"): occupation(g.value); return;
    case tagKey("FAMS"): family(g.value); return;
    case tagKey("FAMC"): childOf(g.value); return;
    case tagKey("NOTE"): note(g.value); return;
    case tagKey("SOUR"): source(g.value); return;
    case tagKey("SNOT"):
        if (g.tag.size() == 5 && (g.tag[4] == 'E' || g.tag[4] == 'e')) note(g.value);
        return;
    }
    std::uint32_t three = g.key & threeLetters;
    if (three == (tagKey("CHR") & threeLetters)) InChristening = true;
    else if (three == (tagKey("SEX") & threeLetters)) sex(g.value);
}

void RecordScanner::applyLevelTwo(const GedLine& g) {
    switch (g.key) {
    case tagKey("DATE"): date(g.value); return;
    case tagKey("PLAC"): place(g.value); return;
    case tagKey("CONC"): continuation(g.value, false); return;
    case tagKey("CONT"): continuation(g.value, true); return;
    case tagKey("PAGE"): page(g.value); return;
    case tagKey("GIVN"): givenName(g.value); return;
    case tagKey("SURN"): surname(g.value); return;
    case tagKey("SOUR"): citation(g.value, 2); return;
    case tagKey("PEDI"): pedigree(g.value); return;
    }
}

// The first name is the preferred one: a later NAME (an alias, a married
// name) changes nothing once one gave a name.
void RecordScanner::name(std::string_view value) {
    if (!record_->Vorname.empty() || !record_->Nachname.empty()) return;
    auto [given, surname, slashed] = splitName(unescapedValue(value));
    record_->Vorname = kept(given);
    record_->Nachname = kept(surname);
    InName = !slashed;
    pendingGiven_ = {};
}

// 2 GIVN and 2 SURN of a NAME that does not mark its surname: they say
// more than the NAME only with a SURN ("1 NAME John Smith", "2 GIVN John",
// "2 SURN Smith") or where the NAME says nothing. Without a SURN the NAME is
// the given name as written, however GIVN lists it ("Oreguen, ou, Aourken").
void RecordScanner::givenName(std::string_view value) {
    if (!InName) return;
    std::string_view v = TrimBlanksAndTabs(unescapedValue(value));
    if (v.empty()) return;
    if (record_->Vorname.empty() || !record_->Nachname.empty()) record_->Vorname = kept(v);
    else pendingGiven_ = kept(v);
}

void RecordScanner::surname(std::string_view value) {
    if (!InName) return;
    std::string_view v = TrimBlanksAndTabs(unescapedValue(value));
    if (v.empty()) return;
    record_->Nachname = kept(v);
    if (!pendingGiven_.empty()) record_->Vorname = pendingGiven_;
    pendingGiven_ = {};
}

void RecordScanner::occupation(std::string_view value) {
    addDistinct(record_->Beruf, TrimBlanksAndTabs(unescapedValue(value)));
}

void RecordScanner::family(std::string_view value) {
    std::string_view id = TakeRecordId(value);
    if (id != voidId) addDistinct(record_->Family, id);
}

// Every distinct non-empty value, in file order, joined by "; ".
void RecordScanner::addDistinct(std::string_view& field, std::string_view value) {
    if (value.empty()) return;
    if (field.empty()) field = kept(value);
    else addAnother(field, value);
}

void RecordScanner::addAnother(std::string_view& field, std::string_view value) {
    if (!listed(field, value)) field = texts_->append(field, "; ", value);
}

void RecordScanner::sex(std::string_view value) { record_->Geschlecht = sexOf(value); }

// The first family link is taken for the parents' family until its PEDI,
// should one follow, says the child is not the couple's by birth.
void RecordScanner::childOf(std::string_view value) {
    if (!families_.parents) return;
    std::string_view id = TakeRecordId(value);
    if (id.empty() || id == voidId) return;
    addDistinct(record_->Eltern, id);
    if (!birthFamily_.empty()) return;
    birthFamily_ = kept(id);
    InChildLink = true;
}

void RecordScanner::pedigree(std::string_view value) {
    if (InChildLink && !isBirth(value)) birthFamily_ = {};
}

// Vater and Mutter from the family record, which mostly stands after the
// individual: read through the index. A family the file lacks gives none.
void RecordScanner::parents() {
    std::string_view id = !birthFamily_.empty() ? birthFamily_ : firstListed(record_->Eltern);
    if (id.empty()) return;
    shared_->parentsOf(id, *texts_, record_->Vater, record_->Mutter);
}

void RecordScanner::beginFamily(std::string_view id) {
    if (texts_ == &ownTexts_) ownFamilyTexts_.clear();
    family_ = FamilyView{};
    family_.IndexNr = kept(id, familyTexts());
    inFamily_ = true;
}

void RecordScanner::familyLine(std::string_view line) { applyFamily(parseGedLine(line)); }

void RecordScanner::applyFamily(const GedLine& g) {
    if (g.isLevel('1')) {
        clearContext();
        switch (g.key) {
        case tagKey("HUSB"): spouse(family_.Mann, g.value); return;
        case tagKey("WIFE"): spouse(family_.Frau, g.value); return;
        case tagKey("MARR"): InMarriage = true; return;
        case tagKey("DIV"): InDivorce = g.tag.size() == 3; return;
        case tagKey("CHIL"): {
            std::string_view id = TakeRecordId(g.value);
            if (id.empty() || id == voidId) return;
            TextArena& texts = familyTexts();
            if (family_.Kinder.empty()) family_.Kinder = kept(id, texts);
            else if (!listed(family_.Kinder, id)) family_.Kinder = texts.append(family_.Kinder, "; ", id);
            return;
        }
        }
        return;
    }
    if (!g.isLevel('2')) return;
    if (g.key == tagKey("DATE")) {
        std::string_view* field = InMarriage ? &family_.HeiratDatum
                                  : InDivorce ? &family_.ScheidDatum
                                              : nullptr;
        if (!field || !field->empty()) return;
        normaliseDate(g.value, dateScratch_);
        *field = familyTexts().keep(dateScratch_);
    } else if (g.key == tagKey("PLAC") && InMarriage && family_.HeiratOrt.empty()) {
        family_.HeiratOrt = kept(TrimBlanksAndTabs(unescapedValue(g.value)), familyTexts());
    }
}

// The first husband or wife counts; @VOID@ stands for none.
void RecordScanner::spouse(std::string_view& field, std::string_view value) {
    if (!field.empty()) return;
    std::string_view id = TakeRecordId(value);
    if (id != voidId) field = kept(id, familyTexts());
}

void RecordScanner::endFamily() {
    inFamily_ = false;
    clearContext();
    handler_.family(family_);
}

// A note or a citation: a piece of Notiz or Quelle, after the earlier ones
// and "; ". The piece before is finished first. `stored`: the text lies
// where the record may keep it.
void RecordScanner::beginPiece(std::string_view& field, std::size_t& from, bool distinct,
                               std::string_view text, bool stored) {
    if (!field.empty()) closePiece(field, from, distinct);
    if (field.empty()) {
        from = 0;
        field = stored ? text : kept(text);
        // A record's text read by pointer may come a byte longer than held.
        if (field.size() > maxTextLength) growCut(field, {}, {});
    } else {
        from = field.size() + 2;
        grow(field, "; ", text);
        // A piece a cut leaves nothing of starts at the text's end.
        from = std::min(from, field.size());
    }
}

// A piece with all its continuations: written as HTML, it becomes text;
// empty, it goes with its "; "; in Quelle, a citation given before goes.
void RecordScanner::closePiece(std::string_view& field, std::size_t from, bool distinct) {
    // A piece cut off whole leaves a cut text as it stands.
    if (from >= field.size() && from > 0 && cutOf(field)) return;
    std::string_view piece = field.substr(from);
    bool plain = mayHoldMarkup(piece) && htmlToText(piece, plainScratch_);
    if (plain) piece = plainScratch_;
    // Most pieces start with a letter: the first byte tells they hold text.
    bool empty = piece.empty() || ((piece[0] == ' ' || piece[0] == '\t') &&
                                   TrimBlanksAndTabs(piece).empty());
    if (empty || (distinct && from > 0 && listed(field.substr(0, from - 2), piece)))
        field = field.substr(0, from > 0 ? from - 2 : 0);
    else if (plain)
        field = texts_->append(field.substr(0, from), piece);
}

// The text of a NOTE or SOUR line: its value, or for a pointer the text of
// the record it points to; a record without text gives nothing, a pointer
// to no record stays as written. True for a pointer other than @VOID@,
// whose citation a PAGE may follow.
bool RecordScanner::addText(std::string_view& field, std::size_t& from, bool distinct,
                            std::string_view value) {
    std::string_view v = TrimBlanksAndTabs(value);
    if (!isPointer(v)) {
        beginPiece(field, from, distinct, unescapedValue(value), false);
        return false;
    }
    std::string_view id = v.substr(1, v.size() - 2);
    if (id == voidId) {
        beginPiece(field, from, distinct, {}, true);
        return false;
    }
    std::string_view text;
    switch (shared_ ? shared_->resolve(id, *texts_, text) : SharedTexts::Resolved::NoRecord) {
    case SharedTexts::Resolved::Text: beginPiece(field, from, distinct, text, true); break;
    case SharedTexts::Resolved::NoText: beginPiece(field, from, distinct, {}, true); break;
    case SharedTexts::Resolved::NoRecord: beginPiece(field, from, distinct, v, false); break;
    }
    return true;
}

void RecordScanner::note(std::string_view value) {
    if (!withNotesAndSources_) return;
    InNote = true;
    addText(record_->Notiz, noteFrom_, false, value);
}

void RecordScanner::source(std::string_view value) {
    if (!withNotesAndSources_) return;
    InSource = true;
    InCitation = addText(record_->Quelle, sourceFrom_, true, value);
}

void RecordScanner::page(std::string_view value) {
    if (InCitation) citedPage(value);
}

// The page of a cited source, after its title; alone where the source has
// none.
void RecordScanner::citedPage(std::string_view value) {
    std::string_view v = TrimBlanksAndTabs(value);
    if (v.empty()) return;
    std::string_view& field = record_->Quelle;
    grow(field, field.size() == sourceFrom_ ? "" : ", ", v);
}

void RecordScanner::date(std::string_view value) {
    std::string_view* field = InBirth         ? &record_->GebDatum
                              : InChristening ? &record_->TaufDatum
                              : InDeath       ? &record_->TodDatum
                                              : nullptr;
    // The first event of a kind is the preferred one; a later one only fills
    // what it left empty.
    if (!field || !field->empty()) return;
    normaliseDate(value, dateScratch_);
    *field = texts_->keep(dateScratch_);
}

void RecordScanner::place(std::string_view value) {
    std::string_view* field = InBirth         ? &record_->GebOrt
                              : InChristening ? &record_->TaufOrt
                              : InDeath       ? &record_->TodOrt
                                              : nullptr;
    if (field && field->empty()) *field = kept(TrimBlanksAndTabs(unescapedValue(value)));
}

void RecordScanner::continuation(std::string_view value, bool newLine) {
    if (!InNote && !InSource) return;
    continueText(InNote ? record_->Notiz : record_->Quelle, value, newLine);
}

// CONC appends its value as it stands, CONT a blank and its value.
void RecordScanner::continueText(std::string_view& field, std::string_view value, bool newLine) {
    grow(field, newLine ? " " : "", newLine ? unescapedValue(value) : value);
}

static_assert(RecordScanner::maxTextLength == LineReader::maxLineLength,
              "a text is held as long as a line");

// Notiz or Quelle followed by `a` and `b`, up to maxTextLength.
void RecordScanner::grow(std::string_view& field, std::string_view a, std::string_view b) {
    if (field.size() + a.size() + b.size() <= maxTextLength) [[likely]]
        field = texts_->append(field, a, b);
    else
        growCut(field, a, b);
}

// The start of the longer text, up to a character's end: a byte more is
// placed than is kept, to tell whether the cut falls inside a character.
// Once cut, a text takes nothing more, so that its end stays where it was
// cut rather than gain a later line's first letters.
void RecordScanner::growCut(std::string_view& field, std::string_view a, std::string_view b) {
    bool& cut = cutOf(field);
    if (cut) return;
    cut = true;
    const std::size_t room = maxTextLength + 1 - std::min(field.size(), maxTextLength);
    a = a.substr(0, room);
    b = b.substr(0, room - a.size());
    std::string_view whole = field.size() > maxTextLength ? field : texts_->append(field, a, b);
    field = whole.substr(0, utf8PrefixOfBytes(whole, maxTextLength));
}

bool& RecordScanner::cutOf(const std::string_view& field) {
    return &field == &record_->Notiz ? record_->NotizCut : record_->QuelleCut;
}

} // namespace quarnel
