/*
 * Tests DocumentWriter, which builds text line by line with CRLF endings and indents four spaces
 * per depth, starting at the depth given to its constructor. open and close nest elements, and
 * close writes the name of the element last opened. leaf writes an element on one line, and
 * leafOverLines spreads its content over several lines. textLine writes indented text, while
 * emptyLine writes a bare CRLF without indent. Texts are written as given, so "x &amp; y" stays as
 * passed in. finish returns what was written and leaves the writer empty.
 */
#include "invoicefixture.h"

#include <einvoice/documentwriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{

using einvoice::DocumentWriter;
using einvoicetest::qs;

// Attributes keep the order they were passed in, and an empty value is still written as l="". A
// leaf with empty text gives an opening and a closing tag, and a CRLF inside a leaf's text is
// written as it is.
TEST(DocumentWriter, indentsEachLineForItsDepthAndClosesWhatItOpened)
{
    const struct {
        const char *name;
        int depth;
        std::function<void(DocumentWriter &)> write;
        const char *text;
    } cases[] = {
        {"a document: text line, attributes, leaves, nested closes", 0,
         [](DocumentWriter &w) {
             w.textLine(u"<?xml version=\"1.0\"?>");
             w.open(u"a:Root", {{u"xmlns:a", u"urn:a"}, {u"v", u"1"}});
             w.open(u"a:B");
             w.leaf(u"a:C", {{u"k", u"K"}, {u"l", u""}}, u"x &amp; y");
             w.leaf(u"a:D", u"");
             w.close();
             w.leaf(u"a:E", u"e\r\nf");
             w.close();
         },
         "<?xml version=\"1.0\"?>\r\n"
         "<a:Root xmlns:a=\"urn:a\" v=\"1\">\r\n"
         "    <a:B>\r\n"
         "        <a:C k=\"K\" l=\"\">x &amp; y</a:C>\r\n"
         "        <a:D></a:D>\r\n"
         "    </a:B>\r\n"
         "    <a:E>e\r\nf</a:E>\r\n"
         "</a:Root>\r\n"},
        {"a fragment starts at its depth", 2,
         [](DocumentWriter &w) {
             w.open(u"a:Item");
             w.leaf(u"a:ID", u"1");
             w.close();
             w.textLine(u"text");
         },
         "        <a:Item>\r\n"
         "            <a:ID>1</a:ID>\r\n"
         "        </a:Item>\r\n"
         "        text\r\n"},
        {"the irregular lines: content over lines, an empty line inside an element", 1,
         [](DocumentWriter &w) {
             w.open(u"a:Note");
             // Each later line of the content gets the element's indent, even the empty one, while
             // emptyLine below gets none.
             w.leafOverLines(u"a:Content", {u"first&#13;", u"", u"last"});
             w.emptyLine();
             w.leafOverLines(u"a:One", {u"only"});
             w.close();
         },
         "    <a:Note>\r\n"
         "        <a:Content>first&#13;\r\n"
         "        \r\n"
         "        last</a:Content>\r\n"
         "\r\n"
         "        <a:One>only</a:One>\r\n"
         "    </a:Note>\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWriter writer(c.depth);
        c.write(writer);
        EXPECT_EQ(writer.finish(), qs(c.text));
        // A second finish yields nothing, since the first one took the text.
        EXPECT_EQ(writer.finish(), QString()) << "finish leaves the writer empty";
    }
}

// Each refusal throws std::logic_error and leaves the writer usable: text written before is kept,
// and the calls in after still work. A fragment begun at depth 1 cannot close below that depth. A
// refused finish keeps its open element, so closing it and finishing then gives the whole text.
TEST(DocumentWriter, refusesToCloseWhatIsNotOpenOrToFinishWithAnElementOpen)
{
    const struct {
        const char *name;
        int depth;
        std::function<void(DocumentWriter &)> before;
        std::function<void(DocumentWriter &)> refused;
        // Accepted after the refusal, then finish() gives text.
        std::function<void(DocumentWriter &)> after;
        const char *text;
    } cases[] = {
        {"a close with nothing open", 0, [](DocumentWriter &) {},
         [](DocumentWriter &w) { w.close(); }, [](DocumentWriter &) {}, ""},
        {"a close more than opened", 0,
         [](DocumentWriter &w) {
             w.open(u"a");
             w.close();
         },
         [](DocumentWriter &w) { w.close(); }, [](DocumentWriter &) {}, "<a>\r\n</a>\r\n"},
        {"a fragment's close below its depth", 1, [](DocumentWriter &w) { w.leaf(u"a", u"x"); },
         [](DocumentWriter &w) { w.close(); }, [](DocumentWriter &) {}, "    <a>x</a>\r\n"},
        {"a finish with an element open", 0,
         [](DocumentWriter &w) {
             w.open(u"a");
             w.open(u"b");
             w.close();
         },
         [](DocumentWriter &w) { w.finish(); }, [](DocumentWriter &w) { w.close(); },
         "<a>\r\n    <b>\r\n    </b>\r\n</a>\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWriter writer(c.depth);
        c.before(writer);
        EXPECT_THROW(c.refused(writer), std::logic_error);
        c.after(writer);
        EXPECT_EQ(writer.finish(), qs(c.text));
    }
    // A negative starting depth is refused in the constructor.
    EXPECT_THROW(DocumentWriter(-1), std::logic_error);
}

} // namespace
