/*
 * Tests readXml. Each refused case runs as one parameterized test and must give no document and an
 * error holding the expected text. A well-formed namespaced document, and nesting of exactly
 * MaxXmlDepth levels, must both be read.
 */
#include <cii/xmlreader.h>

#include <gtest/gtest.h>

namespace
{

// nested(3) is <a><a><a></a></a></a>, that is, depth levels with one element inside the next.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

struct RefusedCase {
    const char *name;
    QByteArray xml;
    const char *reason; // a part of the error
};

// Lets gtest print a failing case by its name rather than its bytes, which for tooLarge run to 32
// MiB.
void PrintTo(const RefusedCase &row, std::ostream *os)
{
    *os << row.name;
}

const QByteArray Laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]>
<lolz>&lol3;</lolz>)";

const RefusedCase RefusedCases[] = {
    {"internalEntities", Laughs, "line 2: the document declares a DOCTYPE"},
    {"externalEntity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
     "DOCTYPE"},
    {"externalSubsetOnTheNetwork", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>",
     "DOCTYPE"},
    {"oneLevelTooDeep", nested(cii::MaxXmlDepth + 1), "nested deeper than 64 elements"},
    {"aMillionLevels", nested(1000000), "nested deeper than 64 elements"},
    {"notWellFormed", "<a>\n<b></a>", "line 2:"},
    {"empty", "", "empty"},
    {"tooLarge", "<a>" + QByteArray(cii::MaxXmlBytes, ' ') + "</a>", "larger than 32 MiB"},
};

class XmlRefused : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(XmlRefused, givesNoDocumentAndSaysWhy)
{
    QString error;
    EXPECT_EQ(cii::readXml(GetParam().xml, &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlRefused, testing::ValuesIn(RefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(XmlReading, readsANamespacedDocumentUpToTheDepthBound)
{
    QString error;
    const cii::XmlDocument document = cii::readXml(
        "<?xml version=\"1.0\"?>\n<r:root xmlns:r=\"urn:x\"><r:a b=\"1\">t&amp;u</r:a></r:root>",
        &error);
    ASSERT_NE(document, nullptr) << error.toStdString();
    const xmlNode *root = xmlDocGetRootElement(document.get());
    EXPECT_STREQ(reinterpret_cast<const char *>(root->name), "root");
    EXPECT_STREQ(reinterpret_cast<const char *>(root->ns->href), "urn:x");
    xmlChar *text = xmlNodeGetContent(root->children);
    // &amp; is a predefined entity, so it still becomes & even though DOCTYPEs are refused.
    EXPECT_STREQ(reinterpret_cast<const char *>(text), "t&u");
    xmlFree(text);

    // Exactly MaxXmlDepth levels is the deepest nesting that must still be read.
    EXPECT_NE(cii::readXml(nested(cii::MaxXmlDepth), &error), nullptr) << error.toStdString();
}

} // namespace
