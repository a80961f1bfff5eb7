#pragma once

#include <string>

namespace quarnel {

// The pending individual: fourteen text fields (UTF-8), named like the columns
// of the database table, all empty when a record starts.
struct GEDRecord {
    std::string IndexNr;    // cross-reference id without the @ signs, e.g. I12
    std::string Nachname;   // surname
    std::string Vorname;    // given names
    std::string GebDatum;   // birth date, normalised by Extract_Datum
    std::string GebOrt;     // birth place
    std::string TaufDatum;  // christening date, normalised
    std::string TaufOrt;    // christening place
    std::string TodDatum;   // death date, normalised
    std::string TodOrt;     // death place
    std::string Beruf;      // occupation
    std::string Geschlecht; // "Männlich", "Weiblich" or "Unbekannt"
    std::string Family;     // id of the family in which the individual is a spouse
    std::string Notiz;      // note text with its continuations
    std::string Quelle;     // source text with its continuations

    // Empties every field but keeps the memory, so the scanner's loop does not
    // allocate once the fields have grown.
    void clear();
    void swap(GEDRecord& other) noexcept;

    bool operator==(const GEDRecord&) const = default;
};

} // namespace quarnel
