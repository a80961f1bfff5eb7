#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quarnel {

// An individual: seventeen text fields (UTF-8), named like the columns of the
// database table, all empty when a record starts.
template <class Text> struct BasicRecord {
    Text IndexNr;    // cross-reference id without the @ signs, e.g. I12
    Text Nachname;   // surname
    Text Vorname;    // given names
    Text GebDatum;   // birth date, normalised by Extract_Datum
    Text GebOrt;     // birth place
    Text TaufDatum;  // christening date, normalised
    Text TaufOrt;    // christening place
    Text TodDatum;   // death date, normalised
    Text TodOrt;     // death place
    Text Beruf;      // occupation
    Text Geschlecht; // "Männlich", "Weiblich" or "Unbekannt"
    Text Family;     // id of the family in which the individual is a spouse
    Text Notiz;      // note text with its continuations
    Text Quelle;     // source text with its continuations
    Text Eltern;     // ids of the families in which the individual is a child
    Text Vater;      // husband of the parents' family (see RecordScanner)
    Text Mutter;     // wife of the parents' family
    // Notiz or Quelle was longer than a text is held (RecordScanner::
    // maxTextLength) and holds only its start.
    bool NotizCut = false;
    bool QuelleCut = false;

    bool operator==(const BasicRecord&) const = default;
};

// A record that owns its texts: for whoever keeps records.
using GEDRecord = BasicRecord<std::string>;

// A record as the scanner hands it on: views of the input block or of the
// scanner's own storage, valid for as long as the scanner says.
using RecordView = BasicRecord<std::string_view>;

// Every field, in the order above.
template <class Text>
inline constexpr std::array<Text BasicRecord<Text>::*, 17> everyField = {
    &BasicRecord<Text>::IndexNr,  &BasicRecord<Text>::Nachname,   &BasicRecord<Text>::Vorname,
    &BasicRecord<Text>::GebDatum, &BasicRecord<Text>::GebOrt,     &BasicRecord<Text>::TaufDatum,
    &BasicRecord<Text>::TaufOrt,  &BasicRecord<Text>::TodDatum,   &BasicRecord<Text>::TodOrt,
    &BasicRecord<Text>::Beruf,    &BasicRecord<Text>::Geschlecht, &BasicRecord<Text>::Family,
    &BasicRecord<Text>::Notiz,    &BasicRecord<Text>::Quelle,     &BasicRecord<Text>::Eltern,
    &BasicRecord<Text>::Vater,    &BasicRecord<Text>::Mutter,
};

GEDRecord copyOf(const RecordView& record);
RecordView viewOf(const GEDRecord& record);

} // namespace quarnel
