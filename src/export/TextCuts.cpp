#include "TextCuts.h"

#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

namespace quarnel {

void TextCuts::note(const RecordView& record, std::int32_t number, const FieldSelection& fields) {
    // The boxes of Notiz and Quelle.
    if (record.NotizCut && fields.has(9))
        cuts_.push_back({number, 9, text::Len(record.Notiz)});
    if (record.QuelleCut && fields.has(10))
        cuts_.push_back({number, 10, text::Len(record.Quelle)});
}

std::string TextCuts::report(ExportHost& host, const ExportTarget& target) const {
    if (cuts_.empty()) return {};
    for (const Cut& cut : cuts_)
        host.valueCut(cut.record, target.textColumnName(cut.box), cut.characters);
    std::string note = ", ";
    appendGrouped(note, static_cast<std::int64_t>(cuts_.size()));
    note += cuts_.size() == 1 ? " Wert" : " Werte";
    return note + " auf 64 MiB gekürzt";
}

} // namespace quarnel
