#include "ged/HtmlText.h"

#include <gtest/gtest.h>
#include <vector>

using namespace quarnel;

namespace {

struct Case {
    const char* name;
    const char* html;
    const char* text; // nullptr: no markup, the text stays as it is
};

} // namespace

TEST(HtmlText, TakesOutTheMarkupOfGenealogyPrograms) {
    const std::vector<Case> cases = {
        {"paragraphs", "<p>Erste</p><p>Zweite</p>", "Erste Zweite"},
        {"line breaks in every form", "a<br>b<br/>c<BR />d< br>", "a b c d< br>"},
        {"a break beside a blank leaves one", "a <br> b<div> </div>c", "a b c"},
        {"attributes and upper case",
         "<P CLASS=\"x\" style='a>b'>Geboren in <FONT color=red>Köln</FONT></P>",
         "Geboren in Köln"},
        {"inline tags leave no blank",
         "<b>fett</b><i>kursiv</i><u>u</u><em>e</em><strong>s</strong><span>p</span>",
         "fettkursivuesp"},
        {"a link keeps its text", "siehe <a href=\"https://x.example/?a=1&b=2\">Taufbuch</a>.",
         "siehe Taufbuch."},
        {"self-closing inline tag", "a<span/>b", "ab"},
        {"named entities", "&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
        {"no-break space", "Bäcker&nbsp;&amp;&nbsp;Müller", "Bäcker & Müller"},
        {"numbers of characters", "&#228;&#39;&#xE4;&#X20AC;&#x1F600;", "ä'ä€😀"},
        {"nothing decoded twice", "&amp;lt;", "&lt;"},
        {"a number that is no character stays", "&#0;&#xD800;&#1114112;&#x;&#12a;",
         nullptr},
        {"unknown tags and entities stay", "<unbekannt> &auml; <bold>x</bold> <p", nullptr},
        {"a lone ampersand and angle", "Müller & Sohn, 1 < 2", nullptr},
        {"a tag cut short stays", "<b class=\"x>y", nullptr},
        {"a tag within another's brackets", "<b <i>x", "<b x"},
        {"markup beside kept text", "<unbekannt><b>x</b>", "<unbekannt>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(mayHoldMarkup(c.html));
        std::string out = "vorher";
        bool changed = htmlToText(c.html, out);
        EXPECT_EQ(changed, c.text != nullptr);
        if (changed) EXPECT_EQ(out, c.text);
    }
}

TEST(HtmlText, OnlyTextsWithAnAngleOrAmpersandAreLookedAt) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"", false}, {"Geboren in Köln", false}, {"p br div; nbsp", false},
        {"12 > 3", false}, {"a < b", true}, {"Müller & Sohn", true},
        {"Ein langer Text ohne Zeichen, die Markup sein könnten", false},
        {"Ein langer Text, in dem am Ende doch noch ein & steht", true},
        {"<Ein langer Text, in dem am Anfang ein Zeichen steht", true},
    };
    for (auto [text, looked] : cases)
        EXPECT_EQ(mayHoldMarkup(text), looked) << text;
}
