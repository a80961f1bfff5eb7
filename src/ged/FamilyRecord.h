#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quarnel {

// A family (0 @F1@ FAM): seven text fields (UTF-8), named like the columns
// of the database table Familien, all empty when a family starts.
template <class Text> struct BasicFamily {
    Text IndexNr;     // the family's id without the @ signs
    Text Mann;        // id of the first 1 HUSB
    Text Frau;        // id of the first 1 WIFE
    Text HeiratDatum; // date of the marriage, normalised by Extract_Datum
    Text HeiratOrt;   // place of the marriage
    Text ScheidDatum; // date of the divorce, normalised
    Text Kinder;      // ids of the children, joined by "; "

    bool operator==(const BasicFamily&) const = default;
};

// A family that owns its texts: for whoever keeps families.
using GEDFamily = BasicFamily<std::string>;

// A family as the scanner hands it on: views valid as a record's are (see
// RecordHandler).
using FamilyView = BasicFamily<std::string_view>;

using FamilyField = std::string_view FamilyView::*;

// Every field, in the order above.
template <class Text>
inline constexpr std::array<Text BasicFamily<Text>::*, 7> everyFamilyField = {
    &BasicFamily<Text>::IndexNr,     &BasicFamily<Text>::Mann,      &BasicFamily<Text>::Frau,
    &BasicFamily<Text>::HeiratDatum, &BasicFamily<Text>::HeiratOrt, &BasicFamily<Text>::ScheidDatum,
    &BasicFamily<Text>::Kinder,
};

inline GEDFamily copyOf(const FamilyView& family) {
    GEDFamily copy;
    for (std::size_t i = 0; i < everyFamilyField<std::string>.size(); ++i)
        copy.*everyFamilyField<std::string>[i] = family.*everyFamilyField<std::string_view>[i];
    return copy;
}

inline FamilyView viewOf(const GEDFamily& family) {
    FamilyView view;
    for (std::size_t i = 0; i < everyFamilyField<std::string>.size(); ++i)
        view.*everyFamilyField<std::string_view>[i] = family.*everyFamilyField<std::string>[i];
    return view;
}

} // namespace quarnel
