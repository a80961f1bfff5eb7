#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// The text of a note or source that a genealogy program wrote as HTML
// ("<p>Geboren in <b>K&ouml;ln</b></p>", "Müller&nbsp;&amp;&nbsp;Sohn"):
//   - the tags p, br, div, span, b, i, u, em, strong, font and a, opening,
//     closing or self-closing, with any attributes and in any case, go;
//     p, br and div part lines and leave one blank between the words
//     before and after them (as a CONT line does), none at either end;
//   - the entities &nbsp; (as a blank), &amp; &lt; &gt; &quot; &apos; and
//     the numbers &#N; and &#xN; of a character become their character.
// Every other "<" and "&" stays as written: "<unbekannt>" and
// "Müller & Sohn" are no markup. Nothing is decoded twice ("&amp;lt;"
// gives "&lt;").

// Whether `text` holds a "<" or "&": only such a text is looked at.
bool mayHoldMarkup(std::string_view text);

// The plain text of `text` in `out`, whose memory is used again; false when
// the text holds no markup to take out (`out` is then of no use).
bool htmlToText(std::string_view text, std::string& out);

} // namespace quarnel
