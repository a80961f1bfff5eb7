#include "RecordScanner.h"

#include "ExtractDatum.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

namespace quarnel {

namespace {

using text::Trim;

void trimInPlace(std::string& s) {
    std::string_view t = Trim(s);
    if (t.size() == s.size()) return;
    // Trim gives a view without data for a text of blanks only.
    if (t.empty()) {
        s.clear();
        return;
    }
    std::size_t from = static_cast<std::size_t>(t.data() - s.data());
    s.erase(from + t.size());
    s.erase(0, from);
}

// "Karl Friedrich /Meier/ Jr." -> Vorname "Karl Friedrich", Nachname "Meier".
void splitName(std::string_view value, GEDRecord& r) {
    std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) {
        r.Vorname.assign(Trim(value));
        r.Nachname.clear();
        return;
    }
    std::size_t close = value.find('/', slash + 1);
    std::string_view surname = value.substr(slash + 1, close == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : close - slash - 1);
    r.Nachname.assign(Trim(surname));
    r.Vorname.assign(Trim(value.substr(0, slash)));
}

std::string_view sexOf(std::string_view value) {
    std::string_view v = Trim(value);
    char last = v.empty() ? ' ' : v.back();
    if (last == 'M' || last == 'm') return "Männlich";
    if (last == 'F' || last == 'f') return "Weiblich";
    return "Unbekannt";
}

// A further NOTE or SOUR of the same individual keeps the earlier text.
void appendEntry(std::string& field, std::string_view value) {
    if (!field.empty()) field += "; ";
    field += value;
}

// Tags are compared by their first four letters (three for CHR and SEX), in
// any case, as numbers.
constexpr std::uint32_t threeLetters = 0x00FFFFFF;

bool isIndividual(const GedLine& g) {
    return g.isLevel('0') && g.key == tagKey("INDI") && g.tag.size() == 4;
}

} // namespace

RecordScanner::RecordScanner(RecordHandler& handler, bool withNotesAndSources)
    : handler_(handler), withNotesAndSources_(withNotesAndSources) {}

bool RecordScanner::IsRecordStart(std::string_view line) { return isIndividual(parseGedLine(line)); }

// The hot path of every export: everything it calls is inlined here, so that
// its speed does not depend on how much of the link-time optimiser's budget
// for the whole program is left when it comes to these calls.
[[gnu::flatten]] void RecordScanner::line(std::string_view line) {
    GedLine g = parseGedLine(line);
    if (isIndividual(g)) BeginRecord(line);
    else apply(g);
}

void RecordScanner::ApplyLine(std::string_view line) { apply(parseGedLine(line)); }

void RecordScanner::apply(const GedLine& g) {
    if (g.isLevel('0')) {
        // A family, source, note, header or trailer ends the individual.
        inIndividual_ = false;
        clearContext();
    } else if (inIndividual_ && g.isLevel('1')) {
        applyLevelOne(g);
    } else if (inIndividual_ && g.isLevel('2')) {
        applyLevelTwo(g);
    }
}

void RecordScanner::BeginRecord(std::string_view line) {
    if (RecordCount_ == 0) {
        handler_.firstRecord();
        RecordCount_ = 1;
    } else {
        if (RecordCount_ == INT32_MAX) throw RuntimeError(err::Overflow);
        ++RecordCount_;
        handOn(RecordCount_ - 1, false);
    }
    clearContext();
    GEDRecord* place = handler_.recordToFill();
    record_ = place ? place : &own_;
    record_->clear();
    record_->IndexNr.assign(TakeRecordId(line));
    inIndividual_ = true;
}

void RecordScanner::finish() {
    if (RecordCount_ >= 1) handOn(RecordCount_, true);
}

void RecordScanner::handOn(std::int32_t number, bool last) {
    trimInPlace(record_->Notiz);
    trimInPlace(record_->Quelle);
    handler_.record(*record_, number, last);
}

void RecordScanner::clearContext() {
    InBirth = InChristening = InDeath = InNote = InSource = false;
}

void RecordScanner::applyLevelOne(const GedLine& g) {
    clearContext();
    switch (g.key) {
    case tagKey("NAME"): splitName(g.value, *record_); return;
    case tagKey("BIRT"): InBirth = true; return;
    case tagKey("DEAT"): InDeath = true; return;
    case tagKey("OCCU"): record_->Beruf.assign(Trim(g.value)); return;
    case tagKey("FAMS"): record_->Family.assign(TakeRecordId(g.value)); return;
    case tagKey("NOTE"):
        if (!withNotesAndSources_) return;
        InNote = true;
        appendEntry(record_->Notiz, g.value);
        return;
    case tagKey("SOUR"):
        if (!withNotesAndSources_) return;
        InSource = true;
        appendEntry(record_->Quelle, g.value);
        return;
    }
    std::uint32_t three = g.key & threeLetters;
    if (three == (tagKey("CHR") & threeLetters)) InChristening = true;
    else if (three == (tagKey("SEX") & threeLetters)) record_->Geschlecht.assign(sexOf(g.value));
}

void RecordScanner::applyLevelTwo(const GedLine& g) {
    if (InBirth || InDeath || InChristening) {
        if (g.key == tagKey("DATE")) {
            normaliseDate(g.value, InBirth ? record_->GebDatum
                                   : InDeath ? record_->TodDatum
                                             : record_->TaufDatum);
        } else if (g.key == tagKey("PLAC")) {
            (InBirth ? record_->GebOrt : InDeath ? record_->TodOrt : record_->TaufOrt)
                .assign(Trim(g.value));
        }
    } else if (InNote || InSource) {
        std::string& field = InNote ? record_->Notiz : record_->Quelle;
        if (g.key == tagKey("CONC")) {
            field += g.value;
        } else if (g.key == tagKey("CONT")) {
            field += ' ';
            field += g.value;
        }
    }
}

} // namespace quarnel
